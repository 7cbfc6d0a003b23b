#!/usr/bin/env python3
"""Compares the memory image of an Intel HEX file with a flat binary image.

usage: compare_image.py FILE.hex FILE.bin [BASE]

The binary holds the bytes from address BASE (default 0) on, the way pasmo writes a program
and objcopy -O binary writes an object. Every byte the HEX file defines must be equal to the
binary's byte at that address, and every non-zero byte of the binary must be defined by the HEX
file. Prints the first differences and exits with 1 when there is one.
"""

import sys


def read_hex(path):
    image = {}
    with open(path) as handle:
        for number, line in enumerate(handle, 1):
            line = line.strip()
            if not line:
                continue
            if not line.startswith(":"):
                raise SystemExit("%s:%d: not an Intel HEX record" % (path, number))
            record = bytes.fromhex(line[1:])
            if sum(record) & 0xFF:
                raise SystemExit("%s:%d: wrong checksum" % (path, number))
            count, address, kind = record[0], record[1] << 8 | record[2], record[3]
            if kind == 1:
                break
            if kind != 0:
                raise SystemExit("%s:%d: record type %d not expected" % (path, number, kind))
            for offset, value in enumerate(record[4:4 + count]):
                image[(address + offset) & 0xFFFF] = value
    return image


def main():
    if len(sys.argv) not in (3, 4):
        raise SystemExit(__doc__)
    image = read_hex(sys.argv[1])
    with open(sys.argv[2], "rb") as handle:
        binary = handle.read()
    base = int(sys.argv[3], 0) if len(sys.argv) == 4 else 0
    differences = []
    for address, value in sorted(image.items()):
        offset = address - base
        other = binary[offset] if 0 <= offset < len(binary) else None
        if other != value:
            differences.append((address, value, other))
    for offset, value in enumerate(binary):
        if value != 0 and (base + offset) not in image:
            differences.append((base + offset, None, value))
    for address, ours, theirs in sorted(differences)[:10]:
        print("%04X: hex %s, binary %s" % (address, "--" if ours is None else "%02X" % ours,
                                           "--" if theirs is None else "%02X" % theirs))
    if differences:
        print("%d bytes differ" % len(differences))
        return 1
    print("images equal: %d bytes" % len(image))
    return 0


if __name__ == "__main__":
    sys.exit(main())
