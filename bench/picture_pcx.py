# The peer of the picture benchmark: Pillow decodes the PCX file given, the best of n runs;
# prints the CPU seconds of the best run. picture_pcx.py <file> <n>
import sys
import time

from PIL import Image

if len(sys.argv) != 3 or not sys.argv[2].isdigit() or int(sys.argv[2]) < 1:
    sys.exit("usage: picture_pcx.py <file> <runs>")
path = sys.argv[1]
n = int(sys.argv[2])
best = None
for _ in range(n):
    start = time.process_time()
    with Image.open(path) as image:
        image.load()
    spent = time.process_time() - start
    best = spent if best is None or spent < best else best
print("%.6f" % best)
