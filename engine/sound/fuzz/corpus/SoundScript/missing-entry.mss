sounddatacount 3
sounddata00 0.5 a.wav
sounddata02 1.0 b.wav
sounddata03 1.0 c.wav
