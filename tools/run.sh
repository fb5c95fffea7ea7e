#!/usr/bin/env bash
# Builds the system (the program and its libraries, no tests) and runs it on its embedded default.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

# The desktop's windows show through the X11 presenter, which needs an X display: say so before
# anything is installed or built.
if [ -z "${DISPLAY:-}" ]; then
  echo "No X display: DISPLAY is not set, so the desktop cannot show its windows; nothing is built or started."
  echo "Run it on an X display, or start a virtual one first, for example:"
  echo "  Xvfb :99 -screen 0 1280x1024x24 &  DISPLAY=:99 bash tools/run.sh"
  echo "The presenter is chosen with VANDREL_DISPLAY=x11 (this script sets it); the program's files"
  echo "live under \$VANDREL_HOME (default ~/.local/share/vandrel), provisioned at the first start."
  exit 1
fi

bash tools/install-deps.sh
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
# A build folder of its own (tools/test.sh builds into build/ with the sanitizers and the tests),
# so switching between the two rebuilds nothing.
cmake -S . -B build-run -G Ninja -DVR_SANITIZE=OFF -DVR_TESTS=OFF -DVR_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-run -j "$(nproc)"

if [ -x build-run/bin/deskrun ]; then
  export VANDREL_DISPLAY=x11
  unset VANDREL_HEADLESS
  exec build-run/bin/deskrun "$@"
fi
echo "The desktop program (deskrun) is not built yet: nothing is started."
echo "Built so far, in build-run/bin:"
(cd build-run/bin && ls -1 *.so *.DLL 2>/dev/null | sed 's/^/  /')
