#!/usr/bin/env python3
"""Tests of lumora-soak's command line and of what it says about its memory check.

    soak_command_line_test.py PATH/TO/lumora-soak
"""
import subprocess
import sys
import unittest

SOAK = None  # set from the command line


def soak(*args):
    return subprocess.run([SOAK, *args], capture_output=True, text=True, timeout=120)


class BadArguments(unittest.TestCase):
    """Junk must not run a soak of some other length: status 2, one line, nothing run."""

    CASES = [
        (["--frames", "abc"], "--frames"),
        (["--frames", ""], "--frames"),
        (["--frames", "10x"], "--frames"),
        (["--frames", " 10"], "--frames"),
        (["--frames", "+10"], "--frames"),
        (["--frames", "-1"], "--frames"),
        (["--frames", "1e3"], "--frames"),
        (["--frames", "99999999999999999999"], "--frames"),
        (["--seed", "4294967296"], "--seed"),
        (["--seed", "-1"], "--seed"),
        (["--degenerate-walkers", "many"], "--degenerate-walkers"),
        (["--frames"], "usage"),
        (["--speed", "3"], "usage"),
        (["10"], "usage"),
    ]

    def test_status_2_and_one_line_naming_the_fault(self):
        for args, named in self.CASES:
            with self.subTest(args=args):
                result = soak(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, "")
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertIn(named, lines[0])


class MemoryCheck(unittest.TestCase):
    def test_a_run_too_short_to_measure_says_the_check_was_not_made(self):
        result = soak("--frames", "5", "--degenerate-walkers", "0")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("soak: 5 frames", result.stdout)
        self.assertIn("memory check: not made", result.stdout)
        self.assertNotIn("-1 KiB", result.stdout)

    def test_a_run_with_a_warm_up_reports_both_figures(self):
        result = soak("--frames", "200", "--seed", "4294967295", "--degenerate-walkers", "1")
        self.assertEqual(result.returncode, 0, result.stderr)
        line = [l for l in result.stdout.splitlines() if l.startswith("memory check:")]
        self.assertEqual(len(line), 1, result.stdout)
        self.assertRegex(line[0], r"^memory check: resident \d+ KiB after warm-up, \d+ KiB at the end$")


if __name__ == "__main__":
    SOAK = sys.argv.pop(1)
    unittest.main(verbosity=2)
