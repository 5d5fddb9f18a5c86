#!/usr/bin/env python3
"""Frees the JACK server registry's entries of servers that are gone.

jackd2 keeps at most eight servers in /dev/shm/jack-shm-registry and frees an
entry only when a server of the same name starts again. A test server that
ended without unregistering (its own name, a pid that is gone) keeps its entry
for good, and after eight of them no server starts ("Too many servers already
active"). An entry is a pid followed by the server's name, "jack-<uid>:<name>";
only entries whose pid no longer runs are cleared.
"""
import os
import re
import struct

REGISTRY = "/dev/shm/jack-shm-registry"
ENTRY = 264  # pid_t, then a 256-byte name, padded

try:
    with open(REGISTRY, "r+b") as f:
        data = bytearray(f.read())
        changed = False
        for m in re.finditer(rb"jack-\d+:[^\0]+", bytes(data)):
            at = m.start() - 4
            pid = struct.unpack_from("<i", data, at)[0]
            if pid > 0 and not os.path.exists(f"/proc/{pid}"):
                data[at : at + ENTRY] = bytes(ENTRY)
                changed = True
        if changed:
            f.seek(0)
            f.write(data)
except FileNotFoundError:
    pass
