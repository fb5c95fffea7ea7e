#!/usr/bin/env bash
# Brings a Debian machine to the state the build needs: the host's compiler, the build
# tools and the native development packages. Safe to run again: when everything is
# present it only checks and returns.
set -euo pipefail

PKGS=(g++ gcc cmake ninja-build ccache pkg-config file
      clang lld llvm libclang-rt-14-dev fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra xvfb
      libsqlite3-dev sqlite3 libsodium-dev libgtest-dev libgmock-dev libbenchmark-dev
      libfreetype-dev libfontconfig-dev libpng-dev zlib1g-dev libx11-dev
      libcairo2-dev libtiff-dev libgif-dev libjpeg-dev
      libcups2-dev poppler-utils  # PDFs of the print path, read back by its tests
      cups-daemon cups-ipp-utils  # the printing tests start a private scheduler
      ghostscript t1utils  # the print server's PostScript rendered, and its Type 1 fonts decoded, by its tests
      libhunspell-dev hunspell-en-us  # spelling in the table view and the text objects
      xdotool  # tests that drive two desktop processes under Xvfb
      xclip  # another program of the display copies text that the form walks paste
      libxml2-utils  # the XML of published reports is read back with xmllint
      libxml2-dev  # the benchmark of published forms writes the same XML with its text writer
      libgmime-3.0-dev  # outgoing mail written as MIME messages
      libsane-dev sane-utils  # scanners, and the test backend the scanner tests use
      xdg-utils desktop-file-utils  # the document types' registration and its tests
      lua5.4 python3 python3-pil jwm pandoc
      python3-dbfread  # the dBASE tests read the engine's files with another reader
      libgsf-1-dev  # compound (structured-storage) files: OLE object storage and the spreadsheet transfers
      gnumeric python3-xlrd  # the workbook fixtures are made and read back by another program; ssconvert is the benchmark's peer
      libpocketsphinx-dev libpocketsphinx3 libsphinxbase-dev pocketsphinx-en-us  # the recogniser of the voice commands
      libsndfile1-dev libsamplerate0-dev  # utterances read from sound files and brought to the recogniser's rate
      espeak-ng  # the voice-command tests speak the commands into audio files
      libreoffice-writer-nogui  # reports published as Word 97 documents are converted from their RTF by its soffice
      libpq-dev postgresql postgresql-client)  # the server driver; its tests start a private server

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything present"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then exec sudo -E bash "$0" "$@"; fi
  echo "install-deps: must run as root (or with sudo available) to install: ${missing[*]}" >&2
  exit 1
fi
echo "install-deps: installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "install-deps: done"
