#!/usr/bin/env python3
"""Writes OUT/index.html for the demo: its screenshots in the scenario's order, each with the
caption of the "#: TEXT" comment right above its screenshot step, and links to the files the
demo keeps beside them. Then prints a short account of the play-through: what the plug-in
loaded and showed, each picture with its caption, and where the files are.

    demo_index.py SCENARIO OUT

A screenshot is the PNG where it exists (Windows under Wine), else the text the headless
stand-in wrote for it; a step whose picture is missing is listed as missing."""
import html
import re
import sys
from pathlib import Path

FILES = ["plugin.log", "KarvonaNativeMap.ini", "progress.json", "sync_state.txt",
         "learned_items.txt", "standin.log", "build.log"]

# Under Wine the composition presentation is not implemented: these calls answer E_NOTIMPL and
# the overlay takes its layered-window presentation, as it should there.
EXPECTED_UNDER_WINE = re.compile(
    r"(CreateSwapChainForComposition|DCompositionCreateDevice\w*) failed: 0x80004001")
TROUBLE = re.compile(r"fail|error|cannot|could not|not found|not saved|refused|unreadable|stopped",
                     re.IGNORECASE)


def shots(scenario):
    """(name, caption) for every screenshot step, in order."""
    caption = ""
    for line in scenario.read_text(encoding="utf-8").splitlines():
        line = line.strip()
        if line.startswith("#:"):
            caption = line[2:].strip()
            continue
        match = re.match(r"(?:at\s+\S+\s+)?screenshot\s+(\S+)", line)
        if match:
            yield match.group(1), caption
        if line and not line.startswith("#"):
            caption = ""


def picture(out, name):
    """The file of screenshot NAME in OUT, or None."""
    for suffix in (".png", ".txt"):
        if (out / f"{name}{suffix}").is_file():
            return out / f"{name}{suffix}"
    return None


def write_index(scenario, out, pictures):
    parts = []
    for number, (name, caption, path) in enumerate(pictures, 1):
        label = f"{number}. {html.escape(caption or name)}"
        if path is not None and path.suffix == ".png":
            body = f'<a href="{path.name}"><img src="{path.name}" alt="{html.escape(name)}"></a>'
        elif path is not None:
            text = path.read_text(encoding="utf-8", errors="replace")
            body = f"<pre>{html.escape(text)}</pre>"
        else:
            body = "<p>(no picture: the run ended before this step)</p>"
        parts.append(f"<figure>{body}<figcaption>{label} <code>{html.escape(name)}</code>"
                     "</figcaption></figure>")
    links = " · ".join(f'<a href="{f}">{f}</a>' for f in FILES if (out / f).is_file())
    page = f"""<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>KarvonaNativeMap demo</title>
<style>
body {{ font-family: sans-serif; margin: 2em auto; max-width: 1320px; background: #f4f4f4; }}
figure {{ margin: 0 0 2.5em 0; }}
img {{ max-width: 100%; border: 1px solid #999; }}
pre {{ background: #fff; border: 1px solid #999; padding: 0.5em; overflow-x: auto; }}
figcaption {{ margin-top: 0.4em; font-size: 1.05em; }}
</style></head><body>
<h1>KarvonaNativeMap: the demo play-through</h1>
<p>The real plug-in in the stand-in game, played by <code>{html.escape(scenario.name)}</code>.
Files: {links}</p>
{chr(10).join(parts)}
</body></html>
"""
    (out / "index.html").write_text(page, encoding="utf-8")


def log_lines(out):
    path = out / "plugin.log"
    if not path.is_file():
        return []
    lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
    return [line.removeprefix("[KarvonaMap] ") for line in lines]


def account(out, pictures):
    """The lines of the short account, from the plug-in's log and the pictures."""
    log = log_lines(out)
    lines = []
    for line in log:
        if line.startswith("Initializing "):
            lines.append("The plug-in started: " + line.removeprefix("Initializing ").split(" (")[0])
        elif line.startswith("Loaded "):
            lines.append("  data: " + line.removeprefix("Loaded "))
        elif m := re.search(r"overlay ready \((.*)\)\. Menu=(\S+), Toggle=(\S+)", line):
            lines.append(f"  the overlay ready over the game window ({m.group(1)}); "
                         f"the menu key {m.group(2)}, the show/hide key {m.group(3)}")
    expected = [line for line in log if EXPECTED_UNDER_WINE.search(line)]
    if expected:
        lines.append("  Under Wine the overlay draws into a layered window, as expected: Wine has "
                     "no composition swap chain")
        lines.append(f"  (the plug-in's log tells so in {len(expected)} line(s) "
                     "\"... failed: 0x80004001\", that is \"not implemented\").")
    synced = sum(int(m.group(1)) for line in log
                 if (m := re.match(r"Game sync: (\d+) marker\(s\) marked as collected", line)))
    if synced:
        lines.append(f"  the game sync marked {synced} markers as collected that the game counts "
                     "as done")
    for line in log:
        if line.startswith("(notification) "):
            lines.append("  notification: " + line.removeprefix("(notification) "))
    blips = sum(1 for line in log if re.match(r"Minimap blips: rule -?\d+ blip at", line))
    if blips:
        lines.append(f"  {blips} minimap blips placed on markers near the player as they walked")
    trouble = [line for line in log
               if TROUBLE.search(line) and not EXPECTED_UNDER_WINE.search(line)]
    if trouble:
        lines.append(f"  The plug-in's log tells of {len(trouble)} failure(s):")
        lines += ["    " + line for line in trouble[:10]]
    shown = [p for p in pictures if p[2] is not None]
    lines.append(f"What the screenshots show ({len(shown)} of {len(pictures)}, in out/demo/):")
    for name, caption, path in pictures:
        where = path.name if path is not None else f"{name}: missing (the run ended before it)"
        lines.append(f"  {where}: {caption}" if caption else f"  {where}")
    kept = ", ".join(f for f in FILES if (out / f).is_file())
    lines.append(f"Files in out/demo/: index.html (the screenshots with their captions), {kept}")
    return lines


def main():
    scenario, out = Path(sys.argv[1]), Path(sys.argv[2])
    pictures = [(name, caption, picture(out, name)) for name, caption in shots(scenario)]
    write_index(scenario, out, pictures)
    print("\n".join(account(out, pictures)))


if __name__ == "__main__":
    main()
