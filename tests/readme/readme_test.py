#!/usr/bin/env python3
"""Every command of the README, run as a user runs it: scripts/run.sh on a fresh copy of
the checkout (it builds the three programs and starts Lumora, which Escape ends), then
each program's lines in that copy as written, the window programs on a private Xvfb
(ended by Escape), and the install below /usr/local and its removal. The commands that
whole stages are made of (the test command itself, the package with its install and
purge, the browser and the Windows builds) are found in the scripts of those stages. A
command of the README that no rule here runs fails the test, so a new one gets its run.
The Performance section is the measurement's own (scripts/bench.sh) and not run here.

Usage: readme_test.py SOURCE_DIR"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else ".")
sys.path.insert(0, os.path.join(SOURCE, "harness"))
from xserver import XServer, run, wait_for  # noqa: E402

WINDOW_SECONDS = 30    # for a program's window to show, and for it to end after Escape
BUILD_SECONDS = 1800   # scripts/run.sh on a fresh copy, on a loaded 2-core machine
ENCODE_SECONDS = 600   # the README's video line: 625 frames of 1920 x 1080 through x264
COMMENT = re.compile(r"\s+#\s.*$")


def readme_commands():
    """The commands of the README's `sh` blocks, in order, their comments cut, the
    Performance section left out."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        text = f.read().split("\n## Performance", 1)[0]
    commands = []
    for block in re.findall(r"^```sh\n(.*?)^```", text, re.M | re.S):
        commands += [COMMENT.sub("", line).strip() for line in block.splitlines() if line.strip()]
    return commands


def as_root(command):
    """The README's line as root types it: without sudo."""
    return command.removeprefix("sudo ") if os.geteuid() == 0 else command


def stage_runs(script, *texts):
    """A rule: the stage `script` runs the command, as each of `texts` in its source shows."""
    def check(test, command):
        with open(os.path.join(SOURCE, script), encoding="utf-8") as f:
            source = f.read()
        for text in texts:
            test.assertIn(text, source, f"{script} does not run `{command}`")
    return check


class Readme(unittest.TestCase):
    """The copy, built by scripts/run.sh once, and the X server the windows open on."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="lumora-readme-")
        cls.tree = os.path.join(cls.folder.name, "lumora")
        # The sources as a fresh clone has them: no build folders, no git history.
        shutil.copytree(SOURCE, cls.tree, symlinks=True,
                        ignore=shutil.ignore_patterns(".git", "build*", "lumora-preview.png"))
        cls.server = XServer(window_manager=True)  # which gives the window the keyboard
        cls.env = dict(cls.server.env, HOME=cls.folder.name)
        cls.ran = set()

    @classmethod
    def tearDownClass(cls):
        # What an install that the test did not see removed is taken away here.
        manifest = os.path.join(cls.tree, "build", "install_manifest.txt")
        if os.path.exists(manifest):
            with open(manifest) as f:
                for path in f.read().split():
                    if path.startswith("/usr/local/") and os.path.lexists(path):
                        os.remove(path)
        cls.server.close()
        cls.folder.cleanup()

    def start(self, command):
        return subprocess.Popen(["bash", "-c", f"exec {command}"], cwd=self.tree, env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def window_then_escape(self, process, command, timeout=WINDOW_SECONDS):
        """Waits for the Lumora window `process` opens, sends Escape, and wants status 0."""
        try:
            def shown():
                if process.poll() is not None:
                    raise AssertionError(f"`{command}` ended with {process.returncode}: {process.stderr.read()}")
                return run(["xdotool", "search", "--onlyvisible", "--name", "^Lumora$"], env=self.env,
                           check=False).split()
            window = wait_for(shown, f"the window of `{command}`", timeout)[0]
            # Real key presses (XTEST) to the window that has the focus, as the window tests send them.
            wait_for(lambda: run(["xdotool", "getwindowfocus"], env=self.env, check=False).strip() == window,
                     f"the window of `{command}` to have the keyboard", WINDOW_SECONDS)
            run(["xdotool", "key", "Escape"], env=self.env)
            self.assertEqual(process.wait(WINDOW_SECONDS), 0, f"`{command}` after Escape: {process.stderr.read()}")
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            process.stdout.close()
            process.stderr.close()

    # --- How each kind of command runs --------------------------------------------------

    def run_script(self, command):
        """scripts/run.sh: installs what is missing, builds the three programs and starts
        Lumora, whose window Escape ends."""
        self.window_then_escape(self.start(command), command, timeout=BUILD_SECONDS)
        for program in ("lumora", "lumora-saver", "lumora-render"):
            self.assertTrue(os.access(os.path.join(self.tree, "build", program), os.X_OK), f"no build/{program}")

    def window_program(self, command):
        self.window_then_escape(self.start(command), command)

    def render(self, command):
        """A lumora-render line (through a pipe, if it has one), and the files it names."""
        result = subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=self.tree, env=self.env,
                                capture_output=True, text=True, timeout=ENCODE_SECONDS)
        self.assertEqual(result.returncode, 0, f"`{command}`: {result.stderr[-2000:]}")
        for output in re.findall(r"--(?:png|trace) (\S+)|--frames-dir (\S+)|(\S+\.mp4)$", command):
            path = os.path.join(self.tree, next(p for p in output if p))
            self.assertTrue(os.path.exists(path), f"`{command}` left no {path}")
            if os.path.isdir(path):
                self.assertTrue(os.listdir(path), f"`{command}` left {path} empty")

    def install(self, command):
        """The install below /usr/local for real, and its removal from the manifest, while
        no package stage runs (whose checks would see the files)."""
        locked = subprocess.run(["bash", "-c", 'source scripts/lib/log.sh; source scripts/lib/machine.sh; '
                                 'machine_lock package-stage; eval "$0"', as_root(command)],
                                cwd=self.tree, env=self.env, capture_output=True, text=True, timeout=600)
        self.assertEqual(locked.returncode, 0, f"`{command}`: {locked.stderr[-2000:]}")
        manifest = os.path.join(self.tree, "build", "install_manifest.txt")
        with open(manifest) as f:
            installed = f.read().split()
        self.assertIn("/usr/local/games/lumora", installed)
        present = [path for path in installed if os.path.lexists(path)]
        if "--install" in command:
            self.assertEqual(present, installed, "files the manifest names are not there")
            zcat = subprocess.run(["zcat", "/usr/local/share/man/man6/lumora.6.gz"], capture_output=True, text=True)
            self.assertIn("/usr/local/share/applications/org.lumora.Lumora.desktop", zcat.stdout)
        else:
            self.assertEqual(present, [], "the removal left files behind")

    # Each README command's rule, tried in order: (pattern, how it is run).
    RULES = [
        (r"scripts/run\.sh", run_script),
        (r"scripts/test\.sh", stage_runs(".ci/run", "exec scripts/test.sh")),
        (r"build/lumora(-saver)?( .*)?", window_program),
        (r"build/lumora-render .*", render),
        (r"scripts/build-web\.sh", stage_runs("scripts/test-web.sh", "scripts/build-web.sh")),
        (r"python3 -m http\.server -b 127\.0\.0\.1 -d build-web/site \d+",
         stage_runs("tests/web/browser_test.py", "http.server.ThreadingHTTPServer((\"127.0.0.1\"", "\"site\"")),
        (r"scripts/build-windows\.sh x86_64", stage_runs("scripts/test-windows.sh", 'scripts/build-windows.sh "$arch"',
                                                          "x86_64")),
        (r"scripts/package\.sh", stage_runs("scripts/test-package.sh", "scripts/package.sh")),
        (r"sudo apt-get install \./build-deb/lumora_\*_amd64\.deb", stage_runs("scripts/test-package.sh",
                                                                            'apt_get install "$deb"')),
        (r"lumora", stage_runs("scripts/test-package.sh", "/usr/games/lumora 2>")),
        (r"sudo apt-get purge lumora", stage_runs("scripts/test-package.sh", "apt_get purge lumora")),
        (r"lumora-add-to-xscreensaver", stage_runs("scripts/test-package.sh",
                                                   "HOME=$work/home bounded /usr/games/lumora-add-to-xscreensaver")),
        (r"PATH=\$PATH:/usr/games lumora --help", stage_runs("scripts/test-package.sh",
                                                             "PATH=$PATH:/usr/games lumora --help")),
        (r"sudo cmake --install build --prefix /usr/local", install),
        (r"sudo xargs rm < build/install_manifest\.txt", install),
    ]

    def test_every_command_of_the_readme_runs_as_written(self):
        commands = readme_commands()
        self.assertEqual(commands[0], "scripts/run.sh", "the README no longer starts with scripts/run.sh")
        for command in commands:
            with self.subTest(command=command):
                rule = next((how for pattern, how in self.RULES if re.fullmatch(pattern, command)), None)
                self.assertIsNotNone(rule, f"no test runs the README's `{command}`")
                started = time.monotonic()
                rule(self, command)
                print(f"\n  {time.monotonic() - started:6.1f} s  {command}", end="", flush=True)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[1:]])
