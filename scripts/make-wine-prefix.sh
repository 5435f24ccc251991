#!/usr/bin/env bash
# Makes the Wine prefix DIR once, for the shader compile tool and for running the programs:
#   bash scripts/make-wine-prefix.sh DIR
# A marker in DIR records the Wine version it was made with; with the same version the
# prefix is reused at once. A lock beside DIR makes parallel builds, in one tree or in
# several, wait for the one that creates it instead of racing it.
set -euo pipefail

prefix=${1:?usage: bash scripts/make-wine-prefix.sh DIR}
case "$prefix" in
  /*) ;;
  *) echo "make-wine-prefix.sh: $prefix is not an absolute path (Wine needs one)" >&2; exit 2 ;;
esac
if ! version=$(wine --version 2>/dev/null); then
  echo "wine not found: install wine and wine32:i386 (bash scripts/install-deps.sh, as root)" >&2
  exit 1
fi
marker=$prefix/.cube-demos-ready

mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ -f "$marker" ] && [ "$(cat "$marker")" = "$version" ]; then
  exit 0
fi

echo "Creating the Wine prefix $prefix ($version), once: about 15 s" >&2
rm -rf "$prefix"
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# No display: the prefix needs none, and a visible "configuration is being updated"
# box would only get in the way.
if ! output=$(env -u DISPLAY wineboot -i 2>&1); then
  echo "$output" | tail -n 20 >&2
  echo "make-wine-prefix.sh: wineboot -i failed for $prefix" >&2
  exit 1
fi
wineserver -w
echo "$version" >"$marker"
