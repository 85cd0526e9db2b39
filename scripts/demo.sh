#!/usr/bin/env bash
# Installs what is missing, builds quorvel with its dialog module, lists the
# sample tree shipped in docs/sample-tree, printing the report converted to
# UTF-8, and checks on a virtual display that the program run without
# arguments opens its dialog.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/install-deps.sh
cmake --preset linux >/dev/null
# The program and the dialog module it loads when run without arguments.
cmake --build --preset linux --target quorvel quorvel_dialog_module
report=build/linux/sample-report.txt
build/linux/quorvel in docs/sample-tree/ out "$report" s t a
iconv -f CP932 -t UTF-8 "$report" | tr -d '\r'

# The dialog appears (found by its title), Esc closes it, and the program
# ends with status 0. Without a window manager the keyboard follows the
# pointer, so the pointer goes onto the dialog first.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  timeout 30 build/linux/quorvel &
  program=$!
  if timeout 20 xdotool search --sync --onlyvisible --name "^Quorvel\$" >/dev/null; then
    for w in $(xdotool search --onlyvisible --name "^Quorvel\$"); do
      xdotool mousemove --window "$w" 20 20 key Escape && break
    done
  fi
  wait "$program"
' && echo "The dialog opens: run build/linux/quorvel without arguments." >&2 \
  || { echo "The dialog did not open and close as it should." >&2; exit 1; }
