#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that
# are missing, and with --windows also what the Windows programs' build and
# tests under Wine need: the mingw-w64 compilers, Wine with its 32-bit half
# (the i386 architecture, added once) and the Japanese locale that gives Wine
# code page 932 (generated once). Safe to run again.
#   bash scripts/install-deps.sh [--windows]
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")

packages=(cmake ninja-build g++ libgtest-dev pkg-config qt6-base-dev qt6-translations-l10n
  fonts-ipafont-gothic xvfb xdotool x11-utils strace python3 chromium bindfs clang-format
  clang-tidy libssl-dev)
bash "$here/install-packages.sh" --with-recommends "${packages[@]}"
[[ ${1-} == --windows ]] || exit 0

sudo=""
[[ $(id -u) == 0 ]] || sudo=sudo
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
  $sudo apt-get update -qq
fi
# The dialog tests draw Japanese with the IPA Gothic fonts, and window frames
# with the fonts that Wine brings.
windows=(googletest g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine64 wine32:i386
  locales fonts-wine)
bash "$here/install-packages.sh" "${windows[@]}"
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  $sudo sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
  $sudo locale-gen >/dev/null
fi
