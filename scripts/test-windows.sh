#!/usr/bin/env bash
# Installs what is missing, builds the 32-bit and the 64-bit Windows programs
# with mingw-w64 and runs every test of both under Wine: the 32-bit one is the
# program a release ships. Safe to run again.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# The dialog tests draw Japanese with the IPA Gothic fonts, and window frames
# with the fonts that Wine brings. The 32-bit program runs under Wine's 32-bit
# half, Debian's wine32 of the i386 architecture.
sudo=""
[[ $(id -u) == 0 ]] || sudo=sudo
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
  $sudo apt-get update -qq
fi
packages=(cmake ninja-build googletest g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
          wine wine64 wine32:i386 locales xvfb xdotool fonts-ipafont-gothic
          fonts-wine)
bash scripts/install-packages.sh "${packages[@]}"
# Wine takes its ANSI code page, 932, from a Japanese locale.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  $sudo sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
  $sudo locale-gen >/dev/null
fi

for preset in windows-x86 windows-x64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done
ctest --preset windows-x86
ctest --preset windows-x64
