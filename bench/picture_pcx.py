# The peer of the picture benchmark: Pillow decodes the PCX file named by VR_BENCH_PCX, the
# best of n runs; prints the CPU seconds of the best run.
import os
import sys
import time

from PIL import Image

path = os.environ["VR_BENCH_PCX"]
n = int(sys.argv[1])
best = None
for _ in range(n):
    start = time.process_time()
    with Image.open(path) as image:
        image.load()
    spent = time.process_time() - start
    best = spent if best is None or spent < best else best
print("%.6f" % best)
