#!/usr/bin/env python3
"""Checks overlay screenshots of the stand-in: whether the pin of the marker that a scenario
centred on the map is drawn where it belongs.

A pin is found by its dark base disc: pixels whose channels are all below 40, which the
stand-in's map and gameplay views never paint inside the client area."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from screenshots import client_rect, pixel, run, shot  # noqa: E402

DARK = 40
BOX = 20  # half-side of the searched square, pixels


def dark_count(image, cx, cy):
    count = 0
    for y in range(cy - BOX, cy + BOX + 1):
        for x in range(cx - BOX, cx + BOX + 1):
            if max(pixel(image, x, y)) < DARK:
                count += 1
    return count


def measure(out, name, metres, label):
    """The dark pixels around the pin's place in NAME.png, and that place."""
    image = shot(out, name)
    left, top, right, bottom = client_rect(image)
    x = (left + right) // 2 + round(metres * (bottom - top) / 2000)
    y = (top + bottom) // 2
    count = dark_count(image, x, y)
    print(f"{label}: client ({left}, {top})-({right}, {bottom}), {count} dark pixels at "
          f"({x}, {y})")
    return count, x, y


def box_difference(out, name, base, metres, label):
    """The mean difference per pixel and channel between the boxes around the pin's place in
    NAME.png and BASE.png, two screenshots of the same still map."""
    first = shot(out, name)
    second = shot(out, base)
    left, top, right, bottom = client_rect(first)
    cx = (left + right) // 2 + round(metres * (bottom - top) / 2000)
    cy = (top + bottom) // 2
    total = 0
    for y in range(cy - BOX, cy + BOX + 1):
        for x in range(cx - BOX, cx + BOX + 1):
            total += sum(abs(a - b) for a, b in zip(pixel(first, x, y), pixel(second, x, y)))
    mean = total / (3 * (2 * BOX + 1) ** 2)
    print(f"{label}: mean difference {mean:.2f} at ({cx}, {cy})")
    return mean


def check(out, check):
    """SHOT:present|absent:METRES[:BASE:FACTOR]: the pin of the marker centred before any pan
    is looked for METRES east of the client centre of SHOT.png (zoom 2: 2000 m over the client
    height), so a pan of the map by +M metres puts it at -M. With BASE and FACTOR the pin must
    also be FACTOR times as wide as the one at the centre of BASE.png: its dark area at least
    0.7 x FACTOR squared times as large (a DPI change scales the pins).
    SHOT:changed|same:METRES:BASE compares the pin's surroundings with those in BASE.png, taken
    of the same still map: the pin was drawn otherwise (dimmed, for instance), or alike."""
    failures = []
    name, wanted, metres, *scaled = check.split(":")
    if wanted in ("changed", "same"):
        mean = box_difference(out, name, scaled[0], float(metres), check)
        if wanted == "changed" and mean < 3.0:
            failures.append(f"{check}: the pin looks as in {scaled[0]}")
        elif wanted == "same" and mean > 1.0:
            failures.append(f"{check}: the pin looks otherwise than in {scaled[0]}")
        return failures
    count, x, y = measure(out, name, float(metres), check)
    if wanted == "present" and count < 40:
        failures.append(f"{check}: no pin at ({x}, {y})")
    elif wanted == "absent" and count > 10:
        failures.append(f"{check}: a pin at ({x}, {y})")
    if scaled:
        base, _, _ = measure(out, scaled[0], 0.0, f"{check} (base)")
        need = 0.7 * float(scaled[1]) ** 2 * base
        if count < need:
            failures.append(f"{check}: {count} dark pixels, {need:.0f} expected")
    return failures


if __name__ == "__main__":
    run("check_pins", check)
