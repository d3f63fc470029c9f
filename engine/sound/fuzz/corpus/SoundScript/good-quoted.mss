ScriptType SoundData
SoundDataCount 1
SoundData00 1.25 "D:/Data Work/Sound/long name.mp3"
