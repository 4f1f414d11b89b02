#!/usr/bin/env python3
"""Runs every benchmark against its floor or its peers and writes
bench/results/results.md and bench/results/results.png. Called by
bench/run-all.sh, which builds first and provides a display."""
import json
import os
import platform
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build")
OUT = os.path.join(ROOT, "bench", "results")
TWO_CORES = ["taskset", "-c", "0,1", "env", "LP_NUM_THREADS=2"]


def google_benchmark(program, pattern, repetitions, prefix=()):
    """Medians of real and CPU time (ns) and of the counters, by name."""
    cmd = list(prefix) + [os.path.join(BUILD, "bench", program),
                          "--benchmark_filter=" + pattern,
                          "--benchmark_repetitions=%d" % repetitions,
                          "--benchmark_enable_random_interleaving=true",
                          "--benchmark_report_aggregates_only=true",
                          "--benchmark_min_time=0.3",
                          "--benchmark_format=json"]
    data = json.loads(subprocess.run(cmd, check=True, capture_output=True, text=True).stdout)
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    medians = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        s = scale[b["time_unit"]]
        entry = {"real": b["real_time"] * s, "cpu": b["cpu_time"] * s}
        for key, value in b.items():
            if isinstance(value, (int, float)) and key not in entry:
                entry[key] = value
        medians[b["run_name"]] = entry
    return data["context"], medians


def lines_of(cmd):
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    return dict(line.split()[:2] for line in out.splitlines() if len(line.split()) >= 2)


def machine():
    model = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return "%s, %d cores, %s" % (model, os.cpu_count(), platform.platform())


def plot(rows, path):
    """A horizontal bar per ratio, with a line at 1.0 and a mark at the goal."""
    width, left, bar, gap, top = 1000, 360, 22, 12, 50
    height = top + len(rows) * (bar + gap) + 40
    scale = (width - left - 60) / 2.5  # pixels per unit of ratio, up to 2.5x
    draw = ["-fill", "black", "-pointsize", "18",
            "-annotate", "+20+30", "Time against its floor (goal marked), or a peer's time against SpriteBatch's"]
    for i, (label, ratio, goal) in enumerate(rows):
        y = top + i * (bar + gap)
        x1 = left + int(min(ratio, 2.5) * scale)
        colour = "#3a7" if goal is None or ratio <= goal else "#d55"
        draw += ["-fill", colour, "-draw", "rectangle %d,%d %d,%d" % (left, y, x1, y + bar)]
        draw += ["-fill", "black", "-pointsize", "14",
                 "-annotate", "+20+%d" % (y + 16), label,
                 "-annotate", "+%d+%d" % (x1 + 6, y + 16), "%.2fx" % ratio]
        if goal is not None:
            gx = left + int(goal * scale)
            draw += ["-fill", "none", "-stroke", "black", "-draw",
                     "line %d,%d %d,%d" % (gx, y - 3, gx, y + bar + 3), "-stroke", "none"]
    one = left + int(scale)
    draw += ["-stroke", "#888", "-draw", "line %d,%d %d,%d" % (one, top - 8, one, height - 30),
             "-stroke", "none", "-fill", "#555", "-annotate", "+%d+%d" % (one - 8, height - 12),
             "1.0"]
    subprocess.run(["convert", "-size", "%dx%d" % (width, height), "xc:white",
                    "-font", "DejaVu-Sans"] + draw + [path], check=True)


def main():
    reps = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    os.makedirs(OUT, exist_ok=True)

    # The CPU-only pairs are short and easily disturbed by a busy machine:
    # they get more turns.
    micro = max(reps, 9)
    context, sb = google_benchmark("SpriteBatchBench", "DrawOnly/0|DrawFloor|FlushGlCalls", micro)
    _, anim = google_benchmark("AnimBench", "Animate|LoadTxt", micro)
    _, figure = google_benchmark("GameFigureBench", ".", micro)
    _, frame_all = google_benchmark("GameFrameBench", ".", reps)
    _, frame_two = google_benchmark("GameFrameBench", ".", reps, TWO_CORES)
    fps_all = subprocess.run([os.path.join(ROOT, "bench/game-fps.sh"), "10"], check=True,
                             capture_output=True, text=True).stdout.strip()
    fps_two = subprocess.run([os.path.join(ROOT, "bench/game-fps.sh"), "10", "two-cores"],
                             check=True, capture_output=True, text=True).stdout.strip()
    start = lines_of([os.path.join(ROOT, "bench/startup.py"), str(max(reps, 7))])
    sbs = lines_of([os.path.join(ROOT, "bench/side-by-side.py"), str(reps)])

    def pair(results, name, floor, key="real"):
        a, b = results[name][key], results[floor][key]
        return a, b, a / b

    frame = "BM_GameFrame/process_time/real_time"
    floor = "BM_GameFrameFloor/process_time/real_time"
    rows = []   # (measure, value, against, ratio, goal)
    for label, res in (("all threads", frame_all), ("two cores", frame_two)):
        a, b, r = pair(res, frame, floor)
        rows.append(("Game frame, %s (wall)" % label, "%.2f ms" % (a / 1e6),
                     "floor %.2f ms" % (b / 1e6), r, 1.1))
        a, b, r = pair(res, frame, floor, "cpu")
        rows.append(("Game frame, %s (CPU, all threads)" % label, "%.2f ms" % (a / 1e6),
                     "floor %.2f ms" % (b / 1e6), r, 1.1))
    a, b, r = pair(sb, "BM_SpriteBatchDrawOnly/0", "BM_DrawFloor")
    rows.append(("SpriteBatch::Draw", "%.2f ns" % a, "floor %.2f ns" % b, r, 1.5))
    for slots in (8, 32, 128):
        a, b, r = pair(anim, "BM_AnimatePerSlot/%d" % slots, "BM_AnimateFloor/%d" % slots)
        rows.append(("QuibPlayer::Animate, %d slots" % slots, "%.1f ns/slot" % (a / slots),
                     "floor %.1f ns/slot" % (b / slots), r, 1.5))
    # A skeletal figure of 18 bones against the flat figure of the same 18 slots.
    for arg, label in ((0, "18 bones"), (1, "18 bones and leg IK")):
        a, b, r = pair(anim, "BM_AnimateSkeletal/%d" % arg, "BM_AnimatePerSlot/18")
        rows.append(("QuibPlayer::Animate, skeletal, %s" % label, "%.1f ns/slot" % (a / 18),
                     "flat, 18 slots %.1f ns/slot" % (b / 18), r, 1.5 if arg == 0 else None))
    # The game's own figure: the skeleton it plays against its flat form.
    for index, name in enumerate(("idle", "walk", "blink")):
        a, b, r = pair(figure, "BM_GameFigureSkeletal/%d" % index, "BM_GameFigureFlat/%d" % index)
        rows.append(("Animate, the game's figure, %s" % name, "skeletal %.0f ns" % a,
                     "flat %.0f ns" % b, r, 1.5))
    # Throughput as time: the loader at most 2x the bare pass is at least 0.5x its speed.
    a, b, r = pair(anim, "BM_LoadTxt", "BM_LoadTxtBarePass")
    rows.append(("Load_TXT, time per file", "%.2f ms" % (a / 1e6), "bare pass %.2f ms" % (b / 1e6),
                 r, 2.0))
    rows.append(("Start-up to first frame", "%s ms" % start["startup_game_ms"],
                 "floor %s ms" % start["startup_floor_ms"], float(start["startup_ratio"]), 1.5))
    for size in (16, 1):
        for way, name in (("rawgl", "raw GL batch"), ("sdl", "SDL_Renderer"), ("sfml", "SFML")):
            rows.append(("%s / SpriteBatch, %dx%d" % (name, size, size),
                         "%s ms" % sbs["sbs_%s_%d_ms" % (way, size)],
                         "SpriteBatch %s ms" % sbs["sbs_spritebatch_%d_ms" % size],
                         float(sbs["sbs_%s_%d_ratio" % (way, size)]), None))

    same = all(v == "0" for k, v in sbs.items() if k.endswith("differing_pixels"))
    gl_calls = sb["BM_FlushGlCalls"]["gl_calls_per_flush"]
    load = anim["BM_LoadTxt"].get("bytes_per_second", 0) / 1e6

    md = ["Machine: %s. Driver: %s (%s)." % (machine(), context.get("gl_renderer", "?"),
                                              context.get("gl_version", "?")),
          "Medians of %d interleaved repetitions (%d for `Draw` and `Animate`); rerun with "
          "`bench/run-all.sh`." % (reps, micro), "",
          "| Measure | Ours | Against | Ratio | Goal |", "|---|---|---|---|---|"]
    for label, value, against, ratio, goal in rows:
        md.append("| %s | %s | %s | %.2fx | %s |" % (label, value, against, ratio,
                                                     "at most %.1fx" % goal if goal else "-"))
    md += ["", "- The real game: %s; %s." % (fps_all, fps_two),
           "- GL calls per sprite-batch flush: %d." % gl_calls,
           "- `Load_TXT`: %.1f MB/s, the bare pass over the same file %.1f MB/s." % (
               load, anim["BM_LoadTxtBarePass"].get("bytes_per_second", 0) / 1e6),
           "- Side by side, every way drew the same picture as SpriteBatch: %s."
           % ("yes" if same else "NO (see bench/side-by-side.py)")]
    with open(os.path.join(OUT, "results.md"), "w") as f:
        f.write("\n".join(md) + "\n")
    plot([(label, ratio, goal) for label, _, _, ratio, goal in rows],
         os.path.join(OUT, "results.png"))
    print("\n".join(md))


if __name__ == "__main__":
    main()
