#!/usr/bin/python3
"""Reads an edit-data file with olefile and Python's own zlib, neither of which shares
anything with the program. Prints one line per member, "<name> <length> <sha1>" of the
file the member holds (JPEG members as they are, every other member unpacked from its
4-byte length and zlib stream, the length checked), sorted; then a line "--" and the
layer table decoded from CP932. Exits non-zero when anything does not read."""
import hashlib
import struct
import sys
import zlib

import olefile

ole = olefile.OleFileIO(sys.argv[1])
lines = []
table = None
for entry in ole.listdir(streams=True, storages=False):
    name = entry[-1]
    data = ole.openstream(entry).read()
    if name.upper().endswith((".JPG", ".JPEG", ".JPE")):
        content = data
    else:
        (length,) = struct.unpack("<i", data[:4])
        if data[4:6] != b"\x78\x01":
            sys.exit("%s is not packed at level 1" % name)
        content = zlib.decompress(data[4:])
        if len(content) != length:
            sys.exit("%s declares %d bytes and holds %d" % (name, length, len(content)))
    if name == "Save.ini":
        table = content.decode("cp932")
    lines.append("%s %d %s" % (name, len(content), hashlib.sha1(content).hexdigest()))
out = "\n".join(sorted(lines)) + "\n--\n" + (table or "")
sys.stdout.buffer.write(out.encode("utf-8"))
