sounddatacount -7
sounddata00 0.5 a.wav
