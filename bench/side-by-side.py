#!/usr/bin/env python3
"""The same sprite scene (20,000 sprites a frame from one atlas, at 16 x 16
and 1 x 1 pixels) through our SpriteBatch, a raw GL batch of the same design,
SDL_Renderer and SFML, each way in its own process, in turns (A B C D A B C D
...) over REPETITIONS rounds. Prints the median frame time of each way, the
median of its round-by-round ratio to SpriteBatch, and whether it drew the
same picture as SpriteBatch.

    bench/side-by-side.py [REPETITIONS] [FRAMES]   (needs DISPLAY and build/)
"""
import os
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAM = os.path.join(ROOT, os.environ.get("QUIB_BUILD_DIR", "build"), "bench/quib_side_by_side")
WAYS = ["spritebatch", "rawgl", "sdl", "sfml"]
SIZES = [16, 1]


def run(way, size, frames, picture):
    out = subprocess.run([PROGRAM, way, str(size), str(frames), picture], check=True,
                         capture_output=True, text=True, timeout=300)
    return float(out.stdout.split()[-1])


def differing_pixels(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        x, y = fa.read(), fb.read()
    if len(x) != len(y):
        return -1
    return sum(1 for i in range(0, len(x), 4) if x[i:i + 3] != y[i:i + 3])


def main():
    repetitions = max(int(sys.argv[1]) if len(sys.argv) > 1 else 5, 1)
    frames = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    with tempfile.TemporaryDirectory(prefix="quib-sbs-") as tmp:
        for size in SIZES:
            times = {way: [] for way in WAYS}
            for _ in range(repetitions):
                for way in WAYS:
                    picture = os.path.join(tmp, f"{way}-{size}.rgba")
                    times[way].append(run(way, size, frames, picture))
            reference = os.path.join(tmp, f"spritebatch-{size}.rgba")
            for way in WAYS:
                ratios = [t / s for t, s in zip(times[way], times["spritebatch"])]
                same = differing_pixels(os.path.join(tmp, f"{way}-{size}.rgba"), reference)
                print(f"sbs_{way}_{size}_ms {statistics.median(times[way]):.2f}")
                print(f"sbs_{way}_{size}_ratio {statistics.median(ratios):.2f}")
                print(f"sbs_{way}_{size}_differing_pixels {same}")


if __name__ == "__main__":
    main()
