#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz and runs them.
#   tools/fuzz.sh                 regression pass: every target over its corpus, then a short fixed
#                                 number of mutated runs (seconds in all)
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
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVR_FUZZ=ON -DVR_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_all

targets=()
if [ "$mode" = long ] && [ $# -gt 0 ]; then
  targets=("$@")
else
  for f in build-fuzz/bin/fuzz_*; do targets+=("${f##*/fuzz_}"); done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The targets run in their own home, so that nothing they write reaches the user's.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export VANDREL_HOME="$home" VANDREL_HEADLESS=1
failed=0
for t in "${targets[@]}"; do
  corpus=fuzz/corpus/$t
  work=$home/corpus-$t
  mkdir -p "$work"
  cp -r "$corpus"/. "$work"/
  start=$(date +%s)
  if [ "$mode" = long ]; then
    mkdir -p "build-fuzz/findings/$t"
    args=(-max_total_time="$seconds" -artifact_prefix="build-fuzz/findings/$t/")
  else
    args=(-runs=4000 -seed=1 -artifact_prefix="$home/")
  fi
  if "build-fuzz/bin/fuzz_$t" "${args[@]}" -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
       "$work" >"$home/$t.log" 2>&1; then
    runs=$(grep -o 'Done [0-9]* runs' "$home/$t.log" | tail -1 || true)
    echo "fuzz_$t: clean ($runs, $(( $(date +%s) - start )) s)"
  else
    echo "fuzz_$t: FAILED"
    tail -60 "$home/$t.log"
    failed=1
  fi
done
exit $failed
