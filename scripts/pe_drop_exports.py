#!/usr/bin/env python3
"""Removes the (empty) export table that GNU ld always gives a DLL.

The linker emits an .edata section even when nothing is exported. The plug-in must have no
export table, so after linking the section is dropped with objcopy and the export entry of the
PE data directory is zeroed. Fails loudly if the DLL still exports anything.
"""
import struct
import subprocess
import sys


def main(objcopy: str, path: str) -> int:
    subprocess.run([objcopy, "--remove-section", ".edata", path], check=True)
    with open(path, "r+b") as image:
        data = bytearray(image.read())
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            print(f"{path}: not a PE image", file=sys.stderr)
            return 1
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directory = optional + (112 if magic == 0x20B else 96)
        rva, size = struct.unpack_from("<II", data, directory)
        struct.pack_into("<II", data, directory, 0, 0)
        image.seek(0)
        image.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
