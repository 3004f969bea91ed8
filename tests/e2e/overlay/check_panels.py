#!/usr/bin/env python3
"""Checks overlay screenshots of the stand-in: whether a panel of the overlay (the status
banner, the collection tracker, the nearby HUD) covers a given area of the game's client area.

A panel is found by its dark fill: pixels whose channels are all below 48, which the stand-in's
map and gameplay views never paint inside the client area (a panel's texts and icons are bright,
so only a share of its pixels is dark)."""
import sys
from pathlib import Path

from check_pins import client_rect, load, pixel

DARK = 48
PRESENT = 0.55  # at least this share of an area's pixels is dark where a panel lies
ABSENT = 0.10   # at most this share where none does (a pin's dark disc may fall there)


def dark_share(image, left, top, right, bottom):
    dark = total = 0
    for y in range(top, bottom, 2):
        for x in range(left, right, 2):
            total += 1
            if max(pixel(image, x, y)) < DARK:
                dark += 1
    return dark / max(total, 1)


def main(out, checks):
    """Each check is SHOT:LABEL:present|absent:L:T:R:B, the area in DIPs (pixels at 96 DPI)
    from the client area's top-left corner; a negative L or R counts from its right side and a
    negative T or B from its bottom."""
    failures = []
    images = {}
    for check in checks:
        shot, label, wanted, *edges = check.split(":")
        if shot not in images:
            images[shot] = load(out / f"{shot}.png")
        image = images[shot]
        cl, ct, cr, cb = client_rect(image)
        width, height = cr - cl + 1, cb - ct + 1
        left, top, right, bottom = (int(float(e)) for e in edges)
        left = cl + (left if left >= 0 else width + left)
        right = cl + (right if right >= 0 else width + right)
        top = ct + (top if top >= 0 else height + top)
        bottom = ct + (bottom if bottom >= 0 else height + bottom)
        share = dark_share(image, left, top, right, bottom)
        print(f"{shot} {label}: client ({cl}, {ct})-({cr}, {cb}), area ({left}, {top})-"
              f"({right}, {bottom}) {share:.0%} dark")
        if wanted == "present" and share < PRESENT:
            failures.append(f"{shot}: no {label} at ({left}, {top})-({right}, {bottom})")
        elif wanted == "absent" and share > ABSENT:
            failures.append(f"{shot}: a {label} at ({left}, {top})-({right}, {bottom})")
    for failure in failures:
        print("check_panels: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(Path(sys.argv[1]), sys.argv[2:]))
