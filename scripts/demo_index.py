#!/usr/bin/env python3
"""Writes OUT/index.html for the demo: its screenshots in the scenario's order, each with the
caption of the "#: TEXT" comment right above its screenshot step, and links to the files the
demo keeps beside them.

    demo_index.py SCENARIO OUT

A screenshot is the PNG where it exists (Windows under Wine), else the text the headless
stand-in wrote for it; a step whose picture is missing is listed as missing."""
import html
import re
import sys
from pathlib import Path

FILES = ["plugin.log", "KarvonaNativeMap.ini", "progress.json", "sync_state.txt",
         "learned_items.txt", "standin.log"]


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


def main():
    scenario, out = Path(sys.argv[1]), Path(sys.argv[2])
    parts = []
    for number, (name, caption) in enumerate(shots(scenario), 1):
        label = f"{number}. {html.escape(caption or name)}"
        if (out / f"{name}.png").is_file():
            body = f'<a href="{name}.png"><img src="{name}.png" alt="{html.escape(name)}"></a>'
        elif (out / f"{name}.txt").is_file():
            text = (out / f"{name}.txt").read_text(encoding="utf-8", errors="replace")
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


if __name__ == "__main__":
    main()
