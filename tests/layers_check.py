#!/usr/bin/env python3
"""Checks that the plug-in's includes point down its layers only.

Each folder of src/ is a layer; a file may include headers of its own layer and of the layers
listed for it below. A new layer, or a new use of a lower one, is added here on purpose.
    layers_check.py <source folder>
"""
import pathlib
import re
import sys

ALLOWED = {
    "platform": set(),
    "core": {"platform"},
    "data": {"core", "i18n", "platform"},
    "i18n": {"core", "platform"},
    "mapcam": {"core", "platform"},
    "game": {"core", "data", "i18n", "platform"},
    "ui": {"core", "data", "i18n", "mapcam", "platform"},
    "input": {"core", "data", "i18n", "mapcam", "platform", "ui"},
    "overlay": {"core", "data", "game", "i18n", "input", "mapcam", "platform", "ui"},
    "plugin": {"core", "data", "game", "i18n", "input", "mapcam", "overlay", "platform", "ui"},
}
# The drawing and input layers see only the plain values that the script thread publishes, not
# the bridge with its locks.
CORE_HEADERS_ABOVE_GAME = {"bridge_values.h", "log.h", "host_api.h"}
PLAIN_VALUE_LAYERS = {"ui", "input"}
# The input step consumes the bridge's key flags (the menu key the keyboard callback reports).
CORE_HEADERS_FOR = {"input": {"game_bridge.h"}}
# The texts log what a language file gave through the core's log, and use nothing else of it.
ONLY_CORE_HEADERS = {"i18n": {"log.h"}}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z0-9_]+)/([^"]+)"', re.M)


def main(source: str) -> int:
    root = pathlib.Path(source) / "src"
    faults = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        layer = path.relative_to(root).parts[0]
        if layer not in ALLOWED:
            faults.append(f"{path}: folder {layer} is not a known layer")
            continue
        for folder, header in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if folder == layer:
                continue
            if folder not in ALLOWED[layer]:
                faults.append(f"{path}: {layer} includes {folder}/{header}")
            elif (folder == "core" and layer in ONLY_CORE_HEADERS and
                  header not in ONLY_CORE_HEADERS[layer]):
                faults.append(f"{path}: {layer} includes core/{header}, of core only "
                              f"{', '.join(sorted(ONLY_CORE_HEADERS[layer]))}")
            elif (folder == "core" and layer in PLAIN_VALUE_LAYERS and
                  header not in CORE_HEADERS_ABOVE_GAME and
                  header not in CORE_HEADERS_FOR.get(layer, set())):
                faults.append(f"{path}: {layer} includes core/{header}, not a plain value header")
    for fault in faults:
        print(fault)
    if not faults:
        print("layers: every include points down")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
