#!/usr/bin/env bash
# Remakes every generated asset under assets/ with one command: builds the
# asset tools, then draws the background, the character's sprite sheet and
# its animation file from tools/scenemaker/cider.rig (and the flat form of it
# under tests/fixtures), and the font image when the font tool is part of the
# build. Commit the files it changes.
#   tools/make-assets.sh [PREVIEWDIR]   also writes a strip of one
#                                       play-through of every animation,
#                                       PREVIEWDIR/preview-NAME.png, drawn by
#                                       quib-render (needs a display; without
#                                       one it runs under xvfb-run)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=build-assets
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUIB_BUILD_TESTS=OFF -DQUIB_BUILD_BENCH=OFF -DQUIB_BUILD_TOOLS=ON >/dev/null

# Pixman's generic code paths give the same pixels on every processor.
export PIXMAN_DISABLE="sse2 ssse3"

cmake --build "$BUILD" --target quib_scenemaker -j"$(nproc)"
# The game plays the character as a skeletal figure; the tests also keep it
# as a flat figure, keyed part by part, to play the two forms side by side.
"$BUILD/tools/scenemaker/quib_scenemaker" tools/scenemaker/cider.rig assets \
  --flat tests/fixtures/QuibBreath1-flat.txt

if [ -n "${1:-}" ]; then
  # The previews are the game's own playback and drawing of the file just made.
  cmake --build "$BUILD" --target quib-render -j"$(nproc)"
  mkdir -p "$1"
  file=assets/images/animation/QuibBreath1.txt
  render=("$BUILD/tools/quib-render/quib-render")
  if [ -z "${DISPLAY:-}" ]; then
    render=(xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" "${render[@]}")
  fi
  for name in $(sed -n 's/^ANIMATION_NAME,\([^,\r]*\).*/\1/p' "$file"); do
    "${render[@]}" "$file" CiderSheet "$name" -o "$1/preview-$name.png" --strip --scale 0.5
  done
fi

targets=$(cmake --build "$BUILD" --target help)
if grep -q 'quib_fontmaker' <<<"$targets"; then
  cmake --build "$BUILD" --target quib_fontmaker -j"$(nproc)"
  "$BUILD/tools/fontmaker/quib_fontmaker" assets/Images/FontTexture.png
fi
