#!/usr/bin/env python3
"""Every command a user or contributor runs, shell script or Python program, answers --help
with its usage and exit code 0, and refuses an argument it does not know with a message and
exit code 2 before it does anything; a file meant to be sourced or imported says so when it
is run, and exits with 2: in a copy of the tree with no build folder and a fresh HOME,
nothing may be made, and nothing may take long.

    python3 scripts/test_command_lines.py
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

COMMANDS = [
    "scripts/run-program.sh",
    "scripts/run-tests.sh",
    "scripts/install-deps.sh",
    "scripts/make-wine-prefix.sh",
    "scripts/fetch-dxvk.sh",
    "scripts/copy-wine-prefix.sh",
    "scripts/make-release.sh",
    "scripts/static-analysis.sh",
    "e2e/run_e2e.sh",
    "e2e/run_command_test.sh",
    "e2e/check_executables.sh",
    "e2e/run_contract.sh",
    "e2e/manifest_rebuild_test.sh",
    "e2e/make_readme_pictures.sh",
    "e2e/make_walkthrough_pictures.sh",
    "e2e/soak.sh",
    "e2e/release_test.sh",
    "bench/run_benchmarks.sh",
    "bench/count_instructions.sh",
    "bench/product_timing.sh",
    "bench/wine_paint_rate.sh",
]

# Command lines each command must refuse (exit code 2) besides an unknown option.
REFUSED = [
    ("scripts/run-program.sh", ["Quorlen", "Vestrel"]),
    ("scripts/run-program.sh", ["Tetris"]),
    ("scripts/run-program.sh", ["--d3d=opengl", "Quorlen"]),
    ("scripts/run-program.sh", ["Quorlen", "--d3d"]),
    ("scripts/run-program.sh", []),
    ("scripts/run-tests.sh", ["no_such_step"]),
    ("scripts/run-tests.sh", ["99"]),
    ("scripts/install-deps.sh", ["everything"]),
    ("scripts/make-wine-prefix.sh", []),
    ("scripts/make-wine-prefix.sh", ["/tmp/a", "/tmp/b"]),
    ("scripts/fetch-dxvk.sh", ["now"]),
    ("scripts/copy-wine-prefix.sh", ["/tmp/a"]),
    ("scripts/copy-wine-prefix.sh", ["/tmp/a", "relative"]),
    ("scripts/copy-wine-prefix.sh", ["/tmp/a", "/tmp/a/"]),
    ("scripts/static-analysis.sh", ["skeleton/matrix.cpp"]),
    ("e2e/run_e2e.sh", ["build/win32", "build/win32-clang"]),
    ("e2e/run_command_test.sh", ["Quorlen"]),
    ("e2e/check_executables.sh", ["build/win32", "win32", "more"]),
    ("e2e/run_contract.sh", ["build/win32", "more"]),
    ("e2e/manifest_rebuild_test.sh", ["win32"]),
    ("e2e/soak.sh", ["--long", "build/win32", "build/win32-clang"]),
    ("scripts/make-release.sh", ["1.0.0"]),
    ("scripts/close_window.py", []),
    ("scripts/close_window.py", ["0x40000a", "window"]),
    ("scripts/release_zip.py", ["write", "dist/release.zip"]),
    ("scripts/release_zip.py", ["write", "--time", "yesterday", "dist/release.zip", "LICENSE"]),
    ("e2e/pe_rules.py", []),
    ("e2e/wine_refcounts.py", ["trace.log", "--fullscreen-first"]),
    ("e2e/vulkan_teardown.py", ["one.log", "two.log"]),
    ("e2e/picture.py", ["scene", "shot.xwd"]),
    ("e2e/memory_curve.py", ["judge", "curve.csv", "--warmup"]),
    ("e2e/motion_trace.py", ["frame", "trace.log"]),
    ("e2e/key_press.py", ["tap", "trace.log", "Up"]),
    ("e2e/key_press.py", ["hold", "trace.log", "Left", "14"]),
    ("docs/picture_markers.py", ["markers", "drawing.log"]),
    ("e2e/release_test.sh", ["dist"]),
]

# Shell files that are sourced by the commands, not run: they take no command line, and
# run, they say so.
SOURCED = {"scripts/stale-build-dirs.sh", "scripts/prefix-markers.sh", "scripts/usage.sh", "e2e/wine_env.sh", "e2e/window_tools.sh", "e2e/build_preset.sh"}

# The Python programs: the helpers the scripts call, the checks, and the tests (whose usage,
# unittest's, names the file alone).
PYTHON_COMMANDS = [
    "scripts/close_window.py",
    "scripts/release_zip.py",
    "scripts/test_command_lines.py",
    "scripts/test_prefix_scripts.py",
    "scripts/test_release_zip.py",
    "e2e/key_press.py",
    "e2e/memory_curve.py",
    "e2e/motion_trace.py",
    "e2e/pe_rules.py",
    "e2e/picture.py",
    "e2e/vulkan_teardown.py",
    "e2e/wine_refcounts.py",
    "e2e/test_key_press.py",
    "e2e/test_memory_curve.py",
    "e2e/test_motion_trace.py",
    "e2e/test_pe_rules.py",
    "e2e/test_picture.py",
    "e2e/test_picture_png.py",
    "e2e/test_vulkan_teardown.py",
    "e2e/test_wine_refcounts.py",
    "docs/check_excerpts.py",
    "docs/check_stage_pictures.py",
    "docs/picture_markers.py",
    "docs/map_picture.py",
    "docs/check_excerpts_test.py",
    "docs/check_stage_pictures_test.py",
    "tests/reference_renderer/stage_pictures.py",
    "tests/reference_renderer/stage_pictures_test.py",
]
# Python modules of the checks, imported, not run: run, they say so.
MODULES = {"docs/glossary.py"}
# Where the scripts and programs are.
FOLDERS = ("scripts", "e2e", "bench", "docs", "tests")

# A command must answer within this; the slowest honest refusal is a shell's start.
ANSWER_SECONDS = 20


class CommandLines(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="cube-demos-command-lines.")
        cls.tree = os.path.join(cls.work, "tree")
        # The tree's files as they are now, committed or not, without build/.
        listed = subprocess.run(
            ["git", "ls-files", "--cached", "--others", "--exclude-standard", "-z"],
            cwd=ROOT, check=True, capture_output=True).stdout.decode().split("\0")
        for path in filter(None, listed):
            source = os.path.join(ROOT, path)
            if not os.path.isfile(source):
                continue
            target = os.path.join(cls.tree, path)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy2(source, target)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def setUp(self):
        self.home = tempfile.mkdtemp(dir=self.work, prefix="home.")

    def files_of_tree(self):
        found = set()
        for folder, _, files in os.walk(self.tree):
            found.update(os.path.join(folder, name) for name in files)
        return found

    def interpreter(self, command):
        """bash for a shell file; for a Python file the interpreter its first line names
        (Debian's own for the matplotlib programs), else python3."""
        if not command.endswith(".py"):
            return ["bash"]
        with open(os.path.join(ROOT, command)) as f:
            first = f.readline()
        if first.startswith("#!/") and "/env " not in first:
            return [first[2:].strip()]
        return ["python3"]

    def run_command(self, command, arguments):
        """Runs it in the copy with the fresh HOME and no display; checks it left all as
        it was and answered in time; returns (exit code, stdout, stderr)."""
        before = self.files_of_tree()
        # Python's own byte-code cache (__pycache__, ignored by git) is not the command's doing.
        environment = {"PATH": os.environ["PATH"], "HOME": self.home, "LANG": "C.UTF-8", "PYTHONDONTWRITEBYTECODE": "1"}
        started = time.monotonic()
        # A session of its own, so that a command that went ahead is ended with all it began.
        process = subprocess.Popen([*self.interpreter(command), command, *arguments], cwd=self.tree, env=environment,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                   stdin=subprocess.DEVNULL, start_new_session=True)
        try:
            out, err = process.communicate(timeout=ANSWER_SECONDS)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()
            self.fail(f"{command} {arguments}: no answer within {ANSWER_SECONDS} s")
        took = time.monotonic() - started
        made = sorted(self.files_of_tree() - before)
        self.assertEqual(made, [], f"{command} {arguments} made files in the tree")
        self.assertEqual(os.listdir(self.home), [], f"{command} {arguments} wrote into HOME")
        self.assertFalse(os.path.exists(os.path.join(self.tree, "build")), f"{command} {arguments} made build/")
        return process.returncode, out, err, took

    def test_every_script_is_listed(self):
        # A new script or Python program is held to the same rules as soon as it lands.
        listed = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard", *FOLDERS],
                                cwd=ROOT, check=True, capture_output=True, text=True).stdout.split()
        found = {path for path in listed if path.endswith((".sh", ".py"))}
        known = set(COMMANDS) | SOURCED | set(PYTHON_COMMANDS) | MODULES
        self.assertEqual(sorted(found - known), [], "files neither commands nor known to be sourced or imported")
        self.assertEqual(sorted(known - found), [], "listed, but not in the tree")

    def test_help_shows_the_usage(self):
        for command in COMMANDS + PYTHON_COMMANDS:
            for option in ("--help", "-h"):
                with self.subTest(command=command, option=option):
                    code, out, err, _ = self.run_command(command, [option])
                    self.assertEqual(code, 0, f"{command} {option}: exit code {code}; stderr: {err}")
                    # unittest's usage names the file without its folder.
                    name = os.path.basename(command) if "test" in os.path.basename(command) else command
                    self.assertIn(name, out, f"{command} {option}: the usage does not name the command:\n{out}")

    def test_sourced_files_run_say_so(self):
        for command in sorted(SOURCED | MODULES):
            for arguments in ([], ["--help"]):
                with self.subTest(command=command, arguments=arguments):
                    code, out, err, _ = self.run_command(command, arguments)
                    self.assertEqual(code, 2, f"{command} {arguments}: exit code {code}; stderr: {err}")
                    self.assertRegex(err, r"sourced by|a module of", f"{command}: it does not say what it is")

    def test_an_unknown_option_is_refused(self):
        for command in COMMANDS + PYTHON_COMMANDS:
            with self.subTest(command=command):
                code, out, err, _ = self.run_command(command, ["--no-such-option"])
                self.assertEqual(code, 2, f"{command}: exit code {code}; stdout: {out[-500:]} stderr: {err[-500:]}")
                self.assertIn("--no-such-option", err, f"{command}: the message does not name the option")

    def test_wrong_command_lines_are_refused(self):
        for command, arguments in REFUSED:
            with self.subTest(command=command, arguments=arguments):
                code, out, err, _ = self.run_command(command, arguments)
                self.assertEqual(code, 2, f"{command} {arguments}: exit code {code}; stderr: {err[-500:]}")
                self.assertTrue(err.strip(), f"{command} {arguments}: no message")

    def test_run_command_takes_its_option_anywhere(self):
        # Accepted: with no display it then stops at the display (exit code 1), not at the
        # command line (2).
        for arguments in (["--d3d=dxvk", "Quorlen"], ["Quorlen", "--d3d", "dxvk"], ["vestrel", "--d3d=wined3d-vulkan"]):
            with self.subTest(arguments=arguments):
                code, out, err, _ = self.run_command("scripts/run-program.sh", arguments)
                if code == 1 and "Not installed" in err:
                    self.skipTest("the run command's packages are not installed")
                self.assertEqual(code, 1, f"{arguments}: exit code {code}; stderr: {err}")
                self.assertIn("DISPLAY is not set", err)

    def test_run_command_asks_only_for_what_running_needs(self):
        # A test package missing (valgrind, as dpkg-query reports it here), and the
        # installers replaced by stand-ins that leave a mark: the run command goes on to
        # the display, installing nothing, while the test command's check names it.
        shims = os.path.join(self.work, "shims")
        marks = os.path.join(self.work, "marks")
        os.makedirs(shims, exist_ok=True)
        for name, body in {
            "dpkg-query": 'for a in "$@"; do [ "$a" = valgrind ] && { echo "unknown ok not-installed"; exit 0; }; done\n'
                          'exec /usr/bin/dpkg-query "$@"\n',
            "apt-get": f'echo "apt-get $*" >>"{marks}"; exit 99\n',
            "dpkg": f'echo "dpkg $*" >>"{marks}"; exit 99\n',
        }.items():
            with open(os.path.join(shims, name), "w") as shim:
                shim.write("#!/bin/sh\n" + body)
            os.chmod(os.path.join(shims, name), 0o755)
        saved_path = os.environ["PATH"]
        os.environ["PATH"] = shims + os.pathsep + saved_path
        try:
            code, out, err, _ = self.run_command("scripts/run-program.sh", ["Quorlen"])
            if os.path.exists(marks):
                with open(marks) as installed:
                    self.fail(f"the run command went to install: {installed.read()}")
            if code == 1 and "Not installed" in err:
                self.skipTest(f"the run command's own packages are not installed: {err}")
            self.assertEqual(code, 1, err)
            self.assertIn("DISPLAY is not set", err)
            code, out, err, _ = self.run_command("scripts/install-deps.sh", ["--check"])
            self.assertEqual(code, 1, err)
            self.assertIn("valgrind", err)
        finally:
            os.environ["PATH"] = saved_path

    def test_steps_are_listed_by_number_and_name(self):
        code, out, err, _ = self.run_command("scripts/run-tests.sh", ["--list"])
        self.assertEqual(code, 0, err)
        rows = [line.split() for line in out.splitlines() if line.strip()]
        self.assertGreater(len(rows), 1, out)
        self.assertEqual([row[0] for row in rows], [str(number) for number in range(1, len(rows) + 1)], out)
        names = [row[1] for row in rows]
        self.assertIn("format_check", names)
        self.assertIn("end_to_end", names)


if __name__ == "__main__":
    unittest.main()
