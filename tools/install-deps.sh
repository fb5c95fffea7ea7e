#!/usr/bin/env bash
# Brings a Debian machine to the state the build needs: the i386 architecture, the
# multilib compiler, the build tools and the 32-bit development packages.
# Safe to run again: when everything is present it only checks and returns.
set -euo pipefail

need_root() {
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then exec sudo -E bash "$0" "$@"; fi
    echo "install-deps: must run as root (or with sudo available)" >&2
    exit 1
  fi
}

# Native tools and the 32-bit development packages.
HOST_PKGS=(g++-multilib gcc-multilib cmake ninja-build ccache pkg-config file
           clang lld llvm libclang-rt-14-dev fonts-liberation2 fonts-dejavu-core)
I386_PKGS=(libsqlite3-dev:i386 libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386
           libfreetype-dev:i386 libfontconfig-dev:i386 libpng-dev:i386 zlib1g-dev:i386
           libstdc++-12-dev:i386 libgcc-12-dev:i386)

missing=()
if ! dpkg --print-foreign-architectures | grep -qx i386; then missing+=(arch); fi
for p in "${HOST_PKGS[@]}" "${I386_PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything present"
  exit 0
fi

need_root "$@"
echo "install-deps: installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${HOST_PKGS[@]}" "${I386_PKGS[@]}" >/dev/null
echo "install-deps: done"
