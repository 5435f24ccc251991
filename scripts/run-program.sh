#!/usr/bin/env bash
# Builds the Windows programs and starts one under Wine on your display:
#   bash scripts/run-program.sh Vestrel     (or Quorlen)
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-Vestrel}
case "$program" in
  Vestrel|Quorlen) ;;
  *) echo "usage: $0 Vestrel|Quorlen" >&2; exit 2 ;;
esac

if [ "$(id -u)" = 0 ]; then
  bash scripts/install-deps.sh
fi
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target "$program"

if [ -z "${DISPLAY:-}" ]; then
  echo "No DISPLAY: start an X session (or run 'Xvfb :1 & export DISPLAY=:1') first." >&2
  exit 1
fi
# Windows-1250 as the ANSI code page, so that the Polish letters of the caption show.
export LC_ALL=cs_CZ.UTF-8
export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=${WINEPREFIX:-$HOME/.cache/cube-demos/wineprefix-run}
exec wine "build/win32/$program.exe"
