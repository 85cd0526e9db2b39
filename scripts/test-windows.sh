#!/usr/bin/env bash
# Builds the 32-bit and the 64-bit Windows programs with mingw-w64 and runs
# every test of both under Wine: the 32-bit one is the program a release
# ships. The packages come from scripts/install-deps.sh --windows.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

for preset in windows-x86 windows-x64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done
ctest --preset windows-x86
ctest --preset windows-x64
