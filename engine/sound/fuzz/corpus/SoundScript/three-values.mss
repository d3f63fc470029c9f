sounddatacount 2
sounddata00 0.5 a.wav
sounddata01 1.0 b.wav extra
