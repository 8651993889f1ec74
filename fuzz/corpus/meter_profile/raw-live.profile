ram_size = 64
eeprom_size = 32
live ram:20:2:signed = const -5
live ram:0:4 = bits 0xF0 500 4
