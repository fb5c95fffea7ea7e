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
           clang lld llvm libclang-rt-14-dev fonts-liberation2 fonts-dejavu-core qemu-user xvfb)
I386_PKGS=(libsqlite3-dev:i386 libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386
           libfreetype-dev:i386 libfontconfig-dev:i386 libpng-dev:i386 zlib1g-dev:i386
           libstdc++-12-dev:i386 libgcc-12-dev:i386 libx11-dev:i386)

missing=()
if ! dpkg --print-foreign-architectures | grep -qx i386; then missing+=(arch); fi
for p in "${HOST_PKGS[@]}" "${I386_PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# Some virtual machines run 64-bit programs only. There the 32-bit programs run through
# the user-mode emulator, registered with the kernel so that they start like any program.
enable_i386_programs() {
  local probe
  probe=$(mktemp /tmp/vr-i386-probe.XXXXXX)
  printf 'int main(void){return 0;}\n' | gcc -m32 -x c - -o "$probe" 2>/dev/null || { rm -f "$probe"; return 0; }
  if "$probe" 2>/dev/null; then rm -f "$probe"; return 0; fi
  need_root "$@"
  [ -e /proc/sys/fs/binfmt_misc/register ] || mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  if [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:F' \
      > /proc/sys/fs/binfmt_misc/register
  fi
  if ! "$probe"; then
    rm -f "$probe"
    echo "install-deps: this machine cannot run 32-bit x86 programs" >&2
    exit 1
  fi
  rm -f "$probe"
  echo "install-deps: 32-bit programs run through qemu-i386"
}

if [ ${#missing[@]} -eq 0 ]; then
  enable_i386_programs "$@"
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
enable_i386_programs "$@"
echo "install-deps: done"
