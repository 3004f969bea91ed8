"""What the screenshot checkers of the end-to-end scenarios share: loading a PNG of the game
window's client area (ImageMagick), reading its pixels, that area's rectangle, and the
command line every checker takes: the out folder of the run, then its checks.

A checker in a sub-folder imports it with
    sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
    import screenshots"""
import subprocess
import sys
from functools import lru_cache
from pathlib import Path


@lru_cache(maxsize=None)
def load(path):
    """(width, height, RGB bytes) of the PNG at PATH."""
    size = subprocess.run(["identify", "-format", "%w %h", str(path)], check=True,
                          capture_output=True, text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    data = subprocess.run(["convert", str(path), "-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout
    return width, height, data


def shot(out, name):
    """The screenshot NAME.png of the run's out folder."""
    return load(Path(out) / f"{name}.png")


def pixel(image, x, y):
    width, _, data = image
    i = (y * width + x) * 3
    return data[i], data[i + 1], data[i + 2]


def client_rect(image):
    """The game window's client area (left, top, right, bottom, inclusive): the whole picture,
    as the stand-in takes only that area of the screen."""
    width, height, _ = image
    return 0, 0, width - 1, height - 1


def run(name, check):
    """A checker's main: `check(out, text)` returns the failures (texts) of one check given on
    the command line; they are printed as "NAME: failure" and make the exit code 1."""
    out = Path(sys.argv[1])
    failures = []
    for text in sys.argv[2:]:
        failures += check(out, text)
    for failure in failures:
        print(f"{name}: {failure}")
    sys.exit(1 if failures else 0)
