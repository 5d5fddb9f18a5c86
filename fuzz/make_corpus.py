#!/usr/bin/python3
"""Writes the fuzzer's seed corpus into corpus/: small valid files built by
hand (format 0, format 1 with a tempo change, running status, SysEx) and
the test fixture written by mido, and
invalid ones (truncated header, chunk length past the end, overlong
variable-length quantity, bad track chunk id)."""
import os
import shutil
import struct

here = os.path.dirname(os.path.abspath(__file__))
EOT = b'\x00\xff\x2f\x00'


def header(fmt, tracks, division=480, length=6):
    return b'MThd' + struct.pack('>IHHH', length, fmt, tracks, division)


def chunk(cid, body, length=None):
    return cid + struct.pack('>I', len(body) if length is None else length) + body


seeds = {
    'format0.mid': header(0, 1) + chunk(b'MTrk',
        b'\x00\xc0\x18\x00\x90\x3c\x64\x83\x60\x80\x3c\x00' + EOT),
    'format1_tempo_change.mid': header(1, 2, 96)
        + chunk(b'MTrk', b'\x00\xff\x51\x03\x07\xa1\x20\x00\xff\x58\x04\x04\x02\x18\x08'
                         b'\x81\x40\xff\x51\x03\x0f\x42\x40' + EOT)
        + chunk(b'MTrk', b'\x00\x91\x40\x50\x60\x80\x40\x00' + EOT),
    'running_status.mid': header(0, 1) + chunk(b'MTrk',
        b'\x00\x92\x3c\x64\x10\x3e\x64\x00\xff\x01\x01x\x10\x40\x00'
        b'\x00\xd2\x20\x05\x30' + EOT),
    'sysex.mid': header(0, 1, 0xE728) + chunk(b'MTrk',
        b'\x00\xf0\x05\x7e\x7f\x09\x01\xf7\x0a\xf7\x02\xf3\x01\x00\x90\x3c\x64' + EOT),
    'unknown_chunk.mid': header(1, 1, 480, 8) + b'\x00\x00'
        + chunk(b'XFIH', b'\x01\x02\x03') + chunk(b'MTrk', EOT),
    'truncated_header.mid': header(1, 1)[:10],
    'chunk_past_end.mid': header(0, 1) + chunk(b'MTrk', EOT, length=0x100),
    'vlq_overlong.mid': header(0, 1) + chunk(b'MTrk', b'\x81\x80\x80\x80\x00\x90\x3c\x64' + EOT),
    'bad_track_id.mid': header(0, 1) + chunk(b'MT\x01k', EOT),
}

os.makedirs(os.path.join(here, 'corpus'), exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(here, 'corpus', name), 'wb') as f:
        f.write(data)
# A format 1 file from an independent writer (python3-mido).
shutil.copy(os.path.join(here, '..', 'tests', 'data', 'mido_running_status.mid'),
            os.path.join(here, 'corpus', 'mido_format1.mid'))
