# shellcheck shell=bash
# Sourced by make-wine-prefix.sh and copy-wine-prefix.sh: how they know a prefix they made,
# the only kind of folder they delete or write over. A user's own prefix (~/.wine, or any
# other folder) carries none of these markers and is refused, never touched.
#
#   carries_marker DIR               DIR is a folder with one of their markers in it
#   refuse_foreign_folder NAME DIR   exits 2 with a message when DIR exists but is not theirs
#   make_owned_folder DIR            makes DIR (absent) with the owner marker in it
#   remove_owned_folder DIR          deletes DIR (checked to be theirs before)
#   take_prefix_lock NAME FD OPTION LOCK DIR
#                                    flock OPTION (-x or -s) on FD, open on LOCK, which guards
#                                    DIR; when another process holds it, first says which
#   on_exit_or_signal FUNCTION       FUNCTION runs as the script ends, on HUP, INT or TERM too
#   say_if_out_of_space NAME DIR NEED_MB
#                                    after a failed step: says that space ran out when the
#                                    file system that is to hold DIR has less than NEED_MB free
# Both act in one rename, so that a script that looks at DIR meanwhile (another build's,
# before it takes the lock) never finds it half made or half deleted, without its marker.
# Run rather than sourced, it does nothing but say so.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  echo "scripts/prefix-markers.sh: sourced by make-wine-prefix.sh and copy-wine-prefix.sh, not run: it has nothing to do on its own" >&2
  exit 2
fi

# Written into a prefix before anything else, so that one left half made is known as theirs.
PREFIX_OWNER_MARKER=.cube-demos-prefix
# Prefixes made before the owner marker carry only their ready markers.
PREFIX_MARKERS=("$PREFIX_OWNER_MARKER" .cube-demos-ready .e2e-ready)

carries_marker() {
  local marker
  [ -d "$1" ] || return 1
  for marker in "${PREFIX_MARKERS[@]}"; do
    [ -f "$1/$marker" ] && return 0
  done
  return 1
}

refuse_foreign_folder() {
  local name=$1 dir=$2
  if { [ ! -e "$dir" ] && [ ! -L "$dir" ]; } || carries_marker "$dir"; then
    return 0
  fi
  echo "$name: $dir exists and is not a Wine prefix made by these scripts (no $PREFIX_OWNER_MARKER in it): it is left as it is; choose another folder, or remove it yourself" >&2
  exit 2
}

make_owned_folder() {
  local new
  mkdir -p "$(dirname "$1")"
  new=$(mktemp -d "$1.new.XXXXXX")
  chmod "$(umask -S)" "$new"
  echo "made by scripts/make-wine-prefix.sh or copy-wine-prefix.sh at $(date -u '+%Y-%m-%d %H:%M:%S.%N') (process $$)" \
    >"$new/$PREFIX_OWNER_MARKER"
  mv -T "$new" "$1"
}

remove_owned_folder() {
  local aside
  [ -e "$1" ] || [ -L "$1" ] || return 0
  aside=$(mktemp -d "$1.removed.XXXXXX")
  mv -T "$1" "$aside/prefix"
  rm -rf "$aside"
}

# lock_holders FD LOCK: the other processes that have LOCK open (this shell has it as FD),
# as "process PID (command line)" words: the one holding the lock among them, with its
# children, which inherit it (wineboot, wineserver). /proc/locks would name the flock
# command that took the lock, which has ended since.
lock_holders() {
  local fd=$1 lock pids pid self=$BASHPID names=()
  lock=$(readlink -f "$2")
  # shellcheck disable=SC2016  # find's pattern, not an expansion
  pids=$(exec {fd}>&-; find /proc/[0-9]*/fd -lname "$lock" -printf '%h\n' 2>/dev/null | cut -d/ -f3 | sort -un)
  for pid in $pids; do
    # This shell, and the subshell this may run in, hold it too.
    if [ "$pid" = $$ ] || [ "$pid" = "$self" ]; then continue; fi
    names+=("process $pid ($({ tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null | cut -c1-80 | sed 's/ *$//'))")
  done
  # The first three (no pipe that closes early: under pipefail its writer's SIGPIPE is a failure).
  [ ${#names[@]} -le 3 ] || names=("${names[@]:0:3}" "...")
  local joined
  printf -v joined '%s, ' "${names[@]}"
  echo "${joined%, }"
}

take_prefix_lock() {
  local name=$1 fd=$2 option=$3 lock=$4 dir=$5 holders
  flock -n "$option" "$fd" && return 0
  holders=$(lock_holders "$fd" "$lock") || holders=
  echo "$name: waiting for the lock $lock, which another command holds while it makes or copies" \
    "the Wine prefix $dir${holders:+ (open in $holders)}; if that command hangs, ending it lets this one go on..." >&2
  flock "$option" "$fd"
}

say_if_out_of_space() {
  local name=$1 dir=$2 need=$3 existing free
  existing=$(dirname "$dir")
  until [ -d "$existing" ]; do existing=$(dirname "$existing"); done
  free=$(df -Pm "$existing" 2>/dev/null | awk 'NR == 2 { print $4 }')
  [ -n "$free" ] && [ "$free" -lt "$need" ] || return 0
  echo "$name: space ran out: $dir needs about $need MB, and its file system ($(df -P "$existing" | awk 'NR == 2 { print $6 }'))" \
    "has $free MB free; free some space, or point XDG_CACHE_HOME at a larger disk, and run this again" >&2
}

# on_exit_or_signal FUNCTION: FUNCTION runs as the script ends, and on HUP, INT or TERM,
# which then end it with 128 + the signal's number. Bash runs the EXIT trap on a signal only
# when the signal is trapped, and only once the command in the foreground has ended (a
# long one is best waited for in the background, where the trap runs at once). FUNCTION
# reads the exit status first, then ignores these signals, so that a second one (Ctrl+C
# twice; the run command signals its step's group and the step) does not cut it short.
on_exit_or_signal() {
  # shellcheck disable=SC2064  # the function's name, given now
  trap "$1" EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
}
