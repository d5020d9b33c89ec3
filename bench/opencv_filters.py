#!/usr/bin/python3
"""OpenCV's figures to compare orma-bench-graphics with (Mpix/s, 1920 x 1080 and 3840 x 2160 BGR).

sepFilter2D with the blur's tent kernel (weights r1 - |i| normalised, r1 = radius + 1) and a
replicated border, for radius 1, 10 and 99; filter2D with the 3 x 3 sharpen kernel (amount 5, divisor
192), which makes a new output image every call, beside both of the project's sharpens (the steady one
reusing its memory, the fresh one on new memory). OpenCV is not a dependency of the project:
bench/install-deps.sh installs Debian's python3-opencv with the other tools the benchmarks use; run
this with the system interpreter, /usr/bin/python3.
Timing is wall-clock time, like the benchmark's figures (threads are not hidden), with OpenCV on as many
threads as the cores the process may use (pin it with taskset), which the output states.

    /usr/bin/python3 bench/opencv_filters.py [BUILD_DIR]

With a build directory (configured with -DORMA_BUILD_BENCH=ON), its orma-bench-graphics runs in the
same session, each filter alternating with OpenCV's round by round, and both figures are printed side
by side with their ratio (orma over OpenCV, each round's), as min/median/max over the rounds.
"""
import json
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

import cv2
import numpy as np

HEIGHTS = (1080, 2160)
ROUNDS = int(os.environ.get("ORMA_BENCH_ROUNDS", "5"))


def tent_kernel(radius):
    r1 = np.float32(radius + 1)
    k = int(r1)
    if r1 == np.trunc(r1):
        k -= 1
    weights = np.array([r1 - abs(i) for i in range(-k, k + 1)], dtype=np.float32)
    return weights / weights.sum(dtype=np.float32)


def mpix_per_second(run, repeats, pixels):
    """The median over repeats, like the benchmark's median aggregate."""
    run()  # warm-up
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return pixels / statistics.median(times) / 1e6


def opencv_filters():
    """(benchmark name, label, function measuring OpenCV's Mpix/s) for each filter and size."""
    filters = []
    for height in HEIGHTS:
        width = height * 16 // 9
        image = np.random.default_rng(42).integers(0, 256, (height, width, 3), dtype=np.uint8)
        pixels = width * height
        for radius in (1, 10, 99):
            kernel = tent_kernel(radius)
            run = lambda image=image, kernel=kernel: cv2.sepFilter2D(image, -1, kernel, kernel,
                                                                     borderType=cv2.BORDER_REPLICATE)
            repeats = 5 if radius < 99 else 2
            filters.append((f"Blur/{radius}/{height}", f"blur r{radius:<2d} {height}p, sepFilter2D",
                            lambda run=run, repeats=repeats, pixels=pixels: mpix_per_second(run, repeats, pixels)))
        amount = 5
        sharpen = np.array([[-amount, 0, -amount], [0, 4 * amount + 192, 0], [-amount, 0, -amount]],
                           dtype=np.float32) / 192
        run = lambda image=image: cv2.filter2D(image, -1, sharpen, borderType=cv2.BORDER_REPLICATE)
        for name, label in ((f"Sharpen/{amount}/{height}", f"sharpen {height}p, filter2D"),
                            (f"SharpenFresh/{amount}/{height}", f"sharpen fresh {height}p, filter2D")):
            filters.append((name, label, lambda run=run, pixels=pixels: mpix_per_second(run, 10, pixels)))
    return filters


def orma_mpix_per_second(program, name):
    """The median of five repetitions of one benchmark of orma-bench-graphics."""
    result = subprocess.run(
        [program, f"--benchmark_filter=^{name}/real_time$", "--benchmark_repetitions=5",
         "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
        check=True, capture_output=True, text=True)
    for entry in json.loads(result.stdout)["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            return entry["items_per_second"] / 1e6
    raise RuntimeError(f"no median for {name}")


def spread(values, form):
    """min/median/max of values."""
    return "/".join(format(v, form) for v in (min(values), statistics.median(values), max(values)))


def main():
    cores = len(os.sched_getaffinity(0))
    cv2.setNumThreads(cores)
    filters = opencv_filters()
    if len(sys.argv) < 2:
        for _, label, measure in filters:
            print(f"{label}: {measure():8.1f} Mpix/s")
        return
    program = Path(sys.argv[1]) / "bench" / "orma-bench-graphics"
    subprocess.run(["cmake", "--build", sys.argv[1], "--target", "orma-bench-graphics"], check=True,
                   stdout=subprocess.DEVNULL)
    print(f"min/median/max of {ROUNDS} rounds, {cores} cores, OpenCV on {cv2.getNumThreads()} threads, "
          f"load {os.getloadavg()[0]:.1f}")
    for name, label, measure in filters:
        ours, theirs = [], []
        for _ in range(ROUNDS):
            ours.append(orma_mpix_per_second(program, name))
            theirs.append(measure())
        ratios = [o / t for o, t in zip(ours, theirs)]
        print(f"{label}: ratio orma/OpenCV {spread(ratios, '.2f')}, orma {spread(ours, '.1f')} Mpix/s, "
              f"OpenCV {spread(theirs, '.1f')} Mpix/s")


if __name__ == "__main__":
    main()
