#!/usr/bin/env bash
# Installs what the browser build and its tests need, but only what is
# missing: Debian's emscripten and chromium, the SDL2 and SDL2_image sources
# (Debian source packages, unpacked under build-web/src/), and the test
# driver's npm packages (web/test/node_modules, from the committed lock file).
# Uses sudo when not run as root.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(emscripten chromium nodejs npm dpkg-dev)

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  SUDO=(sudo)
fi

is_installed() {
  case "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" in
    *"install ok installed"*) return 0 ;;
    *) return 1 ;;
  esac
}

missing=()
for pkg in "${PACKAGES[@]}"; do
  # A nodejs build that carries its own npm stands in for Debian's npm.
  if [ "$pkg" = npm ] && command -v npm >/dev/null 2>&1; then continue; fi
  is_installed "$pkg" || missing+=("$pkg")
done

updated=0
apt_update() {
  if [ "$updated" -eq 0 ]; then
    "${SUDO[@]}" apt-get update
    updated=1
  fi
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  apt_update
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Source packages need a deb-src entry for the suite the machine runs.
SRC_DIR=build-web/src
fetch_source() {
  local package=$1 pattern=$2
  if compgen -G "$SRC_DIR/$pattern/CMakeLists.txt" >/dev/null; then return 0; fi
  if ! apt-get source --print-uris "$package" >/dev/null 2>&1; then
    local list=/etc/apt/sources.list.d/quib-deb-src.list
    if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
      local suite
      suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
      echo "Adding a deb-src entry for $suite"
      # The same key option as the deb entries, or apt refuses the pair.
      local key=/usr/share/keyrings/debian-archive-keyring.gpg
      local options=""
      [ -e "$key" ] && options="[signed-by=$key] "
      echo "deb-src ${options}http://deb.debian.org/debian $suite main" | "${SUDO[@]}" tee "$list" >/dev/null
    fi
    updated=0
    apt_update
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
