sounddatacount 1
Group sounddata00
{
	sounddata00 0.5 a.wav
}
