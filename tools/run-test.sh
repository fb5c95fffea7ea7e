#!/usr/bin/env bash
# tools/run.sh without a display: it must answer 1 with its message before it installs or builds
# anything. The commands it would build with are replaced by ones that leave a mark.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
for tool in cmake ninja apt-get sudo dpkg; do
  printf '#!/bin/sh\necho %s >> "%s/called"\n' "$tool" "$fake" > "$fake/$tool"
  chmod +x "$fake/$tool"
done
out=$(env -u DISPLAY PATH="$fake:$PATH" bash "$here/tools/run.sh" 2>&1)
rc=$?
[ "$rc" -eq 1 ] || { echo "run.sh answered $rc, not 1"; exit 1; }
case "$out" in
  "No X display: DISPLAY is not set"*) ;;
  *) echo "run.sh did not start with its message: $out"; exit 1 ;;
esac
if [ -e "$fake/called" ]; then
  echo "run.sh ran before it checked the display: $(tr '\n' ' ' < "$fake/called")"
  exit 1
fi
echo "run.sh without a display: answered at once"
