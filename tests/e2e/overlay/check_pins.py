#!/usr/bin/env python3
"""Checks the screenshots of pins_pan.scenario: the pin of the centred marker is drawn at the
centre of the game's client area, follows the pan, and is gone once the map closes.

A pin is found by its dark base disc: pixels whose channels are all below 40, which the
stand-in's map and gameplay views never paint inside the client area."""
import subprocess
import sys
from pathlib import Path

DARK = 40
BOX = 20  # half-side of the searched square, pixels


def load(path):
    size = subprocess.run(["identify", "-format", "%w %h", str(path)], check=True,
                          capture_output=True, text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    data = subprocess.run(["convert", str(path), "-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout
    return width, height, data


def pixel(image, x, y):
    width, _, data = image
    i = (y * width + x) * 3
    return data[i], data[i + 1], data[i + 2]


def client_rect(image):
    """The bounding box of the non-black pixels: the game window's client area."""
    width, height, _ = image
    xs, ys = [], []
    for y in range(0, height, 2):
        for x in range(0, width, 2):
            if max(pixel(image, x, y)) > 24:
                xs.append(x)
                ys.append(y)
    return min(xs), min(ys), max(xs), max(ys)


def dark_count(image, cx, cy):
    count = 0
    for y in range(cy - BOX, cy + BOX + 1):
        for x in range(cx - BOX, cx + BOX + 1):
            if max(pixel(image, x, y)) < DARK:
                count += 1
    return count


def main(out):
    centre_image = load(out / "pins-centre.png")
    left, top, right, bottom = client_rect(centre_image)
    cx, cy = (left + right) // 2, (top + bottom) // 2
    # 200 m at zoom 2 (2000 m over the client height) moves the pin left.
    shift = round(200 * (bottom - top) / 2000)
    failures = []
    at_centre = dark_count(centre_image, cx, cy)
    if at_centre < 40:
        failures.append(f"no pin at the centre ({cx}, {cy}): {at_centre} dark pixels")
    panned = load(out / "pins-panned.png")
    moved = dark_count(panned, cx - shift, cy)
    if moved < 40:
        failures.append(f"no pin at ({cx - shift}, {cy}) after the pan: {moved} dark pixels")
    left_behind = dark_count(panned, cx + shift // 2, cy)
    if left_behind > 10:
        failures.append(f"pin still near the centre after the pan: {left_behind} dark pixels")
    closed = load(out / "pins-closed.png")
    gone = dark_count(closed, cx, cy)
    if gone > 10:
        failures.append(f"pin still drawn after the map closed: {gone} dark pixels")
    print(f"client ({left}, {top})-({right}, {bottom}), pin {at_centre} / {moved} / "
          f"{left_behind} / {gone} dark pixels, shift {shift}")
    for failure in failures:
        print("check_pins: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(Path(sys.argv[1])))
