ram_size = 128
ram[0x20] = ca fe
fault = repeat 1
