ram_size = 64
eeprom_size = 64
max_read = 16
max_read = 48 reject
max_read = 255 refuse
