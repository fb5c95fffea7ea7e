#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz and runs them.
#   tools/fuzz.sh                 regression pass: every target over its corpus, then a short fixed
#                                 number of mutated runs, the targets side by side (FUZZ_JOBS at
#                                 once, one more than the processors but at most 4 by default)
#   tools/fuzz.sh long [SECONDS] [TARGET...]
#                                 each target for SECONDS (default 600) on a working copy of its
#                                 corpus; inputs that fail are kept in build-fuzz/findings/<target>
#                                 and belong in fuzz/corpus/<target> once the fault is fixed
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
mode=${1:-regress}
seconds=600
if [ "$mode" = long ]; then
  shift
  if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then seconds=$1; shift; fi
fi
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
# The machine may be shared (CI's is): the build takes the processors but at most 6 at once
# (FUZZ_BUILD_JOBS to choose), the runs at most 4 (FUZZ_JOBS).
cpus=$(nproc)
build_jobs=${FUZZ_BUILD_JOBS:-$(( cpus < 6 ? cpus : 6 ))}
source tools/testbuild.sh
# The build's and the pass's times are printed, and added to the file FUZZ_TIMES names if set
# (tools/test.sh's summary reads them there).
say_time() {
  echo "$1"
  if [ -n "${FUZZ_TIMES:-}" ]; then echo "$1" >>"$FUZZ_TIMES"; fi
}
build_start=$(date +%s)
fuzz_build=build-fuzz
configure_clang_build "$fuzz_build" -DVR_FUZZ=ON -DVR_TESTS=OFF -DCMAKE_BUILD_TYPE=Debug
cmake --build "$fuzz_build" -j "$build_jobs" --target fuzz_all
pass_start=$(date +%s)
say_time "fuzz build: $(( pass_start - build_start )) s"

targets=()
if [ "$mode" = long ] && [ $# -gt 0 ]; then
  targets=("$@")
else
  for f in "$fuzz_build"/bin/fuzz_*; do targets+=("${f##*/fuzz_}"); done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/cmake/lsan.supp}
export VANDREL_HEADLESS=1
# The targets run side by side, FUZZ_JOBS at once (one more than the processors but at most 4
# by default: the engine's targets wait on their files' syncs), each in a home of its own, so
# that nothing they write reaches the user's or another target's. The homes lie in memory where
# the machine has a memory file system: a sync there costs nothing.
work=$( { [ -d /dev/shm ] && [ -w /dev/shm ] && mktemp -d -p /dev/shm; } 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=${FUZZ_JOBS:-$(( cpus < 4 ? cpus + 1 : 4 ))}

# The input limit of a target: the form readers take a form of 60 000 nested boxes (some 7.7 MB),
# the compound-file readers directories of 65 536 entries (8 MB).
max_len() {
  case $1 in
    formdoc | text_object | compound_file) echo 8388608 ;;
    *) echo 65536 ;;
  esac
}

# Runs one target; its log goes to $work/<target>.log, and its line of the report to the
# terminal as it ends (so that the pass shows its progress; the lines come in the order the
# targets end) and to $work/<target>.result for the summary.
run_target() {
  local t=$1 corpus=fuzz/corpus/$1 dir=$work/$1
  mkdir -p "$dir/home" "$dir/corpus"
  cp -r "$corpus"/. "$dir/corpus"/
  local start args
  start=$(date +%s)
  if [ "$mode" = long ]; then
    mkdir -p "$fuzz_build/findings/$t"
    args=(-max_total_time="$seconds" -artifact_prefix="$fuzz_build/findings/$t/")
  else
    args=(-runs=4000 -seed=1 -artifact_prefix="$dir/")
  fi
  if VANDREL_HOME="$dir/home" "$fuzz_build/bin/fuzz_$t" "${args[@]}" -timeout=20 -rss_limit_mb=2048 \
       -max_len="$(max_len "$t")" "$dir/corpus" >"$work/$t.log" 2>&1; then
    local runs
    runs=$(grep -o 'Done [0-9]* runs' "$work/$t.log" | tail -1 || true)
    echo "fuzz_$t: clean ($runs, $(( $(date +%s) - start )) s)" >"$work/$t.result"
  else
    echo "fuzz_$t: FAILED ($(( $(date +%s) - start )) s)" >"$work/$t.result"
  fi
  # One short write of the whole line, so that the lines of targets ending together do not mix.
  local line
  line=$(<"$work/$t.result")
  printf '%s\n' "$line"
}

for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_target "$t" &
done
wait || true

# The summary in the targets' order, whatever order they ended in: each target that failed (or
# left no line) with the end of its log, then the count.
failed=()
for t in "${targets[@]}"; do
  if ! grep -q ': clean' "$work/$t.result" 2>/dev/null; then
    if [ -f "$work/$t.result" ]; then cat "$work/$t.result"; else echo "fuzz_$t: FAILED (no result)"; fi
    tail -60 "$work/$t.log" 2>/dev/null || true
    failed+=("fuzz_$t")
  fi
done
echo "fuzz targets: ${#targets[@]}, clean $(( ${#targets[@]} - ${#failed[@]} )), failed ${#failed[@]}"
say_time "fuzz pass: $(( $(date +%s) - pass_start )) s"
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}"
  exit 1
fi
