#!/usr/bin/python3
"""Lists a compound file with olefile, an independent reader: one line per element,
"<path> storage" or "<path> <size> <sha1 of the content>", paths joined with backslashes,
sorted. Exits non-zero when olefile does not take the file for a compound file."""
import hashlib
import sys

import olefile

path = sys.argv[1]
if not olefile.isOleFile(path):
    sys.exit("not a compound file")
ole = olefile.OleFileIO(path)
lines = []
for entry in ole.listdir(streams=True, storages=True):
    name = "/".join(entry)
    shown = "\\" + "\\".join(entry)
    if ole.get_type(name) == olefile.STGTY_STORAGE:
        lines.append(shown + " storage")
    else:
        data = ole.openstream(name).read()
        lines.append("%s %d %s" % (shown, len(data), hashlib.sha1(data).hexdigest()))
for line in sorted(lines):
    print(line)
