#!/usr/bin/python3
"""OpenCV's figures to compare orma-bench-graphics with (Mpix/s, single-threaded, 1920 x 1080 BGR).

sepFilter2D with the blur's tent kernel (weights r1 - |i| normalised, r1 = radius + 1) and a
replicated border, for radius 1, 10 and 99; filter2D with the 3 x 3 sharpen kernel (amount 5, divisor
192). OpenCV is not a dependency of the project: install Debian's python3-opencv by hand
(apt-get install python3-opencv) and run this with the system interpreter, /usr/bin/python3.
Timing is process CPU time, like the benchmark's figures, so other load on the machine does not count.
"""
import statistics
import time

import cv2
import numpy as np

WIDTH, HEIGHT = 1920, 1080


def tent_kernel(radius):
    r1 = np.float32(radius + 1)
    k = int(r1)
    if r1 == np.trunc(r1):
        k -= 1
    weights = np.array([r1 - abs(i) for i in range(-k, k + 1)], dtype=np.float32)
    return weights / weights.sum(dtype=np.float32)


def mpix_per_second(run, repeats):
    """The median over repeats, like the benchmark's median aggregate."""
    run()  # warm-up
    times = []
    for _ in range(repeats):
        start = time.process_time()
        run()
        times.append(time.process_time() - start)
    return WIDTH * HEIGHT / statistics.median(times) / 1e6


def main():
    cv2.setNumThreads(1)
    image = np.random.default_rng(42).integers(0, 256, (HEIGHT, WIDTH, 3), dtype=np.uint8)
    for radius in (1, 10, 99):
        kernel = tent_kernel(radius)
        rate = mpix_per_second(
            lambda: cv2.sepFilter2D(image, -1, kernel, kernel, borderType=cv2.BORDER_REPLICATE),
            5 if radius < 99 else 2)
        print(f"sepFilter2D radius {radius:3d}: {rate:8.1f} Mpix/s")
    amount = 5
    sharpen = np.array([[-amount, 0, -amount], [0, 4 * amount + 192, 0], [-amount, 0, -amount]],
                       dtype=np.float32) / 192
    rate = mpix_per_second(
        lambda: cv2.filter2D(image, -1, sharpen, borderType=cv2.BORDER_REPLICATE), 10)
    print(f"filter2D 3 x 3 sharpen:    {rate:8.1f} Mpix/s")


if __name__ == "__main__":
    main()
