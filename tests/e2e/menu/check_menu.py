#!/usr/bin/env python3
"""Checks screenshots of the menu panel over the stand-in game (1280 x 720 client, 96 DPI):
which tab is drawn active, how many list rows carry text, and whether the list moved.

Each check is SHOT:tab:N (tab N is active, the other two are not), SHOT:rows:N (at least N
rows of the list hold light text) or SHOT:moved:OTHER (the list of SHOT differs from the one
in OTHER.png, as after a scroll)."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from screenshots import client_rect, pixel, run, shot  # noqa: E402

# The panel's geometry for a 1280 x 720 view (DIPs = pixels at 96 DPI).
TAB_LEFT, TAB_WIDTH, TAB_GAP, TAB_TOP = 32.0, 296.0 / 3, 5.0, 116
LIST_LEFT, LIST_RIGHT, LIST_BOTTOM = 30, 336, 644
LIST_TOPS = {0: 216, 1: 218, 2: 152}
ROW = 31


def average(image, origin, left, top, right, bottom):
    ox, oy = origin
    total = [0, 0, 0]
    count = 0
    for y in range(top, bottom):
        for x in range(left, right):
            for i, value in enumerate(pixel(image, ox + x, oy + y)):
                total[i] += value
            count += 1
    return [value / count for value in total]


def tab_active(image, origin, tab):
    """An active tab is filled with the pink accent; an idle one is dark blue-grey."""
    left = int(TAB_LEFT + tab * (TAB_WIDTH + TAB_GAP))
    r, g, b = average(image, origin, left + 4, TAB_TOP + 3, left + 14, TAB_TOP + 8)
    return r > b and r > g + 20


def active_tab(image, origin):
    active = [tab for tab in range(3) if tab_active(image, origin, tab)]
    return active[0] if len(active) == 1 else None


def rows_with_text(image, origin, list_top):
    ox, oy = origin
    rows = 0
    top = list_top
    while top + ROW <= LIST_BOTTOM:
        light = 0
        for y in range(top + 1, top + 30):
            for x in range(LIST_LEFT + 30, LIST_RIGHT - 60):
                if min(pixel(image, ox + x, oy + y)) > 170:
                    light += 1
        rows += light >= 15
        top += ROW
    return rows


def list_pixels(image, origin, list_top):
    ox, oy = origin
    return [pixel(image, ox + x, oy + y)
            for y in range(list_top, LIST_BOTTOM, 2) for x in range(LIST_LEFT, LIST_RIGHT, 2)]


def check(out, check):
    name, kind, value = check.split(":")
    image = shot(out, name)
    left, top, _, _ = client_rect(image)
    origin = (left, top)
    tab = active_tab(image, origin)
    if kind == "tab":
        print(f"{check}: active tab {tab}")
        return [f"{check}: the active tab is {tab}"] if tab != int(value) else []
    if tab is None:
        return [f"{check}: no single active tab"]
    if kind == "rows":
        rows = rows_with_text(image, origin, LIST_TOPS[tab])
        print(f"{check}: {rows} rows with text")
        return [f"{check}: only {rows} rows with text"] if rows < int(value) else []
    if kind == "moved":
        other = shot(out, value)
        other_left, other_top, _, _ = client_rect(other)
        same = list_pixels(image, origin, LIST_TOPS[tab]) == list_pixels(
            other, (other_left, other_top), LIST_TOPS[tab])
        print(f"{check}: list {'unchanged' if same else 'moved'}")
        return [f"{check}: the list did not move"] if same else []
    return [f"{check}: unknown check '{kind}'"]


if __name__ == "__main__":
    run("check_menu", check)
