#!/usr/bin/env python3
"""Every command a user or contributor runs, shell script or Python program, answers --help
with its usage and exit code 0, and refuses an argument it does not know with a message and
exit code 2 before it does anything; a file meant to be sourced or imported says so when it
is run, and exits with 2: in a copy of the tree with no build folder and a fresh HOME,
nothing may be made, and nothing may take long. The compiled tools of the native build
(ToolCommandLines, which the native suite runs) the same, and they refuse a bad number or
choice with one line; the stand-in's start-up refuses a STANDIN_TICKS that is no tick count.

    python3 scripts/test_command_lines.py [ToolCommandLines]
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
    "scripts/wine-full-prefix.sh",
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
    ("scripts/wine-full-prefix.sh", []),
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

# Bad numbers and choices: refused (exit code 2) by the parser, which names the value.
VALUES_REFUSED = [
    ("scripts/close_window.py", ["0"], "'0'"),
    ("scripts/close_window.py", ["0x1ffffffff"], "'0x1ffffffff'"),
    ("scripts/release_zip.py", ["write", "--time", "-5", "dist/release.zip", "LICENSE"], "--time"),
    ("e2e/motion_trace.py", ["frame", "trace.log", "100", "2x"], "'2x'"),
    ("e2e/memory_curve.py", ["judge", "curve.csv", "--warmup", "x", "--measured", "1", "--limit-kb", "1",
                             "--max-rate", "1"], "--warmup"),
    ("e2e/memory_curve.py", ["judge", "curve.csv", "--warmup", "60", "--measured", "1", "--limit-kb", "0",
                             "--max-rate", "1"], "--limit-kb"),
    ("e2e/memory_curve.py", ["judge", "curve.csv", "--warmup", "60", "--measured", "1", "--limit-kb", "1",
                             "--max-rate", "nan"], "--max-rate"),
    ("e2e/memory_curve.py", ["plot", "out.png", "-60", "curve.csv"], "WARMUP"),
    ("e2e/picture.py", ["scene", "shot.xwd", "1,2,3"], "'1,2,3'"),
    ("e2e/picture.py", ["scene", "shot.xwd", "1,2,3,4", "--center"], "--center"),
    ("tests/reference_renderer/stage_pictures.py", ["--program", "Quorlen", "--ticks", "1.5", "--client", "792x573",
                                                    "--cube", "20", "--screenshot", "shot.png", "--screenshot-ticks",
                                                    "97", "--screenshot-client", "792x573+4+23"], "'1.5'"),
    ("tests/reference_renderer/stage_pictures.py", ["--program", "Quorlen", "--ticks", "0", "--client", "792x573",
                                                    "--cube", "20", "--screenshot", "shot.png", "--screenshot-ticks",
                                                    "97:90", "--screenshot-client", "792x573+4+23"], "'97:90'"),
    ("tests/reference_renderer/stage_pictures.py", ["--program", "Quorlen", "--ticks", "0", "--client", "792x573",
                                                    "--cube", "20", "--screenshot", "shot.png", "--screenshot-ticks",
                                                    "97", "--screenshot-distance", "100",
                                                    "--screenshot-client", "792x573+4+23"], "'100'"),
]

# The arguments a command needs besides its options: argparse names what is missing before
# an option it does not know, so the unknown option is given after these.
NEEDED = {
    "scripts/close_window.py": ["0x40000a"],
    "e2e/pe_rules.py": ["Vestrel.exe"],
    "e2e/vulkan_teardown.py": ["trace.log"],
    "e2e/wine_refcounts.py": ["trace.log"],
    "tests/reference_renderer/stage_pictures.py": ["--program", "Quorlen", "--ticks", "0", "--client", "792x573",
                                                   "--cube", "20", "--screenshot", "shot.png",
                                                   "--screenshot-ticks", "97", "--screenshot-client", "792x573+4+23"],
}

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
                code, out, err, _ = self.run_command(command, [*NEEDED.get(command, []), "--no-such-option"])
                self.assertEqual(code, 2, f"{command}: exit code {code}; stdout: {out[-500:]} stderr: {err[-500:]}")
                self.assertIn("--no-such-option", err, f"{command}: the message does not name the option")

    def test_wrong_command_lines_are_refused(self):
        for command, arguments in REFUSED:
            with self.subTest(command=command, arguments=arguments):
                code, out, err, _ = self.run_command(command, arguments)
                self.assertEqual(code, 2, f"{command} {arguments}: exit code {code}; stderr: {err[-500:]}")
                self.assertTrue(err.strip(), f"{command} {arguments}: no message")

    def test_bad_values_are_refused_naming_them(self):
        for command, arguments, named in VALUES_REFUSED:
            with self.subTest(command=command, arguments=arguments):
                code, out, err, _ = self.run_command(command, arguments)
                self.assertEqual(code, 2, f"{command} {arguments}: exit code {code}; stderr: {err[-500:]}")
                self.assertIn(named, err, f"{command} {arguments}: the reason does not name {named}")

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


# The native build's compiled tools (CLI11 reads their command lines), by their path in the
# build folder, and the programs, whose stand-in start-up reads STANDIN_TICKS.
TOOLS = {
    "frame_match": "tests/frame_match",
    "stage_data": "tests/stage_data",
    "walkthrough_run": "walkthrough_run",
    "product_timing": "bench/product_timing/product_timing",
    "vestrel_paint_loop": "bench/vestrel_paint_loop",
    "quorlen_paint_loop": "bench/quorlen_paint_loop",
}
PROGRAMS = {"Vestrel": "Vestrel", "Quorlen": "Quorlen"}
# What a tool needs on its command line besides an unknown option (CLI11 names a missing
# required option before one it does not know).
TOOL_NEEDS = {"frame_match": ["--program", "Vestrel"], "walkthrough_run": ["objects"],
              "stage_data": ["--program", "Quorlen", "--ticks", "0", "--client", "64x48", "--cube", "0",
                             "--into", "."]}
# Whole command lines each tool takes, and what it then prints: the values reached it. STAGE's
# output folder is made by the test; the others write nothing.
TOOL_LINES = {
    "faces": ("frame_match", ["--program", "Vestrel", "--client", "64x48", "--faces", "0:2", "--distance", "25"],
              "faces in every frame: front"),
    "equals": ("frame_match", ["--program=Quorlen", "--client=64x48", "--faces=0:0", "--distance=14"],
               "faces in every frame: front right left top bottom"),
    "next": ("frame_match", ["--program", "Vestrel", "--client", "64x48", "--next-shot", "0", "--reach", "0",
                             "--seen", " "], "next shot: 0"),
    "stage": ("stage_data", ["--program", "Quorlen", "--ticks", "0", "--client", "64x48", "--distance", "25",
                             "--cube", "0", "--into", "out"], ""),
    "first-draw": ("walkthrough_run", ["first-draw", "792", "573", "down"], "| 0 to 15 |"),
    "timing": ("product_timing", ["--repetitions", "1", "--sample-ms", "1"], "ours / glm"),
    "loop": ("vestrel_paint_loop", ["2", "glm"], ""),
}
# One value of such a line made bad, by its option (or its place among the words): the
# refusal must name the option (or the positional value's name) and the value.
BAD_VALUES = [
    ("faces", "--distance", ["abc", "nan", "inf", "13.9", "86.5", "", " 25", "2 5"]),
    ("faces", "--client", ["792x573junk", "0x48", "64x0", "64", "x48", "+64x48", "64x48x2", "64X48", "16385x48"]),
    ("faces", "--faces", ["2:0", "-1:2", "0:99999999999999999999", "0", "0:", "a:b", "0:2:4", "1.5:2"]),
    ("faces", "--program", ["Tetris", "vestrel", ""]),
    ("next", "--next-shot", ["-1", "1.5", "5x", "1e3"]),
    ("next", "--reach", ["-1", "1.5", "010x"]),
    ("next", "--seen", ["sideways", "Front"]),
    ("stage", "--ticks", ["1.5", "-1", "0x10"]),
    ("stage", "--cube", ["-1", "x"]),
    ("stage", "--distance", ["100", "nan"]),
    ("first-draw", 1, ["abc", "0", "16385", "792.0"]),
    ("first-draw", 2, ["-573", "573px"]),
    ("first-draw", 3, ["up", "Down"]),
    ("timing", "--repetitions", ["3x", "0", "-1", "2147483648"]),
    ("timing", "--sample-ms", ["nan", "-1", "0", "1ms"]),
    ("loop", 0, ["abc", "0", "-5"]),
    ("loop", 1, ["mine", "GLM"]),
]
# The positional values' names, for the refusals.
POSITIONAL_NAMES = {("walkthrough_run", 1): "WIDTH", ("walkthrough_run", 2): "HEIGHT", ("walkthrough_run", 3): "down",
                    ("vestrel_paint_loop", 0): "PAINTS", ("vestrel_paint_loop", 1): "SIDE"}
# Lines wrong as a whole, and what the refusal names.
TOOL_REFUSED = [
    ("frame_match", ["--program", "Vestrel", "--client", "64x48", "--next-shot", "5"], "--reach"),
    ("frame_match", ["--program", "Vestrel", "--capture"], "--capture"),
    ("frame_match", ["--program", "Vestrel", "--capture", "shot.ppm", "--client", "64x48", "--ticks", "9:3"], "'9:3'"),
    ("frame_match", ["--program", "Vestrel", "--client", "64x48", "--next-shot", "0", "--reach", "0", "--seen",
                     "front sideways"], "'sideways'"),
    ("stage_data", [*TOOL_NEEDS["stage_data"], "--capture", "shot.ppm"], "--capture-ticks"),
    ("walkthrough_run", [], "subcommand"),
    ("walkthrough_run", ["objects", "more"], "more"),
    ("walkthrough_run", ["first-draw", "792"], "HEIGHT"),
]
# STANDIN_TICKS values the stand-in's start-up refuses.
TICKS_REFUSED = ["abc", "", "-1", "3 ", "0x10", "2147483648"]


class ToolCommandLines(unittest.TestCase):
    """The compiled tools of a build folder: CUBE_DEMOS_TOOLS names them, NAME=PATH|... (the
    native suite's test sets it to what that build made, and each must be there); else those
    that build/native holds."""

    @classmethod
    def setUpClass(cls):
        given = os.environ.get("CUBE_DEMOS_TOOLS")
        if given:
            cls.tools = dict(entry.split("=", 1) for entry in given.split("|") if entry)
            missing = [path for path in cls.tools.values() if not os.access(path, os.X_OK)]
            if missing:
                raise AssertionError(f"CUBE_DEMOS_TOOLS names tools that are not there: {missing}")
        else:
            build = os.path.join(ROOT, "build", "native")
            cls.tools = {name: os.path.join(build, path) for name, path in {**TOOLS, **PROGRAMS}.items()
                         if os.access(os.path.join(build, path), os.X_OK)}
            if not cls.tools:
                raise unittest.SkipTest("no native build: the native suite runs these (cmake --preset native)")

    def run_tool(self, name, arguments, environment=None):
        """Runs it in a folder of its own; checks that it wrote nothing there but out/."""
        if name not in self.tools:
            self.skipTest(f"{name} is not built here")
        with tempfile.TemporaryDirectory(prefix="cube-demos-tool.") as folder:
            os.mkdir(os.path.join(folder, "out"))
            run = subprocess.run([self.tools[name], *arguments], cwd=folder, capture_output=True, text=True,
                                 timeout=ANSWER_SECONDS, env={**os.environ, **(environment or {})})
            self.assertEqual(os.listdir(folder), ["out"], f"{name} {arguments} wrote files")
            run.wrote = os.listdir(os.path.join(folder, "out"))
        return run

    def assert_refused(self, name, arguments, named, run):
        self.assertEqual(run.returncode, 2, f"{name} {arguments}: exit code {run.returncode}; stdout {run.stdout!r}")
        self.assertEqual(len(run.stderr.strip().splitlines()), 1, f"{name} {arguments}: not one line: {run.stderr!r}")
        for text in named:
            self.assertIn(text, run.stderr, f"{name} {arguments}: the reason does not name {text!r}")
        self.assertEqual(run.stdout, "", f"{name} {arguments}: printed on stdout")
        self.assertEqual(run.wrote, [], f"{name} {arguments}: wrote files")

    def test_help_is_the_usage_on_stdout(self):
        for name in TOOLS:
            for option in ("--help", "-h"):
                with self.subTest(tool=name, option=option):
                    run = self.run_tool(name, [option])
                    self.assertEqual(run.returncode, 0, f"{name} {option}: exit code {run.returncode}: {run.stderr}")
                    self.assertIn(name, run.stdout)
                    self.assertIn("--help", run.stdout)
                    self.assertEqual(run.stderr, "")

    def test_an_unknown_option_is_refused(self):
        for name in TOOLS:
            with self.subTest(tool=name):
                arguments = [*TOOL_NEEDS.get(name, []), "--no-such-option"]
                self.assert_refused(name, arguments, ["--no-such-option"], self.run_tool(name, arguments))

    def test_whole_lines_are_taken(self):
        # The lines the bad values are put into: each is right as it stands.
        for key, (name, arguments, printed) in TOOL_LINES.items():
            with self.subTest(line=key):
                run = self.run_tool(name, arguments)
                self.assertEqual(run.returncode, 0, f"{name} {arguments}: exit code {run.returncode}: {run.stderr}")
                self.assertIn(printed, run.stdout)

    def test_a_bad_value_is_refused_naming_it(self):
        for key, where, values in BAD_VALUES:
            name, line, _ = TOOL_LINES[key]
            place = line.index(where) + 1 if isinstance(where, str) else where
            named = where if isinstance(where, str) else POSITIONAL_NAMES[name, where]
            for value in values:
                arguments = [*line[:place], value, *line[place + 1:]]
                with self.subTest(tool=name, arguments=arguments):
                    self.assert_refused(name, arguments, [named, value.strip()], self.run_tool(name, arguments))

    def test_wrong_lines_are_refused(self):
        for name, arguments, named in TOOL_REFUSED:
            with self.subTest(tool=name, arguments=arguments):
                self.assert_refused(name, arguments, [named], self.run_tool(name, arguments))

    def test_the_stand_in_reads_standin_ticks_whole(self):
        for program in PROGRAMS:
            for ticks in TICKS_REFUSED:
                with self.subTest(program=program, ticks=ticks):
                    run = self.run_tool(program, [], {"STANDIN_TICKS": ticks})
                    self.assert_refused(program, [f"STANDIN_TICKS={ticks}"], [f"STANDIN_TICKS={ticks}:"], run)
            with self.subTest(program=program, ticks="3"):
                run = self.run_tool(program, [], {"STANDIN_TICKS": "3"})
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertIn(", 3 ticks,", run.stdout)

if __name__ == "__main__":
    unittest.main()
