#!/usr/bin/env bash
# Copies a ready Wine prefix in well under a second and a few MB of disk:
#   bash scripts/copy-wine-prefix.sh FROM TO
# FROM must be a prefix made by scripts/make-wine-prefix.sh (or a copy of one). TO is made
# anew; a TO that exists is removed first only when these scripts made it (it carries their
# marker): any other folder is refused (exit code 2) and left as it is.
# TO is hard links to FROM's files, except for the files a Wine session writes, which TO
# gets copies of. Measured with inode numbers on Wine 8.0 (`wine reg add`, Quorlen on DXVK,
# its exit and wineserver's): a session changes only system.reg, user.reg and userdef.reg.
# wineserver writes a registry file into a new file and renames it over the old one, unless
# the file has more than one link, which it then rewrites in place (seen: the first copy's
# registry write changed FROM's); with copies of their own the copy's registry files have
# one link, so FROM's stay as they are. Wine also updates a prefix whose .update-timestamp
# differs from its wine.inf's time, rewriting its DLLs and EXEs in place (seen: 790 files of
# FROM): TO's reads "disable", so Wine never updates it (make-wine-prefix.sh makes copies
# again instead). Every other file is only read (the end-to-end runs check it after each
# session), and a file that is to differ in TO (a DLL, a marker) must be removed there
# before it is written, never written over.
# Where FROM and TO lie on different file systems, TO is a full copy (about 590 MB).
set -euo pipefail

usage="usage: bash scripts/copy-wine-prefix.sh FROM TO"
directories=()
for argument in "$@"; do
  case "$argument" in
    -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
    -*) echo "copy-wine-prefix.sh: unknown option '$argument'; $usage" >&2; exit 2 ;;
    *) directories+=("$argument") ;;
  esac
done
# TO may be removed: it must be a folder of these scripts, never FROM or a relative guess.
if [ ${#directories[@]} -ne 2 ]; then
  echo "copy-wine-prefix.sh: two folders, FROM and TO; $usage" >&2
  exit 2
fi
from=${directories[0]}
to=${directories[1]}
for dir in "$from" "$to"; do
  case "$dir" in
    /?*) ;;
    *) echo "copy-wine-prefix.sh: $dir is not an absolute path (Wine needs one)" >&2; exit 2 ;;
  esac
done
if [ "$(readlink -m "$from")" = "$(readlink -m "$to")" ]; then
  echo "copy-wine-prefix.sh: FROM and TO are the same folder, $from" >&2
  exit 2
fi
case "$(readlink -m "$to")/" in
  "$(readlink -m "$from")"/*) echo "copy-wine-prefix.sh: TO, $to, lies inside FROM, $from" >&2; exit 2 ;;
esac
case "$(readlink -m "$from")/" in
  "$(readlink -m "$to")"/*) echo "copy-wine-prefix.sh: FROM, $from, lies inside TO, $to" >&2; exit 2 ;;
esac
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=scripts/prefix-markers.sh
source "$here/prefix-markers.sh"
if [ ! -d "$from" ]; then
  echo "copy-wine-prefix.sh: $from does not exist (or is no folder): there is no prefix to copy" \
    "(bash scripts/make-wine-prefix.sh --unmanaged $from makes one)" >&2
  exit 1
fi
# Only a prefix of these scripts is copied: a copy in hard links of another (a user's own)
# would share its files.
if [ ! -f "$from/system.reg" ] || ! carries_marker "$from"; then
  echo "copy-wine-prefix.sh: $from is not a Wine prefix made by scripts/make-wine-prefix.sh, and is not copied" \
    "(bash scripts/make-wine-prefix.sh --unmanaged DIR makes one in a folder of its own)" >&2
  exit 2
fi
refuse_foreign_folder copy-wine-prefix.sh "$to"

# Wine rewrites these (the registry); TO's own .update-timestamp is written below.
own_files=(system.reg user.reg userdef.reg)
# What make-wine-prefix.sh leaves in a prefix it made: TO gets its own, if any.
markers=("${PREFIX_MARKERS[@]}")
not_markers=()
for name in "${markers[@]}"; do
  not_markers+=(! -name "$name")
done

# copy_entries CP_OPTION: FROM's files but its markers into TO, which holds only its own.
copy_entries() {
  find "$from" -mindepth 1 -maxdepth 1 "${not_markers[@]}" -exec cp "$1" -t "$to" {} +
}

# make-wine-prefix.sh makes FROM under an exclusive lock beside it: the copy waits for it.
exec 8>>"$from.lock"
take_prefix_lock copy-wine-prefix.sh 8 -s "$from.lock" "$from"
# A copy that fails or is stopped is removed, and a lack of space named: what TO takes on disk, in MB,
# is its own registry files and folders (3 with Wine 8.0), or, as a full copy, FROM's size.
need=3
copied=
remove_unfinished_copy() {
  local status=$?
  trap '' HUP INT TERM
  [ "$status" -ne 0 ] && [ -z "$copied" ] || return 0
  if carries_marker "$to"; then
    remove_owned_folder "$to"
    echo "copy-wine-prefix.sh: removed the unfinished $to" >&2
  fi
  say_if_out_of_space copy-wine-prefix.sh "$to" "$need"
  exit "$status"
}
on_exit_or_signal remove_unfinished_copy
remove_owned_folder "$to"
make_owned_folder "$to"
if ! copy_entries -al 2>/dev/null; then
  echo "copy-wine-prefix.sh: cannot hard-link $from into $to (another file system?): a full copy instead" >&2
  need=$(du -sm "$from" | cut -f1)
  remove_owned_folder "$to"
  make_owned_folder "$to"
  copy_entries -a
  copied=yes
  exit 0
fi
for name in "${own_files[@]}"; do
  if [ -e "$from/$name" ]; then
    rm -f "$to/$name"
    cp -p "$from/$name" "$to/$name"
  fi
done
rm -f "$to/.update-timestamp"
echo disable >"$to/.update-timestamp"
copied=yes
