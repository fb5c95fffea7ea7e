# The executor benchmark's loop in Python: arithmetic and a string append, counted.
import sys
import time


def run(n):
    s, x = "abcdefghijklmnop", "x"
    i, total, t = 0, 0, None
    while i < n:
        total = i * 3 - total
        t = s + x
        i = i + 1
    return total, t


n = int(sys.argv[1]) if len(sys.argv) > 1 else 10000000
start = time.process_time()
total, t = run(n)
elapsed = time.process_time() - start
print("%.6f %d %d" % (elapsed, total, len(t)))
