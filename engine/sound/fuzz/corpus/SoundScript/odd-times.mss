sounddatacount 2
sounddata00 -3.5 a.wav
sounddata01 1e38 b.wav
sounddata02 nan c.wav
