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
    "model": {"core", "data", "i18n", "mapcam", "platform"},
    "ui": {"core", "data", "i18n", "mapcam", "model", "platform"},
    "input": {"core", "data", "i18n", "mapcam", "model", "platform", "ui"},
    "overlay": {"core", "data", "game", "i18n", "input", "mapcam", "model", "platform", "ui"},
    "plugin": {"core", "data", "game", "i18n", "input", "mapcam", "model", "overlay", "platform",
               "ui"},
}
# The drawing and input layers see only the plain values that the script thread publishes, not
# the bridge with its locks.
CORE_HEADERS_ABOVE_GAME = {"bridge_values.h", "log.h", "host_api.h"}
PLAIN_VALUE_LAYERS = {"model", "ui", "input"}
# The input step consumes the bridge's key flags (the menu key the keyboard callback reports);
# the settings rows' game-sync row sets the bridge's sync flag.
CORE_HEADERS_FOR = {"input": {"game_bridge.h"}, "model": {"game_bridge.h"}}
# The texts log what a language file gave through the core's log, and use nothing else of it.
ONLY_CORE_HEADERS = {"i18n": {"log.h"}}

# Inside these layers the files point down too: the modules (name.h with name.cpp and its
# platform files) and their includes of one another form no cycle.
ACYCLIC_LAYERS = {"model", "ui"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z0-9_]+)/([^"]+)"', re.M)


def module_of(name: str) -> str:
    stem = pathlib.PurePath(name).stem
    for suffix in ("_win", "_posix"):
        if stem.endswith(suffix):
            return stem[: -len(suffix)]
    return stem


def cycles(edges: dict) -> list:
    """The module cycles of an include graph, each as its modules in a cycle order."""
    found = []
    state = {}  # module -> 1 on the current path, 2 done

    def visit(module, path):
        state[module] = 1
        path.append(module)
        for target in sorted(edges.get(module, ())):
            if state.get(target) == 1:
                found.append(path[path.index(target):] + [target])
            elif target not in state:
                visit(target, path)
        path.pop()
        state[module] = 2

    for module in sorted(edges):
        if module not in state:
            visit(module, [])
    return found


def main(source: str) -> int:
    root = pathlib.Path(source) / "src"
    faults = []
    edges = {layer: {} for layer in ACYCLIC_LAYERS}
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        layer = path.relative_to(root).parts[0]
        if layer not in ALLOWED:
            faults.append(f"{path}: folder {layer} is not a known layer")
            continue
        for folder, header in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if folder == layer:
                if layer in ACYCLIC_LAYERS and module_of(header) != module_of(path.name):
                    edges[layer].setdefault(module_of(path.name), set()).add(module_of(header))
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
    for layer in sorted(edges):
        for cycle in cycles(edges[layer]):
            faults.append(f"src/{layer}: includes run in a circle: {' -> '.join(cycle)}")
    for fault in faults:
        print(fault)
    if not faults:
        print("layers: every include points down")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
