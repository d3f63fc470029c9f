sounddatacount 0
