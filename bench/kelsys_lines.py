# The text-stream benchmark's loop in Python: n lines "line <i>" written to work/PEER.TXT with
# CR LF line ends, then read back line by line, their lengths summed. It prints its CPU seconds
# first, then its wall seconds and the sum.
import sys
import time

n = int(sys.argv[1])
wall, cpu = time.perf_counter(), time.process_time()
with open("work/PEER.TXT", "w", newline="\r\n") as f:
    for i in range(1, n + 1):
        f.write("line " + str(i) + "\n")
total = 0
with open("work/PEER.TXT", "r", newline=None) as f:
    for line in f:
        total += len(line.rstrip("\n"))
cpu, wall = time.process_time() - cpu, time.perf_counter() - wall
print("%.6f %.6f %d" % (cpu, wall, total))
