#!/bin/sh
# Installs what the Slint layout checks and render-docs.sh need on Debian 12,
# as root: libraries and X tools from apt, then the npm packages pinned in
# tools/slint/package-lock.json. Safe to run again; apt is only asked for
# packages that are not installed yet. With --packages it only prints the
# Debian packages it needs, one a line (tools/install-deps.sh gathers them).
set -eu

cd "$(dirname "$0")"

# The native Slint module links libinput, libxkbcommon, libgbm and
# fontconfig, and loads the X11, xkbcommon-x11 and EGL/GL libraries when it
# opens a window. Xvfb with Mesa's software OpenGL runs the FemtoVG renderer
# without a GPU; xwd and ImageMagick's convert capture the screen.
packages="libinput10 libxkbcommon0 libxkbcommon-x11-0 libgbm1 libfontconfig1 fonts-dejavu-core
libx11-6 libx11-xcb1 libxcursor1 libxi6 libxrender1 libegl1 libgl1
xvfb libgl1-mesa-dri x11-apps imagemagick"
command -v node >/dev/null 2>&1 || packages="$packages nodejs"
command -v npm >/dev/null 2>&1 || packages="$packages npm"

if [ "${1:-}" = --packages ]; then
    printf '%s\n' $packages
    exit 0
fi

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done

if [ -n "$missing" ]; then
    echo "install-deps: apt-get install$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086 # one word per package
    apt-get install -y -qq $missing >/dev/null
fi

# package-lock.json lists slint-ui's prebuilt modules for the other
# platforms as optional entries without a download: they are not on the
# registry, and npm 11 otherwise rejects the lock file that its own
# `npm install` wrote. --ignore-scripts: slint-ui's install script only
# builds from source when no prebuilt module loads.
# A stamp of the lock file installed last spares a run that changes nothing.
if cmp -s package-lock.json node_modules/.installed-package-lock.json; then
    echo "install-deps: npm packages in tools/slint are up to date"
    exit 0
fi
echo "install-deps: npm ci in tools/slint"
npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
cp package-lock.json node_modules/.installed-package-lock.json
