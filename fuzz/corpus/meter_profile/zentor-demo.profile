# The simulated Zentor demo meter: type 258, memory map 5.
# Format: docs/simulated-meter.md
ram_size = 256
eeprom_size = 2048

# Identification: type number 00 01 02 (258), memory map 05.
ram[44] = 00 01 02 05
# Serial number (the meter's identity) and type identification.
eeprom[8] = 00 12 D6 87
eeprom[12] = 00 01 02 05

# Settings kept in the EEPROM.
eeprom[0x20] = 01 90             # calibration target 400 ppm
eeprom[0x22] = 00 02             # measurement period 2 s
eeprom[0x24] = 00 A8             # automatic baseline period 168 h
eeprom[0x26] = 03 E8             # alarm level 1000 ppm
eeprom[0x28] = 00 03             # configuration: ABC enabled, alarm enabled

# The meter keeps its alarm level within 400 to 5000 ppm.
limit AlarmLevel = 400 5000

# Live values, named as in the memory map.
live CO2Value = walk 400 2000 612 12
live TemperatureValue = sine 2150 2350 120000
live StatusWord = bits 0x08 7000 16
# The status word's ABC bit shows the configuration's ABC enabled bit; an
# alarm shows only while the alarm is enabled.
follow StatusWord 0x10 = ConfigWord 0x0001 copy
follow StatusWord 0x08 = ConfigWord 0x0002 gate
