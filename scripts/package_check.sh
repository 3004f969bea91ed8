#!/usr/bin/env bash
# Proves that the release package is reproducible: copies the source into two folders of
# different names and lengths, packs it in each (with another umask, time zone and build date),
# and compares the checksums of the two zips and debug files. Exits non-zero when they differ,
# or when the zip lacks the player's documents in the plug-in's folder (README.txt, guide.html
# whose every link on the page leads to a place on it) or has a file outside the DLL and that
# folder.
#   scripts/package_check.sh [work folder]      (default: a new folder under /tmp, removed after)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=${1:-$(mktemp -d /tmp/kmap-package-XXXXXX)}
[[ $# -ge 1 ]] || trap 'rm -rf "$work"' EXIT
first="$work/a"
second="$work/second-copy-of-the-source"
rm -rf "$first" "$second"

copy_source() {
    mkdir -p "$1"
    if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        # The files of the checkout as they are now, committed or not, without build output.
        (cd "$top" && git ls-files -z -co --exclude-standard |
            xargs -0 -I{} sh -c '[ -f "{}" ] && printf "%s\0" "{}"' |
            tar --null -T - -cf -) | tar -xf - -C "$1"
    else
        (cd "$top" && tar --exclude=./build --exclude=./dist --exclude=./out -cf - .) |
            tar -xf - -C "$1"
    fi
}
copy_source "$first"
copy_source "$second"

(cd "$first" && umask 022 && TZ=UTC SOURCE_DATE_EPOCH=1700000000 KMAP_SKIP_DEPS=1 \
    scripts/package.sh >"$work/first.log" 2>&1) || { cat "$work/first.log"; exit 1; }
(cd "$second" && umask 077 && TZ=Pacific/Kiritimati SOURCE_DATE_EPOCH=1800000000 \
    KMAP_SKIP_DEPS=1 scripts/package.sh build/other-build-folder >"$work/second.log" 2>&1) ||
    { cat "$work/second.log"; exit 1; }

sums() { (cd "$1/dist" && sha256sum -- *.zip *.debug); }
if ! diff <(sums "$first") <(sums "$second"); then
    echo "package_check: the two packages differ (above: first, then second)" >&2
    exit 1
fi
sums "$first"
echo "package_check: identical packages from $first and $second"

python3 - "$first"/dist/*.zip <<'PY'
import re, sys, zipfile
from collections import Counter

with zipfile.ZipFile(sys.argv[1]) as z:
    names = z.namelist()
    faults = [f"{name} lies outside KarvonaMap/" for name in names
              if name != "KarvonaNativeMap.dll" and not name.startswith("KarvonaMap/")]
    faults += [f"no {name}" for name in ("KarvonaNativeMap.dll", "KarvonaMap/README.txt",
                                         "KarvonaMap/guide.html") if name not in names]
    if "KarvonaMap/guide.html" in names:
        page = z.read("KarvonaMap/guide.html").decode("utf-8")
        ids = Counter(re.findall(r'id="([^"]+)"', page))
        faults += [f"guide.html: {n} places named {i}" for i, n in ids.items() if n > 1]
        faults += [f"guide.html: a link to #{link}, which is on no heading"
                   for link in sorted(set(re.findall(r'href="#([^"]+)"', page))) if link not in ids]
        faults += [f"guide.html: a link to {link}, which is not on the page"
                   for link in sorted(set(re.findall(r'href="([^"#][^"]*)"', page)))
                   if not re.match(r"[a-z]+://", link)]
for fault in faults:
    print(f"package_check: {fault}", file=sys.stderr)
sys.exit(1 if faults else 0)
PY
echo "package_check: the zip holds the DLL and KarvonaMap/ with README.txt and guide.html"
