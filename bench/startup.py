#!/usr/bin/env python3
"""Start-up to the first shown frame: the real game against a program that
only opens an SDL window with a GL context and shows one cleared frame.

Both run with the swap-counting library of the end-to-end tests preloaded;
the time from launch until its counter reaches 1 is one sample. The two
programs take turns (A B A B ...); prints the medians and their ratio.

    bench/startup.py [REPETITIONS]    (needs DISPLAY and a build in build/)
"""
import mmap
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, os.environ.get("QUIB_BUILD_DIR", "build"))
PRELOAD = os.path.join(BUILD, "tests/e2e/libquib_swap_count_preload.so")


def first_frame_seconds(program, cwd):
    with tempfile.NamedTemporaryFile(prefix="quib-swaps-") as counter:
        counter.write(b"\0" * 8)
        counter.flush()
        env = dict(os.environ, LD_PRELOAD=PRELOAD, QUIB_SWAP_COUNT_FILE=counter.name)
        with mmap.mmap(counter.fileno(), 8) as shared:
            start = time.perf_counter()
            process = subprocess.Popen([program], cwd=cwd, env=env,
                                       stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
            # A generous guard against a program that never shows a frame.
            while shared[:8] == b"\0" * 8 and time.perf_counter() - start < 60:
                if process.poll() is not None:
                    raise RuntimeError(program + " exited before its first frame")
                time.sleep(0.0002)
            elapsed = time.perf_counter() - start
            process.send_signal(signal.SIGTERM)  # SDL turns it into a quit event
            process.wait(timeout=30)
            return elapsed


def main():
    repetitions = int(sys.argv[1]) if len(sys.argv) > 1 else 7
    game = (os.path.join(BUILD, "quib_game"), os.path.join(ROOT, "assets"))
    floor = (os.path.join(BUILD, "bench/quib_startup_floor"), ROOT)
    samples = {"game": [], "floor": []}
    for _ in range(repetitions):
        samples["game"].append(first_frame_seconds(*game))
        samples["floor"].append(first_frame_seconds(*floor))
    g = statistics.median(samples["game"]) * 1000
    f = statistics.median(samples["floor"]) * 1000
    print(f"startup_game_ms {g:.1f}")
    print(f"startup_floor_ms {f:.1f}")
    print(f"startup_ratio {g / f:.2f}")


if __name__ == "__main__":
    main()
