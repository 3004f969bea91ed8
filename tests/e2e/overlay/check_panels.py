#!/usr/bin/env python3
"""Checks overlay screenshots of the stand-in: whether a panel of the overlay (the status
banner, the collection tracker, the nearby HUD) covers a given area of the game's client area.

A panel is found by its dark fill: pixels whose channels are all below 48, which the stand-in's
map and gameplay views never paint inside the client area (a panel's texts and icons are bright,
so only a share of its pixels is dark)."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from screenshots import client_rect, pixel, run, shot  # noqa: E402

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


def check(out, check):
    """SHOT:LABEL:present|absent:L:T:R:B, the area in DIPs (pixels at 96 DPI) from the client
    area's top-left corner; a negative L or R counts from its right side and a negative T or B
    from its bottom."""
    name, label, wanted, *edges = check.split(":")
    image = shot(out, name)
    cl, ct, cr, cb = client_rect(image)
    width, height = cr - cl + 1, cb - ct + 1
    left, top, right, bottom = (int(float(e)) for e in edges)
    left = cl + (left if left >= 0 else width + left)
    right = cl + (right if right >= 0 else width + right)
    top = ct + (top if top >= 0 else height + top)
    bottom = ct + (bottom if bottom >= 0 else height + bottom)
    share = dark_share(image, left, top, right, bottom)
    print(f"{name} {label}: client ({cl}, {ct})-({cr}, {cb}), area ({left}, {top})-"
          f"({right}, {bottom}) {share:.0%} dark")
    if wanted == "present" and share < PRESENT:
        return [f"{name}: no {label} at ({left}, {top})-({right}, {bottom})"]
    if wanted == "absent" and share > ABSENT:
        return [f"{name}: a {label} at ({left}, {top})-({right}, {bottom})"]
    return []


if __name__ == "__main__":
    run("check_panels", check)
