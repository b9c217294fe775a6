#!/usr/bin/env python3
"""Finds readable prefixes for resource references.

A reference's kind is told by the CRC-32 (initial value 0, the checksum
RtlComputeCrc32 computes) of its upper-cased first five characters (resource
names, file paths) or first four (addresses). Any four free bytes can steer a
CRC-32 to any value, so readable prefixes exist: this lists every "@" followed
by upper-case letters whose checksum is one of the marking values.

    python3 tools/find_reference_prefixes.py
"""
import itertools
import string
import zlib

TARGETS = {
    "resource name": (0x04934BB5, 5),
    "file path": (0x059FABEC, 5),
    "address": (0x27C05917, 4),
}


def main():
    for kind, (crc, length) in TARGETS.items():
        found = []
        for letters in itertools.product(string.ascii_uppercase, repeat=length - 1):
            prefix = "@" + "".join(letters)
            if zlib.crc32(prefix.encode("ascii")) == crc:
                found.append(prefix)
        print(f"{kind:14} 0x{crc:08X} ({length} characters): {', '.join(found) or 'none'}")


if __name__ == "__main__":
    main()
