#!/usr/bin/env bash
# Makes a Wine prefix once, for the shader compile tool, the tests and the programs' runs:
#   bash scripts/make-wine-prefix.sh [--unmanaged] [--dxvk] DIR
# --unmanaged: Wine draws the windows' frames itself instead of leaving them to a window
# manager; with no window manager (a virtual display) managed windows take about 2 s to
# close.
# --dxvk: Direct3D 11 and DXGI are DXVK's (scripts/fetch-dxvk.sh) instead of Wine's own.
# A marker in DIR records the Wine version and the kind of prefix (with DXVK's version);
# with the same ones the prefix is reused at once. A lock beside DIR makes parallel builds, in one tree
# or in several, wait for the one that creates it instead of racing it.
set -euo pipefail

usage="usage: bash scripts/make-wine-prefix.sh [--unmanaged] [--dxvk] DIR"
frames=managed
dxvk=
prefix=
for argument in "$@"; do
  case "$argument" in
    -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
    --unmanaged) frames=unmanaged ;;
    --dxvk) dxvk=yes ;;
    -*) echo "make-wine-prefix.sh: unknown option '$argument'; $usage" >&2; exit 2 ;;
    *)
      [ -z "$prefix" ] || { echo "make-wine-prefix.sh: one DIR only ('$prefix' and '$argument'); $usage" >&2; exit 2; }
      prefix=$argument
      ;;
  esac
done
[ -n "$prefix" ] || { echo "make-wine-prefix.sh: no DIR; $usage" >&2; exit 2; }
case "$prefix" in
  /*) ;;
  *) echo "make-wine-prefix.sh: $prefix is not an absolute path (Wine needs one)" >&2; exit 2 ;;
esac
if ! version=$(wine --version 2>/dev/null); then
  echo "wine not found: install wine and wine32:i386 (bash scripts/install-deps.sh, as root)" >&2
  exit 1
fi
kind=$frames
if [ -n "$dxvk" ]; then
  if ! dxvk_dir=$(bash "$(dirname "${BASH_SOURCE[0]}")/fetch-dxvk.sh"); then
    echo "make-wine-prefix.sh: no DXVK for $prefix" >&2
    exit 1
  fi
  kind="$frames, DXVK $(cat "$dxvk_dir/version")"
fi
marker=$prefix/.cube-demos-ready
# The end-to-end scripts made unmanaged prefixes the same way before the builds shared
# theirs, and marked them with the Wine version alone: either marker will do.
e2e_marker=$prefix/.e2e-ready

mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ -f "$marker" ] && [ "$(cat "$marker")" = "$version $kind" ]; then
  exit 0
fi
if [ "$kind" = unmanaged ] && [ -f "$e2e_marker" ] && [ "$(cat "$e2e_marker")" = "$version" ]; then
  echo "$version $kind" >"$marker"
  exit 0
fi

echo "Creating the Wine prefix $prefix ($version, $kind), once: about 15 s" >&2
rm -rf "$prefix"
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# No display: the prefix needs none, and a "configuration is being updated" box would
# only get in the way.
if ! output=$(env -u DISPLAY wineboot -i 2>&1); then
  echo "$output" | tail -n 20 >&2
  echo "make-wine-prefix.sh: wineboot -i failed for $prefix" >&2
  exit 1
fi
if [ "$frames" = unmanaged ] &&
  ! env -u DISPLAY wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1; then
  echo "make-wine-prefix.sh: cannot switch off managed windows in $prefix" >&2
  exit 1
fi
if [ -n "$dxvk" ]; then
  # DXVK's DLLs in place of Wine's own, loaded as native. Through XRandR, Wine reads a
  # virtual display's mode as 0 Hz, and DXVK's Present divides by the rate.
  system32=$prefix/drive_c/windows/system32
  cp "$dxvk_dir/d3d11.dll" "$dxvk_dir/dxgi.dll" "$system32/"
  for setting in 'DllOverrides|d3d11|native' 'DllOverrides|dxgi|native' 'X11 Driver|UseXRandR|N'; do
    IFS='|' read -r key name value <<<"$setting"
    if ! env -u DISPLAY wine reg add "HKCU\\Software\\Wine\\$key" /v "$name" /d "$value" /f >/dev/null 2>&1; then
      echo "make-wine-prefix.sh: cannot set $key\\$name = $value in $prefix" >&2
      exit 1
    fi
  done
fi
wineserver -w
echo "$version $kind" >"$marker"
[ "$kind" != unmanaged ] || echo "$version" >"$e2e_marker"
