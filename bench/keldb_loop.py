# The database benchmark's loop in Python over the engine's table file (work/PEER.DB under the
# benchmark's folder, its working directory): every record in key order is read, its Amount
# added to the sum and written back plus one, each write committed on its own (the module's
# autocommit), as the script's posts are. The connection takes the engine's own settings for a
# writable table (write-ahead journal, commits that do not wait for the disk). It prints its CPU
# seconds first, then its wall seconds and the sum; a sum other than the table's (Id modulo 100
# over n records) fails.
import sqlite3
import sys
import time


def run(path):
    con = sqlite3.connect(path, isolation_level=None)
    con.execute("PRAGMA journal_mode = WAL")
    con.execute("PRAGMA synchronous = NORMAL")
    total = 0
    rows = con.execute('SELECT rowid, "Amount" FROM records ORDER BY "Id"')
    for rowid, amount in rows.fetchall():
        total += amount
        con.execute('UPDATE records SET "Amount" = ? WHERE rowid = ?', (amount + 1, rowid))
    con.close()
    return total


n = int(sys.argv[1])
wall, cpu = time.perf_counter(), time.process_time()
total = run("work/PEER.DB")
cpu, wall = time.process_time() - cpu, time.perf_counter() - wall
print("%.6f %.6f %d" % (cpu, wall, total))
sys.exit(0 if total == sum(i % 100 for i in range(1, n + 1)) else 1)
