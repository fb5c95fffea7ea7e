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
  # The desktop's windows show through the X11 presenter, which needs an X display.
  if [ -z "${DISPLAY:-}" ]; then
    echo "No X display: DISPLAY is not set, so the desktop cannot show its windows; nothing is started."
    echo "Run it on an X display, or start a virtual one first, for example:"
    echo "  Xvfb :99 -screen 0 1280x1024x24 &  DISPLAY=:99 bash tools/run.sh"
    echo "The presenter is chosen with VANDREL_DISPLAY=x11 (this script sets it); the program's files"
    echo "live under \$VANDREL_HOME (default ~/.local/share/vandrel), provisioned at the first start."
    exit 1
  fi
  export VANDREL_DISPLAY=x11
  unset VANDREL_HEADLESS
  exec build/bin/deskrun "$@"
fi
echo "The desktop program (deskrun) is not built yet: nothing is started."
echo "Built so far, in build/bin:"
(cd build/bin && ls -1 *.so *.DLL 2>/dev/null | sed 's/^/  /')
