#!/usr/bin/env python3
"""Sets the time stamp in a PE file's header to 0 and writes the header checksum again.

The linker leaves the time stamp out (--no-insert-timestamp), but objcopy puts the time of the
day (or SOURCE_DATE_EPOCH) back into every PE file it writes; a release file carries none.
    pe_zero_timestamp.py FILE...
"""
import struct
import sys


def checksum(data: bytes, field: int) -> int:
    total = 0
    padded = data + b"\0" * (len(data) % 2)
    for index, (word,) in enumerate(struct.iter_unpack("<H", padded)):
        if index * 2 in (field, field + 2):
            continue  # the checksum field itself counts as 0
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def fix(path: str) -> None:
    with open(path, "rb") as f:
        data = bytearray(f.read())
    if data[:2] != b"MZ":
        raise SystemExit(f"pe_zero_timestamp.py: {path} is no PE file")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise SystemExit(f"pe_zero_timestamp.py: {path} has no PE header")
    struct.pack_into("<I", data, pe + 8, 0)
    # The optional header follows the 24 bytes of signature and file header; CheckSum is at 64.
    field = pe + 24 + 64
    struct.pack_into("<I", data, field, 0)
    struct.pack_into("<I", data, field, checksum(bytes(data), field))
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    for name in sys.argv[1:]:
        fix(name)
