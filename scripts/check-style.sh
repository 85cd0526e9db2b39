#!/usr/bin/env bash
# Checks the C++ sources as CI does: every file formatted as .clang-format
# says, and the program's own sources (not the tests) free of what the checks
# in .clang-tidy find. Runs after the linux preset is built (scripts/test.sh),
# whose generated files the sources include. clang does not know the compiler's code page 932
# execution character set, so its flag is left out of what clang-tidy reads.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.c')
clang-format --dry-run -Werror "${sources[@]}"

cmake --preset linux >/dev/null
mkdir -p build/tidy
sed 's/ -fexec-charset=CP932//g' build/linux/compile_commands.json >build/tidy/compile_commands.json
run-clang-tidy -p build/tidy -quiet -j "$(nproc)" "^$PWD/(app|base|report|ui)/" >build/tidy/output.txt 2>&1 ||
  { grep -E "(error|warning):" build/tidy/output.txt | sort -u; exit 1; }
echo "style: formatted, and clang-tidy finds nothing"
