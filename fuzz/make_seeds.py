#!/usr/bin/env python3
"""Writes the fuzzers' seed corpus (fuzz/corpus/<harness>/seed-N) from readable values."""
import os
import struct

base = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def write(harness, index, data):
    os.makedirs(os.path.join(base, harness), exist_ok=True)
    with open(os.path.join(base, harness, f"seed-{index}"), "wb") as f:
        f.write(data)


for i, text in enumerate([b"12", b" +12", b"$C", b"-$FFFFFFFF", b"2147483648", b"12 ", b"$0000000c", b"-"]):
    write("to_number", i, text)

for i, (dividend, divisor) in enumerate(
        [(87, 8), (1, 8), (-5, 1000), (-2**31, -1), (1, 65536), (99999, 1000), (0, -5), (1, 3)]):
    write("ratio", i, struct.pack("<ii", dividend, divisor))

# A caller record: name "Night Owl", sex F, word 418 = 123, ratio words 87 / 8.
record = bytearray(2089)
name = b"Night Owl"
record[0] = len(name)
record[1:1 + len(name)] = name
record[169] = ord("F")
record[418:420] = struct.pack("<h", 123)
record[2008:2012] = struct.pack("<hh", 87, 8)

templates = [b"\xba @N\x1b[20C\xba\r\n", b"@N@3@5\x1b[1mAB@)\x1b[12D", b"AB\x1aXYZ", b"x@\x1ayz", b"", b"@w\x1b["]
for i, art in enumerate(templates):
    write("convert", i, bytes([i % 4]) + bytes(record) + art)
    write("run", i, b"\x01" + bytes(record) + art + b"\x00\x01\x02")
    write("check", i, bytes(record) + art)

for i, art in enumerate([b"@N\x1b[0mB\x1b[40C|", b"@N\r\n@N\x1b[5C|", b"@N\x1b[010C|", b"\x1b[s@N\x1b[u\x1b[3C|"]):
    write("check", len(templates) + i, bytes(record) + art)
