#!/usr/bin/env python3
"""The prefix scripts touch only prefixes they made: make-wine-prefix.sh and
copy-wine-prefix.sh refuse (exit code 2, naming it) a folder that exists without their
marker, a user's own prefix or ~/.wine, and leave it unchanged byte for byte; the run
command says it ignores an exported WINEPREFIX. A copy over a prefix they made replaces it:
hard links but for the files Wine writes, its own markers, and an .update-timestamp that
keeps Wine from updating it. None of this needs Wine: the refusals come first.
At their edges: a prefix lock held by another process is named while the script waits for
it; a signal while wineboot makes a full prefix ends Wine's processes there (which hold the
lock) and removes the unfinished prefix; a step that runs out of space (a small tmpfs, as root; a full prefix needs Wine) leaves
nothing behind and says that space ran out and how much is needed. The run command without
a display points at the README's "Without a display"; install-deps.sh says in one line that
everything is there.

    python3 scripts/test_prefix_scripts.py
"""

import hashlib
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAKE = os.path.join(ROOT, "scripts/make-wine-prefix.sh")
COPY = os.path.join(ROOT, "scripts/copy-wine-prefix.sh")
RUN = os.path.join(ROOT, "scripts/run-program.sh")
INSTALL = os.path.join(ROOT, "scripts/install-deps.sh")


def wine_inf_time():
    """The time of the wine.inf Wine starts with, as make-wine-prefix.sh finds it; None without Wine."""
    wine = shutil.which("wine")
    if not wine:
        return None
    for candidate in (os.path.join(os.path.dirname(os.path.realpath(wine)), "../share/wine/wine.inf"),
                      "/usr/share/wine/wine.inf"):
        if os.path.isfile(candidate):
            return int(os.stat(candidate).st_mtime)
    return None


def text_of(path):
    with open(path) as f:
        return f.read()


def parent_of(pid):
    """The parent's PID of process pid, as text; None once it has ended."""
    try:
        with open(f"/proc/{pid}/status") as f:
            return next(line.split()[1] for line in f if line.startswith("PPid:"))
    except OSError:
        return None


def processes_in_prefix(prefix):
    """The PIDs of the processes whose WINEPREFIX is prefix."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if f"WINEPREFIX={prefix}".encode() in f.read().split(b"\0"):
                    found.append(pid)
        except OSError:
            pass
    return found


def state(folder):
    """Every entry under folder with its type, mode, time and contents."""
    found = {}
    for parent, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(parent, name)
            info = os.lstat(path)
            entry = (info.st_mode, info.st_mtime_ns)
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    entry += (hashlib.sha256(f.read()).hexdigest(),)
            found[os.path.relpath(path, folder)] = entry
    return found


class PrefixScripts(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="cube-demos-prefix-scripts.")
        self.addCleanup(shutil.rmtree, self.work)
        self.home = os.path.join(self.work, "home")
        # A user's own prefixes: one anywhere, and ~/.wine.
        self.user_prefixes = [os.path.join(self.work, "my-prefix"), os.path.join(self.home, ".wine")]
        for prefix in self.user_prefixes:
            os.makedirs(os.path.join(prefix, "drive_c/users/me"))
            with open(os.path.join(prefix, "drive_c/users/me/my-saved-game.txt"), "w") as f:
                f.write("level 7, 1234 points\n")
            with open(os.path.join(prefix, "user.reg"), "w") as f:
                f.write('WINE REGISTRY Version 2\n[Software\\\\Me] 1700000000\n"Saved"="yes"\n')
            with open(os.path.join(prefix, "system.reg"), "w") as f:
                f.write("WINE REGISTRY Version 2\n")
        self.before = {prefix: state(prefix) for prefix in self.user_prefixes}
        # A prefix of the scripts' own, as make-wine-prefix.sh leaves it (but for Wine's files).
        self.ours = os.path.join(self.work, "cache/wineprefix")
        os.makedirs(os.path.join(self.ours, "drive_c/windows/system32"))
        for name, text in {".cube-demos-prefix": "made by the test\n", ".cube-demos-ready": "wine-test unmanaged\n",
                           "system.reg": "system\n", "user.reg": "user\n", "userdef.reg": "userdef\n",
                           ".update-timestamp": "1676758571\r\n", "drive_c/windows/system32/d3d11.dll": "MZ\n"}.items():
            with open(os.path.join(self.ours, name), "w") as f:
                f.write(text)

    def run_script(self, script, *arguments, environment=None):
        env = {"PATH": os.environ["PATH"], "HOME": self.home, "LANG": "C.UTF-8", **(environment or {})}
        return subprocess.run(["bash", script, *arguments], env=env, capture_output=True, text=True, timeout=60,
                              stdin=subprocess.DEVNULL)

    def assert_unchanged(self):
        for prefix in self.user_prefixes:
            self.assertEqual(state(prefix), self.before[prefix], f"{prefix} changed")

    def test_a_folder_without_the_marker_is_refused_and_left_as_it_is(self):
        user, dot_wine = self.user_prefixes
        a_file = os.path.join(self.work, "a-file")
        with open(a_file, "w") as f:
            f.write("not a folder\n")
        cases = [
            (COPY, [self.ours, user], user),
            (COPY, [self.ours, dot_wine], dot_wine),
            (COPY, [self.ours, a_file], a_file),
            (MAKE, ["--unmanaged", user], user),
            (MAKE, ["--unmanaged", dot_wine], dot_wine),
            (MAKE, [dot_wine], dot_wine),
            (MAKE, ["--dxvk", "--full", user, os.path.join(self.work, "cache/new-copy")], user),
        ]
        for script, arguments, refused in cases:
            with self.subTest(script=os.path.basename(script), arguments=arguments):
                result = self.run_script(script, *arguments)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(refused, result.stderr)
                self.assertIn("left as it is", result.stderr)
                self.assert_unchanged()
                with open(a_file) as f:
                    self.assertEqual(f.read(), "not a folder\n")
                self.assertFalse(os.path.exists(os.path.join(self.work, "cache/new-copy")))

    def test_a_copy_from_a_prefix_not_theirs_is_refused(self):
        target = os.path.join(self.work, "cache/copy")
        result = self.run_script(COPY, self.user_prefixes[0], target)
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn(self.user_prefixes[0], result.stderr)
        self.assertFalse(os.path.exists(target))
        self.assert_unchanged()

    def test_a_copy_inside_its_source_or_around_it_is_refused(self):
        for source, target in ((self.ours, os.path.join(self.ours, "drive_c/copy")),
                               (self.ours, os.path.dirname(self.ours))):
            with self.subTest(target=target):
                result = self.run_script(COPY, source, target)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn("inside", result.stderr)
                self.assertTrue(os.path.isfile(os.path.join(self.ours, "system.reg")))

    def test_a_copy_replaces_a_copy_of_their_own(self):
        target = os.path.join(self.work, "cache/wineprefix-run")
        os.makedirs(target)
        for name in (".cube-demos-prefix", "left-from-before"):
            with open(os.path.join(target, name), "w") as f:
                f.write("old\n")
        result = self.run_script(COPY, self.ours, target)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertFalse(os.path.exists(os.path.join(target, "left-from-before")))
        dll = "drive_c/windows/system32/d3d11.dll"
        self.assertTrue(os.path.samefile(os.path.join(self.ours, dll), os.path.join(target, dll)), "not a hard link")
        for name in ("system.reg", "user.reg", "userdef.reg"):
            self.assertFalse(os.path.samefile(os.path.join(self.ours, name), os.path.join(target, name)),
                             f"{name} is shared with the source")
            with open(os.path.join(target, name)) as copied, open(os.path.join(self.ours, name)) as source:
                self.assertEqual(copied.read(), source.read())
        with open(os.path.join(target, ".update-timestamp")) as f:
            self.assertEqual(f.read(), "disable\n")
        with open(os.path.join(self.ours, ".update-timestamp")) as f:
            self.assertEqual(f.read(), "1676758571\n", "the source's own changed")
        # The source's ready marker is not the copy's; the copy has an owner marker of its own.
        self.assertFalse(os.path.exists(os.path.join(target, ".cube-demos-ready")))
        self.assertFalse(os.path.samefile(os.path.join(self.ours, ".cube-demos-prefix"),
                                          os.path.join(target, ".cube-demos-prefix")))

    def test_the_run_command_says_it_ignores_an_exported_wineprefix(self):
        # With no display it stops there, after saying so, having built nothing.
        for prefix in self.user_prefixes:
            with self.subTest(prefix=prefix):
                result = self.run_script(RUN, "Quorlen", environment={"WINEPREFIX": prefix})
                if result.returncode == 1 and "Not installed" in result.stderr:
                    self.skipTest("the run command's packages are not installed")
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(f"WINEPREFIX={prefix} is ignored", result.stderr)
                self.assertIn("DISPLAY is not set", result.stderr)
                self.assert_unchanged()

    def test_a_lock_held_by_another_process_is_named_while_the_script_waits(self):
        inf_time = wine_inf_time()
        if inf_time is None:
            self.skipTest("make-wine-prefix.sh needs Wine to read its version")
        version = subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()
        # A full prefix that the script finds ready, so that it ends as soon as it has the lock.
        ready = os.path.join(self.work, "cache/ready-prefix")
        shutil.copytree(self.ours, ready)
        with open(os.path.join(ready, ".cube-demos-ready"), "w") as f:
            f.write(f"{version} unmanaged\n")
        with open(os.path.join(ready, ".update-timestamp"), "w") as f:
            f.write(f"{inf_time}\r\n")
        cases = [(MAKE, ["--unmanaged", ready], ready), (COPY, [self.ours, os.path.join(self.work, "cache/copy")], self.ours)]
        for script, arguments, locked in cases:
            with self.subTest(script=os.path.basename(script)):
                # Held as the scripts hold it (bash's fd 9, taken by the flock command, which ends),
                # by a command that hangs, with children that inherit it (as wineboot's do): more
                # of them than are named.
                holder = subprocess.Popen(["bash", "-c", 'exec 9>>"$1" && flock 9 && for _ in 1 2 3 4; do sleep 60 & done '
                                           '&& echo locked && exec sleep 60', "-", locked + ".lock"],
                                          stdout=subprocess.PIPE, text=True, start_new_session=True)
                self.addCleanup(holder.stdout.close)
                self.addCleanup(lambda: holder.poll() is not None or os.killpg(holder.pid, 9))
                self.assertEqual(holder.stdout.readline(), "locked\n")
                family = {str(holder.pid)} | {pid for pid in filter(str.isdigit, os.listdir("/proc"))
                                               if parent_of(pid) == str(holder.pid)}
                with open(os.path.join(self.work, "stderr"), "w+") as stderr:
                    env = {"PATH": os.environ["PATH"], "HOME": self.home, "LANG": "C.UTF-8"}
                    waiting = subprocess.Popen(["bash", script, *arguments], env=env, stdin=subprocess.DEVNULL,
                                               stdout=subprocess.DEVNULL, stderr=stderr)
                    self.addCleanup(waiting.kill)
                    expected = f"waiting for the lock {locked}.lock, which another command holds"
                    deadline = time.monotonic() + 10
                    while expected not in text_of(stderr.name) and time.monotonic() < deadline:
                        time.sleep(0.05)
                    said = text_of(stderr.name)
                    self.assertIn(expected, said)
                    # The holder is named, and only it: not the waiting script, nor a subshell of it.
                    holders = said.partition("(open in ")[2].rpartition(")")[0]
                    named = [word.split()[1] for word in holders.split(", ") if word.startswith("process ")]
                    self.assertEqual(len(named), 3, said)
                    self.assertLessEqual(set(named), family, said)
                    self.assertTrue(holders.endswith(", ..."), said)
                    self.assertIsNone(waiting.poll(), f"it did not wait for the lock: {said}")
                    os.killpg(holder.pid, 9)
                    holder.wait()
                    self.assertEqual(waiting.wait(timeout=30), 0, text_of(stderr.name))

    def mount_small(self, name, size):
        """An empty tmpfs of size (mount's size=), removed after the test."""
        folder = os.path.join(self.work, name)
        os.makedirs(folder)
        subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", folder], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", folder])
        return folder

    def test_a_step_that_runs_out_of_space_removes_what_it_made_and_says_so(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a small file system needs root")
        # A copy onto another file system is a full one: FROM's size, here 4 MB, onto 2 MB.
        with open(os.path.join(self.ours, "drive_c/windows/system32/big.dll"), "wb") as f:
            f.write(os.urandom(4 << 20))
        small_copy = os.path.join(self.mount_small("small-copy", "2m"), "copy")
        cases = [(COPY, [self.ours, small_copy], small_copy, "needs about 5 MB")]
        if wine_inf_time() is not None:
            # A full prefix (wineboot) in a HOME on a 120 MB file system.
            home = self.mount_small("small-home", "120m")
            cases.append((MAKE, ["--unmanaged", os.path.join(home, ".cache/cube-demos/wineprefix")],
                          os.path.join(home, ".cache/cube-demos/wineprefix"), "needs about 590 MB"))
        for script, arguments, made, need in cases:
            with self.subTest(script=os.path.basename(script)):
                result = subprocess.run(["bash", script, *arguments], capture_output=True, text=True, timeout=120,
                                        stdin=subprocess.DEVNULL,
                                        env={"PATH": os.environ["PATH"], "HOME": self.home, "LANG": "C.UTF-8"})
                self.assertNotEqual(result.returncode, 0, result.stderr)
                self.assertIn("space ran out", result.stderr)
                self.assertIn(need, result.stderr)
                self.assertFalse(os.path.exists(made), f"{made} was left")
                usage = shutil.disk_usage(os.path.dirname(os.path.dirname(made)) if script == MAKE else os.path.dirname(made))
                self.assertLess(usage.used, 1 << 20, "the file system was left full")
                self.assertEqual(processes_in_prefix(made), [], "Wine still runs in it")

    def test_a_signal_while_wineboot_makes_the_prefix_ends_its_wine_and_removes_it(self):
        if wine_inf_time() is None:
            self.skipTest("a full prefix needs Wine")
        # As a terminal's Ctrl+C pressed twice, or the run command stopping its preparation:
        # the signal goes to the script's whole process group, wineboot's Wine with it, and
        # again while the script ends Wine there (which takes half a second).
        for number, name in ((signal.SIGTERM, "TERM"), (signal.SIGINT, "INT"), (signal.SIGHUP, "HUP")):
            with self.subTest(signal=name):
                prefix = os.path.join(self.work, f"cache-{name}/wineprefix")
                with open(os.path.join(self.work, f"stderr-{name}"), "w+") as stderr:
                    making = subprocess.Popen(["bash", MAKE, "--unmanaged", prefix], stdin=subprocess.DEVNULL,
                                              stdout=subprocess.DEVNULL, stderr=stderr, start_new_session=True,
                                              env={"PATH": os.environ["PATH"], "HOME": self.home, "LANG": "C.UTF-8"})
                    self.addCleanup(lambda: making.poll() is not None or os.killpg(making.pid, 9))
                    # What a failure leaves (Wine's processes keep their own sessions) goes too.
                    self.addCleanup(subprocess.run, ["wineserver", "-k"], stderr=subprocess.DEVNULL,
                                    env={**os.environ, "WINEPREFIX": prefix})
                    deadline = time.monotonic() + 30
                    while not processes_in_prefix(prefix) and making.poll() is None and time.monotonic() < deadline:
                        time.sleep(0.05)
                    self.assertTrue(processes_in_prefix(prefix), f"Wine never ran in {prefix}: {text_of(stderr.name)}")
                    os.killpg(making.pid, number)
                    time.sleep(0.2)
                    if making.poll() is None:
                        os.killpg(making.pid, number)
                    self.assertEqual(making.wait(timeout=30), 128 + number, text_of(stderr.name))
                    self.assertIn("removed the unfinished", text_of(stderr.name))
                self.assertEqual(processes_in_prefix(prefix), [], "Wine still runs in it")
                self.assertFalse(os.path.exists(prefix), f"{prefix} was left")
                # Nothing holds the lock: the next command of this prefix does not wait.
                free = subprocess.run(["flock", "-n", prefix + ".lock", "true"])
                self.assertEqual(free.returncode, 0, "the prefix's lock is still held")

    def test_without_a_display_the_run_command_points_at_the_readme(self):
        result = self.run_script(RUN, "Quorlen")
        if result.returncode == 1 and "Not installed" in result.stderr:
            self.skipTest("the run command's packages are not installed")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("DISPLAY is not set", result.stderr)
        self.assertIn('the README\'s "Without a display"', result.stderr)
        with open(os.path.join(ROOT, "README.md")) as f:
            self.assertIn("\n## Without a display\n", f.read())

    def test_install_deps_says_in_one_line_that_everything_is_there(self):
        # Not the full set as root: that would fetch DXVK into the test's HOME.
        for arguments in [["--check"], ["--run", "--check"]] + ([["--run"]] if os.geteuid() == 0 else []):
            with self.subTest(arguments=arguments):
                result = self.run_script(INSTALL, *arguments)
                if result.returncode == 1 and "Not installed" in result.stderr:
                    self.skipTest("some packages are not installed")
                self.assertEqual(result.returncode, 0, result.stderr)
                said = (result.stdout + result.stderr).splitlines()
                self.assertEqual(len(said), 1, said)
                self.assertIn("is installed", said[0])


if __name__ == "__main__":
    unittest.main()
