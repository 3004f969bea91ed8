#!/usr/bin/env bash
# Builds the release DLL and packs dist/KarvonaNativeMap-<version>-win64.zip: the DLL and the
# KarvonaMap/ plug-in folder (data, languages, icons, an example settings file, README.txt and
# guide.html, the player's guide with the pages it refers to). The two documents lie in the
# plug-in's own folder, where they cannot clash with another plug-in's files.
# The DLL's debug information goes beside the zip, in KarvonaNativeMap-<version>-win64.dll.debug.
#
# The same source gives the same bytes in any folder and on any day: the release build maps the
# source and build folders out of the binaries and puts no time stamp in the DLL, and the zip has
# fixed dates, order and permissions. scripts/package_check.sh proves it.
#
#   scripts/package.sh [build folder]     (default build/package; only the DLL is built there)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
build=${1:-build/package}
[[ ${KMAP_SKIP_DEPS:-} == 1 ]] || scripts/deps.sh

werror=OFF
[[ ${CI:-} == true || ${KMAP_WERROR:-} == ON ]] && werror=ON
cmake -S . -B "$build" -G Ninja --toolchain cmake/mingw-w64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKMAP_REPRODUCIBLE=ON -DKMAP_WERROR=$werror >/dev/null
cmake --build "$build" --target KarvonaNativeMap -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name="KarvonaNativeMap-${version}-win64"
mkdir -p dist
stage="$build/stage"
rm -rf "$stage"
mkdir -p "$stage"

# The debug information in a file of its own, found by gdb through the DLL's debug link (it
# checks the file's CRC, so a file of another build is not taken).
objcopy=x86_64-w64-mingw32-objcopy
debug="dist/${name}.dll.debug"
"$objcopy" --only-keep-debug "$build/KarvonaNativeMap.dll" "$debug"
python3 scripts/pe_zero_timestamp.py "$debug"
chmod 644 "$debug"
"$objcopy" --strip-debug --strip-unneeded --add-gnu-debuglink="$debug" \
    "$build/KarvonaNativeMap.dll" "$stage/KarvonaNativeMap.dll"
python3 scripts/pe_zero_timestamp.py "$stage/KarvonaNativeMap.dll"

python3 scripts/example_ini.py docs/settings.md "$stage/KarvonaNativeMap.example.ini"
sed "s/@VERSION@/${version}/g" scripts/README.txt.in | sed 's/$/\r/' >"$stage/README.txt"
python3 scripts/guide_html.py "$stage/guide.html" "KarvonaNativeMap ${version}: the player's guide" \
    docs/guide.md docs/controls.md docs/settings.md docs/data-files.md docs/data-formats.md \
    docs/game-sync.md docs/languages.md

python3 - "dist/${name}.zip" "$stage" <<'PY'
import os, sys, zipfile

archive, stage = sys.argv[1], sys.argv[2]
entries = [
    ("KarvonaNativeMap.dll", os.path.join(stage, "KarvonaNativeMap.dll")),
    ("KarvonaMap/README.txt", os.path.join(stage, "README.txt")),
    ("KarvonaMap/guide.html", os.path.join(stage, "guide.html")),
    ("KarvonaMap/KarvonaNativeMap.example.ini",
     os.path.join(stage, "KarvonaNativeMap.example.ini")),
]
for root, dirs, files in os.walk("assets/KarvonaMap"):
    dirs.sort()
    for name in files:
        path = os.path.join(root, name)
        entries.append((os.path.relpath(path, "assets").replace(os.sep, "/"), path))
entries.sort(key=lambda entry: entry[0])

# Fixed date (the earliest a zip can hold), order, permissions and creator: nothing of the
# machine, the folder or the day goes into the archive.
tmp = archive + ".tmp"
with zipfile.ZipFile(tmp, "w") as z:
    for name, path in entries:
        info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        info.create_system = 3
        info.external_attr = 0o100644 << 16
        with open(path, "rb") as f:
            z.writestr(info, f.read(), compresslevel=9)
os.replace(tmp, archive)
PY
ls -l "dist/${name}.zip" "$debug" | awk '{print $5, $9}'
sha256sum "dist/${name}.zip" "$debug"
