#!/usr/bin/env bash
# Builds the Windows DLL and packs dist/KarvonaNativeMap-<version>-win64.zip: the DLL, the
# KarvonaMap/ plug-in folder (data, languages, icons) and the install guide.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
scripts/deps.sh
scripts/build.sh windows
version=$(sed -n 's/^project(KarvonaNativeMap VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
mkdir -p dist
archive="dist/KarvonaNativeMap-${version}-win64.zip"
python3 - "$archive" <<'PY'
import os, sys, zipfile
archive = sys.argv[1]
with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
    z.write("build/windows/KarvonaNativeMap.dll", "KarvonaNativeMap.dll")
    z.write("docs/install.md", "INSTALL.md")
    for root, _, files in os.walk("assets/KarvonaMap"):
        for name in sorted(files):
            path = os.path.join(root, name)
            z.write(path, os.path.relpath(path, "assets"))
print(archive)
PY
