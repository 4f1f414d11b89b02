#!/usr/bin/env bash
# Installs the Debian packages that are missing; does nothing when everything
# is there. Uses sudo when not run as root (and says so, with the packages,
# when there is neither).
#
#   install-deps.sh game   what building and running the game needs (run.sh)
#   install-deps.sh        that, plus the tests', fuzzing's, benchmarks' and
#                          asset makers' packages (test.sh)
#
# The full set also makes sure the de_DE.UTF-8 locale exists (the loader tests
# read numbers under a "," decimal locale).
set -euo pipefail

GAME_PACKAGES=(
  build-essential cmake
  libsdl2-dev libsdl2-image-dev libglew-dev libglm-dev libgl-dev libx11-dev
  zlib1g-dev help2man
)
# Tests, benchmarks, fuzzing, the valgrind run and CI's format check.
TEST_PACKAGES=(
  libgtest-dev libbenchmark-dev nlohmann-json3-dev libsfml-dev
  xvfb xauth xdotool x11-utils xfonts-base
  locales valgrind clang libclang-rt-14-dev lintian clang-format
)
# The asset makers (font and scene pictures) and the pictures the tests compare.
TOOL_PACKAGES=(
  pkg-config libcairo2-dev libpng-dev fonts-dejavu-core imagemagick
)

case "${1:-all}" in
  game) PACKAGES=("${GAME_PACKAGES[@]}") ;;
  all) PACKAGES=("${GAME_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${TOOL_PACKAGES[@]}") ;;
  *) echo "usage: $0 [game]" >&2; exit 2 ;;
esac

# shellcheck source=tools/apt-common.sh
. "$(dirname "$0")/apt-common.sh"
quib_need_apt "${PACKAGES[@]}"

quib_missing "${PACKAGES[@]}"
if [ ${#missing[@]} -gt 0 ]; then
  quib_root_for "to install the missing packages: ${missing[*]}"
  echo "Installing missing packages: ${missing[*]}"
  "${SUDO[@]}" apt-get update
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [ "${1:-all}" = game ]; then
  exit 0
fi

if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  quib_root_for "to generate the de_DE.UTF-8 locale (locale-gen)"
  echo "Generating the de_DE.UTF-8 locale"
  if ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | "${SUDO[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${SUDO[@]}" locale-gen >/dev/null
fi
