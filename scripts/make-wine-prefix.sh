#!/usr/bin/env bash
# Makes a Wine prefix once, for the shader compile tool, the tests and the programs' runs:
#   bash scripts/make-wine-prefix.sh [--unmanaged] [--dxvk] [--full FULL] DIR
# --unmanaged: Wine draws the windows' frames itself instead of leaving them to a window
# manager; with no window manager (a virtual display) managed windows take about 2 s to
# close.
# --dxvk: Direct3D 11 and DXGI are DXVK's (scripts/fetch-dxvk.sh) instead of Wine's own.
# The unmanaged kind without DXVK is a full prefix (wineboot, about 590 MB). Every other
# kind is a copy of the full prefix FULL (default: wineprefix beside DIR), made first if
# need be, in hard links but for the files that differ or that Wine writes
# (scripts/copy-wine-prefix.sh): a few MB.
# A marker in DIR records the Wine version and the kind of prefix (with DXVK's version, and
# for a copy which full prefix it links to); with the same ones the prefix is reused at once,
# unless Wine would update it on its next start (a full prefix whose .update-timestamp is not
# its wine.inf's time, after a Wine upgrade for instance; a copy whose .update-timestamp is
# not "disable") or a file that its copies share has been written since it was made: such a
# prefix is made again, and a copy of it with it, since Wine updates a prefix by rewriting its
# DLLs and EXEs in place, which are the full prefix's own in every copy.
# DIR (and FULL) is deleted and made again only when these scripts made it (it carries their
# marker): an existing folder without one, a user's own prefix, is refused (exit code 2) and
# left as it is. A lock beside DIR makes parallel builds, in one tree or in several, wait for
# the one that creates it instead of racing it.
set -euo pipefail

usage="usage: bash scripts/make-wine-prefix.sh [--unmanaged] [--dxvk] [--full FULL] DIR"
here=$(dirname "${BASH_SOURCE[0]}")
frames=managed
dxvk=
full=
prefix=
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
    --unmanaged) frames=unmanaged ;;
    --dxvk) dxvk=yes ;;
    --full)
      [ $# -gt 1 ] || { echo "make-wine-prefix.sh: --full needs a directory; $usage" >&2; exit 2; }
      full=$2
      shift
      ;;
    -*) echo "make-wine-prefix.sh: unknown option '$1'; $usage" >&2; exit 2 ;;
    *)
      [ -z "$prefix" ] || { echo "make-wine-prefix.sh: one DIR only ('$prefix' and '$1'); $usage" >&2; exit 2; }
      prefix=$1
      ;;
  esac
  shift
done
[ -n "$prefix" ] || { echo "make-wine-prefix.sh: no DIR; $usage" >&2; exit 2; }
full=${full:-$(dirname "$prefix")/wineprefix}
for dir in "$prefix" "$full"; do
  case "$dir" in
    /*) ;;
    *) echo "make-wine-prefix.sh: $dir is not an absolute path (Wine needs one): give it as $(readlink -m -- "$dir")" >&2; exit 2 ;;
  esac
done
# shellcheck source=scripts/prefix-markers.sh
source "$here/prefix-markers.sh"
refuse_foreign_folder make-wine-prefix.sh "$prefix"
linked=
if [ "$frames" != unmanaged ] || [ -n "$dxvk" ]; then
  refuse_foreign_folder make-wine-prefix.sh "$full"
  linked=yes
  if [ "$(readlink -m "$prefix")" = "$(readlink -m "$full")" ]; then
    echo "make-wine-prefix.sh: $prefix is the full prefix's place, and holds only the unmanaged kind without DXVK:" \
      "make it with --unmanaged alone, or give this kind a DIR of its own (such as $(dirname "$prefix")/wineprefix-run)" >&2
    exit 2
  fi
fi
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

# Wine updates a prefix whose .update-timestamp differs from the time of the wine.inf it
# starts with (or does not read "disable"); that file lies in Wine's data folder.
wine_inf=
for candidate in "$(dirname "$(readlink -f "$(command -v wine)")")/../share/wine/wine.inf" /usr/share/wine/wine.inf; do
  if [ -f "$candidate" ]; then
    wine_inf=$candidate
    break
  fi
done

# stale_reason: why the prefix, marked ready, must be made again (nothing when it need not).
stale_reason() {
  local stamp written since=$marker
  [ -f "$since" ] || since=$e2e_marker
  # Wine writes it as a line ending in CR LF.
  stamp=$(tr -d '\r' <"$prefix/.update-timestamp" 2>/dev/null || true)
  if [ -n "$linked" ]; then
    if [ "$stamp" != disable ]; then
      echo "Wine would update it in place (its .update-timestamp reads '$stamp', not 'disable')"
      return 0
    fi
  elif [ -n "$wine_inf" ] && [ "$stamp" != "$(stat -c %Y "$wine_inf")" ]; then
    echo "Wine would update it (its .update-timestamp reads '$stamp', $wine_inf's time is $(stat -c %Y "$wine_inf"))"
    return 0
  fi
  # A file it shares (more than one link) written after the marker: in a full prefix, by
  # Wine updating a copy in place, for instance; in a copy, by Wine writing into one of the
  # full prefix's files, or into a registry file that has gained a second link.
  written=$(find "$prefix" -type f -links +1 -newer "$since" -printf . | wc -c)
  [ "$written" -eq 0 ] || echo "$written of the files it shares in hard links were written after it was made"
}

# A prefix of the former kind, a full one, is made again as a linked copy.
[ -z "$linked" ] || kind="$kind, linked to the full prefix"
# What the marker says: with a copy, which full prefix it links to (its owner marker is
# written anew whenever it is made).
ready="$version $kind"
if [ -n "$linked" ]; then
  # The full prefix first, made again too if need be.
  bash "$here/make-wine-prefix.sh" --unmanaged "$full"
  ready="$ready; full prefix $(cat "$full/$PREFIX_OWNER_MARKER")"
fi

mkdir -p "$(dirname "$prefix")"
exec 9>>"$prefix.lock"
take_prefix_lock make-wine-prefix.sh 9 -x "$prefix.lock" "$prefix"
# A prefix made before the owner marker gets one: its copies name it.
mark_owned() {
  [ -f "$prefix/$PREFIX_OWNER_MARKER" ] ||
    echo "made by an earlier scripts/make-wine-prefix.sh, marked at $(date -u '+%Y-%m-%d %H:%M:%S.%N')" \
      >"$prefix/$PREFIX_OWNER_MARKER"
}
if [ -f "$marker" ] && [ "$(cat "$marker")" = "$ready" ]; then
  reason=$(stale_reason)
  [ -n "$reason" ] || { mark_owned; exit 0; }
  echo "make-wine-prefix.sh: $prefix: $reason: making it again" >&2
elif [ "$kind" = unmanaged ] && [ -f "$e2e_marker" ] && [ "$(cat "$e2e_marker")" = "$version" ] &&
  [ -z "$(stale_reason)" ]; then
  echo "$ready" >"$marker"
  mark_owned
  exit 0
fi
# Checked again under the lock: only a prefix these scripts made is deleted.
refuse_foreign_folder make-wine-prefix.sh "$prefix"

# What a prefix takes on disk, in MB: a full one 589 (du, Wine 8.0), a linked copy its own
# registry files and folders, 3.
need=590
[ -z "$linked" ] || need=3
# A step that fails, or a signal (Ctrl+C, or the run command ending its build), leaves
# nothing half made: Wine's processes in the prefix are ended (they would go on writing, and
# they hold the lock open: one left by a wineboot cut short can wait for ever, and every
# later command of this prefix with it), the prefix is removed, and a lack of space is named.
made=
wineboot_log=
remove_unfinished_prefix() {
  local status=$?
  trap '' HUP INT TERM
  [ -z "$wineboot_log" ] || rm -f "$wineboot_log"
  [ "$status" -ne 0 ] && [ -z "$made" ] || return 0
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
  if carries_marker "$prefix"; then
    remove_owned_folder "$prefix"
    echo "make-wine-prefix.sh: removed the unfinished $prefix" >&2
  fi
  say_if_out_of_space make-wine-prefix.sh "$prefix" "$need"
  exit "$status"
}
on_exit_or_signal remove_unfinished_prefix

# No Mono or Gecko to install, and no menu entries or file types written into ~/.config and
# ~/.local by Wine's menu builder, which wineboot would start.
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
if [ -n "$linked" ]; then
  echo "Making the Wine prefix $prefix ($version, $kind $full), once: a few seconds" >&2
  bash "$here/copy-wine-prefix.sh" "$full" "$prefix"
  if [ "$frames" = managed ] &&
    ! env -u DISPLAY wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d Y /f >/dev/null 2>&1; then
    echo "make-wine-prefix.sh: cannot switch on managed windows in $prefix" >&2
    exit 1
  fi
else
  echo "Creating the Wine prefix $prefix ($version, $kind), once: about 15 s" >&2
  remove_owned_folder "$prefix"
  make_owned_folder "$prefix"
  # No display: the prefix needs none, and a "configuration is being updated" box would
  # only get in the way. Its output into a file, and wineboot waited for in the background:
  # a signal's trap runs at once then, where $(wineboot) would first wait for every Wine
  # process that inherited the pipe to end (seconds, or for ever).
  wineboot_log=$(mktemp "${TMPDIR:-/tmp}/cube-demos-wineboot.XXXXXX")
  env -u DISPLAY wineboot -i >"$wineboot_log" 2>&1 &
  if ! wait $!; then
    tail -n 20 "$wineboot_log" >&2
    echo "make-wine-prefix.sh: wineboot -i failed for $prefix" >&2
    exit 1
  fi
  if ! env -u DISPLAY wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1; then
    echo "make-wine-prefix.sh: cannot switch off managed windows in $prefix" >&2
    exit 1
  fi
fi
if [ -n "$dxvk" ]; then
  # DXVK's DLLs in place of Wine's own, loaded as native. Through XRandR, Wine reads a
  # virtual display's mode as 0 Hz, and DXVK's Present divides by the rate.
  # Wine's own are links to the full prefix's files: removed, not written over. DXVK's
  # are only read, so they may be links to the fetched ones.
  system32=$prefix/drive_c/windows/system32
  for dll in d3d11.dll dxgi.dll; do
    rm -f "$system32/$dll"
    cp -l "$dxvk_dir/$dll" "$system32/$dll" 2>/dev/null || cp "$dxvk_dir/$dll" "$system32/$dll"
  done
  for setting in 'DllOverrides|d3d11|native' 'DllOverrides|dxgi|native' 'X11 Driver|UseXRandR|N'; do
    IFS='|' read -r key name value <<<"$setting"
    if ! env -u DISPLAY wine reg add "HKCU\\Software\\Wine\\$key" /v "$name" /d "$value" /f >/dev/null 2>&1; then
      echo "make-wine-prefix.sh: cannot set $key\\$name = $value in $prefix" >&2
      exit 1
    fi
  done
fi
wineserver -w
echo "$ready" >"$marker"
[ "$kind" != unmanaged ] || echo "$version" >"$e2e_marker"
made=yes
