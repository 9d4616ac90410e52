#!/usr/bin/env python3
"""scripts/run.sh on a copy of the source tree whose code does not compile: it says it is
building, shows the compiler's messages in full and exits with status 3, which the
program itself never uses (1 means it could not open its display).

Usage: run_script_test.py SOURCE_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else ".")
BUILD_FAILED = 3


def copy_tree(destination):
    """The sources as a fresh clone has them: no build folders, no git history."""
    ignore = shutil.ignore_patterns(".git", "build*", "lumora-preview.png")
    shutil.copytree(SOURCE, destination, ignore=ignore, symlinks=True)


class RunScript(unittest.TestCase):
    def test_a_failed_build_shows_why_and_has_its_own_status(self):
        with tempfile.TemporaryDirectory(prefix="lumora-run-test-") as folder:
            tree = os.path.join(folder, "lumora")
            copy_tree(tree)
            # Every source of the program fails at once, whichever the build starts with.
            for room in ("app", "anim", "assets", "gfx", "platform", "tools"):
                for root, _, files in os.walk(os.path.join(tree, room)):
                    for name in files:
                        if name.endswith(".cpp"):
                            with open(os.path.join(root, name), "r+") as f:
                                text = f.read()
                                f.seek(0)
                                f.write("#error broken on purpose by run_script_test\n" + text)
            result = subprocess.run([os.path.join(tree, "scripts", "run.sh")], capture_output=True, text=True,
                                    timeout=900, env={k: v for k, v in os.environ.items() if k != "DISPLAY"})
        self.assertEqual(result.returncode, BUILD_FAILED, result.stderr[-2000:])
        self.assertIn("run.sh: building Lumora", result.stderr)
        self.assertIn("#error broken on purpose by run_script_test", result.stderr)
        self.assertIn("error:", result.stderr)
        self.assertTrue(result.stderr.rstrip().endswith(f"status {BUILD_FAILED}"), result.stderr[-300:])
        self.assertNotIn("preview", result.stderr + result.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
