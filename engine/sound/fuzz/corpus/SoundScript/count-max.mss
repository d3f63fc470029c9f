sounddatacount 4294967295
sounddata00 0.5 a.wav
