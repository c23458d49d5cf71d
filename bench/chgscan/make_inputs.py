#!/usr/bin/env python3
"""Writes the benchmark inputs: a random base file, an equal copy, a copy with
one byte changed and a copy with 1% of its bytes changed."""
import os
import random
import sys

directory = sys.argv[1]
size = int(sys.argv[2]) if len(sys.argv) > 2 else 200 * 1000 * 1000
os.makedirs(directory, exist_ok=True)
rng = random.Random(1)
base = bytearray(rng.randbytes(size))

def write(name, data):
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)

write("base", base)
write("equal", base)
one = bytearray(base)
one[size // 2] ^= 0x55
write("one-byte", one)
percent = bytearray(base)
for position in rng.sample(range(size), size // 100):
    percent[position] ^= 1 + rng.randrange(255)
write("one-percent", percent)
