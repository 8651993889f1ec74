ram_size = 64
latency = 16
pace = 115200 8E2
pace = off
pace = 9600
