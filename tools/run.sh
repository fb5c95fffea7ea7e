#!/usr/bin/env bash
# Installs what is missing, builds the system and runs it on its embedded default.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash tools/install-deps.sh
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DVR_SANITIZE=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

if [ -x build/bin/deskrun ]; then
  exec build/bin/deskrun "$@"
fi
echo "The desktop program (deskrun) is not built yet: nothing is started."
echo "Built so far, in build/bin:"
(cd build/bin && ls -1 *.so *.DLL 2>/dev/null | sed 's/^/  /')
