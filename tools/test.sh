#!/usr/bin/env bash
# Installs what is missing, builds the test build (clang, AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer, in build-clang) and runs every test and the fuzz
# targets' regression pass.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

# Each step's time is printed as it ends ("<step>: N s"), and all of them again at the end, the
# steps that ran before a failure too.
steps=()
whole_start=$(date +%s)
step_start=$whole_start
step_done() {
  local line="$1: $(( $(date +%s) - step_start )) s"
  echo "$line"
  steps+=("$line")
  step_start=$(date +%s)
}
fuzz_times=$(mktemp)
summary() {
  local rc=$?
  # The fuzz script prints its build's and its pass's times itself, and adds them to this file.
  local line
  while IFS= read -r line; do steps+=("$line"); done <"$fuzz_times"
  rm -f "$fuzz_times"
  local whole="whole: $(( $(date +%s) - whole_start )) s"
  echo "$whole"
  steps+=("$whole")
  echo "step times:"
  printf '  %s\n' "${steps[@]}"
  exit "$rc"
}
trap summary EXIT

bash tools/install-deps.sh
# Comments, tests, documents and file names speak of the system, not of the text it was built
# from.
python3 tools/word-check.py
# The desktop's private messages are named from the protocol header, never numbered elsewhere.
python3 tools/protocol-check.py
# Little-endian numbers in bytes have one codec (vrplat/lebytes.h).
python3 tools/codec-check.py
# The named number families (transfer file types, the run time's message class, property
# keys, queue-code records) are written by name.
python3 tools/number-check.py
# The tests make their child processes through testsupport/child.h.
python3 tools/child-check.py
# No hand-written file grows past 1 500 lines, no function past 200 (the longer ones listed in
# tools/size-limits.txt only shrink).
python3 tools/size-check.py
# The list of ways up (docs/overview.md, "Layers") names each table a higher library registers.
python3 tools/hook-check.py
step_done checks

# ccache keys on paths relative to the work tree, so a fresh clone elsewhere reuses it.
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
jobs=$(nproc)

# The benchmark programs are built with the tests (not run), so a change that breaks one fails
# here; they share the test build's libraries. Their figures come from a Release build of
# their own. The test build is clang's (about half gcc's compile time for the same sanitizers),
# in a folder of its own.
source tools/testbuild.sh
test_build=build-clang
configure_clang_build "$test_build" -DVR_SANITIZE=ON -DVR_TESTS=ON -DVR_BENCH=ON -DVR_FUZZ=OFF \
  -DCMAKE_BUILD_TYPE=Debug
cmake --build "$test_build" -j "$jobs"
step_done "test build"
# Include boundaries and floors: no private header of another library, no link up a floor.
python3 tools/include-boundaries.py -q "$test_build"
step_done "boundary check"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# One test more than the processors: the desktop walks spend part of their time waiting for
# the display server and the program's idle answer, and the extra test takes up that time (on
# two cores the tests took 534 s at -j 3 against 618 s at -j 2).
test_jobs=$(( jobs + 1 ))
if ! ctest --test-dir "$test_build" --output-on-failure -j "$test_jobs"; then
  # The leak checker at times faults itself while it holds a process's threads still ("Tracer
  # caught signal"), after every test of the program has passed: that says nothing of the
  # program, which is run once more. Any other failure stands.
  again=$(python3 - "$test_build/Testing/Temporary" <<'PY'
import re, sys
folder = sys.argv[1]
failed = [l.split(":", 1)[1].strip() for l in open(folder + "/LastTestsFailed.log") if ":" in l]
log = open(folder + "/LastTest.log", errors="replace").read()
for name in failed:
    m = re.search(r"Testing: " + re.escape(name) + r"\n(.*?)\n\"" + re.escape(name) + r"\" end time", log, re.S)
    out = m.group(1) if m else ""
    if "LeakSanitizer has encountered a fatal error" not in out or "[  FAILED  ]" in out:
        sys.exit(1)
print("|".join("^" + re.escape(n) + "$" for n in failed))
PY
) || exit 1
  echo "the leak checker faulted; running again: $again"
  ctest --test-dir "$test_build" --output-on-failure -R "$again"
fi
step_done tests
# The fuzz targets: a regression pass over every corpus.
FUZZ_TIMES="$fuzz_times" bash tools/fuzz.sh
