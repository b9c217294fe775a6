#!/usr/bin/env python3
"""Packs one file with gzip at the best compression, the same bytes on every
build (no time stamp, no file name): gzip_file.py INPUT OUTPUT."""
import gzip
import sys

if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: gzip_file.py INPUT OUTPUT")
    with open(sys.argv[1], "rb") as source:
        data = source.read()
    with open(sys.argv[2], "wb") as packed:
        packed.write(gzip.compress(data, compresslevel=9, mtime=0))
