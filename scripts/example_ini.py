#!/usr/bin/env python3
"""Writes the commented example settings file of the release package from docs/settings.md.

The file with every default in that document is the one the plug-in writes (a unit test holds
the two together), and its key tables are checked against the plug-in's key table; here each
key of that file gets its row of the tables as a comment above it. Keys the plug-in writes only
when they are not at their default follow their section, commented out.
    example_ini.py docs/settings.md <output>
"""
import re
import sys
import textwrap

LINK = re.compile(r"\[([^\]]*)\]\([^)]*\)")


def plain(cell: str) -> str:
    return LINK.sub(r"\1", cell).replace("`", "").strip()


def read_doc(text: str):
    rows = {}  # key -> (default, range, meaning)
    order = []  # (section, key) in the order of the tables
    section = ""
    columns = []
    for line in text.splitlines():
        heading = re.match(r"^## .*\(`\[(\w+)\]`\)", line)
        if heading:
            section, columns = heading.group(1), []
            continue
        if not line.startswith("|") or not section:
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if not columns:
            columns = [c.lower() for c in cells]
            continue
        if set("".join(cells)) <= set("-: "):
            continue
        row = dict(zip(columns, cells))
        keys = [plain(k) for k in row["key"].split(",")]
        defaults = [plain(d) for d in row.get("default", "").split(",")]
        if len(defaults) != len(keys):
            defaults = [plain(row.get("default", ""))] * len(keys)
        meaning = plain(row.get("meaning", row.get("does", "")))
        for key, default in zip(keys, defaults):
            rows[key] = (default, plain(row.get("range or values", row.get("range", ""))), meaning)
            order.append((section, key))
    block = re.search(r"```ini\n(.*?)```", text, re.S)
    if not block:
        raise SystemExit("example_ini.py: no ini block in the settings document")
    return rows, order, block.group(1)


def comment(text: str) -> list:
    return textwrap.wrap(text, 95, initial_indent="# ", subsequent_indent="#   ")


def main(source: str, output: str) -> int:
    rows, order, block = read_doc(open(source, encoding="utf-8").read())
    out = ["# Example of KarvonaNativeMap.ini: every setting with its default. This file is not",
           "# read; the plug-in's own settings are in KarvonaNativeMap.ini beside it, written with",
           "# the defaults on the first start. Copy the lines you want to change into that file",
           "# while the game is not running. Most settings can also be changed in the menu (menu_key,",
           "# N by default), which saves each change to that file at once.", ""]
    written = set()
    section = ""

    def close_section():
        # The keys of the section that the default file leaves out, commented out.
        for sec, key in order:
            if sec == section and key not in written:
                default, span, meaning = rows[key]
                out.extend(comment(f"{meaning} (range: {span})" if span else meaning))
                out.append(f"# {key}={default}")
                out.append("")
                written.add(key)

    for line in block.splitlines():
        header = re.match(r"^\[(\w+)\]$", line)
        if header:
            close_section()
            section = header.group(1)
            out.extend([line, ""])
            continue
        key = line.split("=", 1)[0].strip()
        if "=" in line and key in rows:
            default, span, meaning = rows[key]
            text = meaning + (f" (range: {span}; default {default})" if span else
                              f" (default {default})")
            out.extend(comment(text))
            out.extend([line, ""])
            written.add(key)
        elif line.strip():
            out.append(line)
    close_section()
    missing = [key for _, key in order if key not in written]
    if missing:
        raise SystemExit(f"example_ini.py: keys outside any section: {missing}")
    with open(output, "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\n".join(out).rstrip("\n") + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
