sounddatacount 2
sounddata00 0.0 "effect/swing.wav"
sounddata01 0.5 "effect/hit.wav"
