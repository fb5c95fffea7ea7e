# The compiler benchmark's loop with mod and an Array append, as a Python user writes it.
import sys
import time


def run(n):
    total, a = 0, []
    for i in range(1, n + 1):
        total = total + i % 7
        if i % 100 == 0:
            a.append(i)
    return total + len(a)


n = int(sys.argv[1]) if len(sys.argv) > 1 else 10000000
start = time.process_time()
result = run(n)
elapsed = time.process_time() - start
print("%.6f %d" % (elapsed, result))
