#!/usr/bin/env bash
# Installs what the browser build and its tests need, but only what is
# missing: Debian's emscripten and chromium, CMake, make and GLM for the
# build, python3 (emscripten's tools and web.sh's server), the SDL2 and
# SDL2_image sources (Debian source packages, unpacked under build-web/src/),
# and the test driver's npm packages (web/test/node_modules, from the
# committed lock file). Uses sudo when not run as root (and says so, with the
# packages, when there is neither).
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(emscripten chromium nodejs npm dpkg-dev cmake make libglm-dev python3)

# shellcheck source=tools/apt-common.sh
. tools/apt-common.sh
quib_need_apt "${PACKAGES[@]}"

wanted=()
for pkg in "${PACKAGES[@]}"; do
  # A nodejs build that carries its own npm stands in for Debian's npm.
  if [ "$pkg" = npm ] && command -v npm >/dev/null 2>&1; then continue; fi
  wanted+=("$pkg")
done
quib_missing "${wanted[@]}"

updated=0
apt_update() {
  if [ "$updated" -eq 0 ]; then
    "${SUDO[@]}" apt-get update
    updated=1
  fi
}

if [ ${#missing[@]} -gt 0 ]; then
  quib_root_for "to install the missing packages: ${missing[*]}"
  echo "Installing missing packages: ${missing[*]}"
  apt_update
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Source packages need deb-src entries; when apt has none for a package, they
# are made from the machine's own deb entries (tools/derive-deb-src.sh).
SRC_DIR=build-web/src
add_deb_src() {
  local made
  made=$(mktemp -d)
  if ! tools/derive-deb-src.sh "$made" >/dev/null; then
    rm -rf "$made"
    echo "install-web-deps.sh: no deb entry in /etc/apt to make a deb-src entry from" >&2
    exit 1
  fi
  quib_root_for "to add the deb-src entries made from the deb ones to /etc/apt/sources.list.d"
  local f
  for f in "$made"/*; do
    echo "Adding deb-src entries beside the deb ones: /etc/apt/sources.list.d/$(basename "$f")"
    "${SUDO[@]}" install -m 644 "$f" /etc/apt/sources.list.d/
  done
  rm -rf "$made"
  updated=0
  apt_update
}
fetch_source() {
  local package=$1 pattern=$2
  if compgen -G "$SRC_DIR/$pattern/CMakeLists.txt" >/dev/null; then return 0; fi
  if ! apt-get source --print-uris "$package" >/dev/null 2>&1; then
    add_deb_src
  fi
  mkdir -p "$SRC_DIR"
  echo "Fetching the $package source package into $SRC_DIR"
  (cd "$SRC_DIR" && rm -rf $pattern && apt-get source --download-only "$package" >/dev/null &&
     dpkg-source --no-check -x "$(ls -t "${package}"_*.dsc | head -n1)" >/dev/null)
}
fetch_source libsdl2 'libsdl2-2*'
fetch_source libsdl2-image 'libsdl2-image-2*'

# The browser tests' driver, pinned by web/test/package-lock.json.
if [ ! -d web/test/node_modules/puppeteer-core ]; then
  (cd web/test && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi
