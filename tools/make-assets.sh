#!/usr/bin/env bash
# Remakes every generated asset under assets/ with one command: builds the
# asset tools, then draws the background, the character's sprite sheet and
# its animation file from tools/scenemaker/cider.rig, and the font image when
# the font tool is part of the build. Commit the files it changes.
#   tools/make-assets.sh [PREVIEWDIR]   also writes frame strips of every
#                                       animation to PREVIEWDIR
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=build-assets
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUIB_BUILD_TESTS=OFF -DQUIB_BUILD_BENCH=OFF -DQUIB_BUILD_TOOLS=ON >/dev/null

# Pixman's generic code paths give the same pixels on every processor.
export PIXMAN_DISABLE="sse2 ssse3"

cmake --build "$BUILD" --target quib_scenemaker -j"$(nproc)"
"$BUILD/tools/scenemaker/quib_scenemaker" tools/scenemaker/cider.rig assets ${1:+"$1"}

targets=$(cmake --build "$BUILD" --target help)
if grep -q 'quib_fontmaker' <<<"$targets"; then
  cmake --build "$BUILD" --target quib_fontmaker -j"$(nproc)"
  "$BUILD/tools/fontmaker/quib_fontmaker" assets/Images/FontTexture.png
fi
