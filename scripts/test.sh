#!/usr/bin/env bash
# Builds and runs every test of the Linux program: in the release build,
# under AddressSanitizer and UndefinedBehaviorSanitizer, and (without the
# dialog) under ThreadSanitizer. The packages come from
# scripts/install-deps.sh.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

for preset in linux linux-asan linux-tsan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
