#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building and testing (run as root; apt-get
# update runs once, and only when something is missing). Safe to run again.
set -euo pipefail

packages=(
    cmake ninja-build g++ clang libclang-rt-14-dev clang-format
    libgtest-dev libgmock-dev googletest libbenchmark-dev libicu-dev pkg-config
    g++-mingw-w64-x86-64 xvfb imagemagick
    # The wine, wineserver and wineboot commands are in wine, which wine64 only recommends.
    # Wine loads its X11 and OpenGL libraries at run time; libwine only recommends them.
    wine wine64 libgl1 libgl1-mesa-dri libxrender1 libxcomposite1 libxcursor1 libxi6
    libxrandr2 libxinerama1 libxfixes3 libxxf86vm1
    nlohmann-json3-dev rapidjson-dev fonts-dejavu-core fonts-noto-cjk
    python3 procps
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]})); then
    if [[ $(id -u) -ne 0 ]]; then
        echo "deps.sh: missing packages (${missing[*]}); run as root to install them" >&2
        exit 1
    fi
    echo "deps.sh: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
