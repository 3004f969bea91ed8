#!/usr/bin/env python3
"""Removes the (empty) export table that GNU ld always gives a DLL.

The linker emits an .edata section even when nothing is exported. The plug-in must have no
export table, so the section is dropped with objcopy and the export entry of the PE data
directory is zeroed. Fails loudly, before changing anything, if the export table names or
counts any function: then something is exported and the build is wrong.
"""
import struct
import subprocess
import sys


def headers(data: bytes):
    """Returns (offset of the export data-directory entry, list of sections) or raises."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE image")
    section_count = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directory = optional + (112 if magic == 0x20B else 96)
    sections = []
    table = optional + optional_size
    for i in range(section_count):
        entry = table + 40 * i
        name = data[entry:entry + 8].rstrip(b"\0").decode("ascii", "replace")
        virtual_size, virtual_address, raw_size, raw_offset = struct.unpack_from(
            "<IIII", data, entry + 8)
        sections.append((name, virtual_address, max(virtual_size, raw_size), raw_offset))
    return directory, sections


def file_offset(sections, rva: int):
    for _, address, size, raw in sections:
        if address <= rva < address + size:
            return raw + (rva - address)
    return None


def exported_counts(data: bytes):
    """(functions, names) counted by the export table, (0, 0) when there is none."""
    directory, sections = headers(data)
    rva, size = struct.unpack_from("<II", data, directory)
    if rva == 0 or size == 0:
        return 0, 0
    offset = file_offset(sections, rva)
    if offset is None or offset + 40 > len(data):
        raise ValueError(f"export directory at RVA 0x{rva:X} lies outside every section")
    functions, names = struct.unpack_from("<II", data, offset + 20)
    return functions, names


def main(objcopy: str, path: str) -> int:
    with open(path, "rb") as image:
        data = image.read()
    try:
        functions, names = exported_counts(data)
    except ValueError as error:
        print(f"{path}: {error}", file=sys.stderr)
        return 1
    if functions or names:
        print(f"{path}: exports {functions} functions ({names} by name); the plug-in must "
              "export nothing", file=sys.stderr)
        return 1
    subprocess.run([objcopy, "--remove-section", ".edata", path], check=True)
    with open(path, "r+b") as image:
        data = bytearray(image.read())
        directory, sections = headers(data)
        struct.pack_into("<II", data, directory, 0, 0)
        image.seek(0)
        image.write(data)
    if any(name == ".edata" for name, *_ in sections):
        print(f"{path}: .edata is still there after objcopy", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
