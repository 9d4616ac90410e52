#!/usr/bin/env python3
"""The command lines of lumora, lumora-saver and lumora-render, as a user at a terminal
meets them: GNU's forms (abbreviations, "--", "=value"), every refusal in two lines on
standard error (what is wrong, then the pointer to --help) with status 2 and nothing on
standard output, values shown bounded and printable, and --help and --version that fail
when their text cannot be written. No display is needed: all of it happens before one
would be opened, and none is given, so a command line taken by mistake ends with 1."""
import argparse
import os
import subprocess
import sys
import unittest

PROGRAMS = {}  # name -> path, from the command line

SEVENS = "7" * 100000
SHOWN_SEVENS = "'" + "7" * 38 + "..." + "7" * 39 + "'"  # 80 characters at most

# Refused by every program alike: (arguments, the line after "PROGRAM: ").
EVERY_PROGRAM = [
    (["--colour"], "unknown option '--colour'"),
    (["--colour=red"], "unknown option '--colour'"),
    (["stray"], "unexpected argument 'stray'"),
    (["-"], "unexpected argument '-'"),
    (["--", "--fps"], "unexpected argument '--fps'"),
    (["--comets", "0"], "--comets: '0' is not a whole number from 1 to 60"),
    (["--com", "0"], "--comets: '0' is not a whole number from 1 to 60"),
    (["--comets=61"], "--comets: '61' is not a whole number from 1 to 60"),
    (["--comets", "3", "--comets=4"], "--comets: given more than once"),
    (["--comets", "3", "--come", "4"], "--comets: given more than once"),
    (["--speed", "4.5"], "--speed: '4.5' is not a number from 0.25 to 4"),
    (["--speed", SEVENS], f"--speed: {SHOWN_SEVENS} is not a number from 0.25 to 4"),
    (["--trail", "\x1b[2J\x1b]0;owned\x07"], "--trail: '\\x1b[2J\\x1b]0;owned\\x07' is not a whole number from 2 to 255"),
    (["--trail", "b\xe4d".encode("latin-1")], "--trail: 'b\\xe4d' is not a whole number from 2 to 255"),
    (["--trail"], "--trail: missing value, a whole number from 2 to 255"),
    (["--trail", "--fps"], "--trail: missing value, a whole number from 2 to 255"),
    (["--fps=1"], "--fps: takes no value"),
    (["--fps", "--fps"], "--fps: given more than once"),
    (["--help=1"], "--help: takes no value"),
    (["--bogus", "--help"], "unknown option '--bogus'"),
]

# Each program's own.
OWN = {
    "lumora": [
        (["-comets", "3"], "unknown option '-comets' (did you mean --comets?)"),
        (["--root"], "--root is an option of the screensaver: run lumora-saver --root"),
        (["--full"], "--fullscreen is an option of the screensaver: run lumora-saver --fullscreen"),
        (["--window-id=0x400005"], "--window-id is an option of the screensaver: run lumora-saver --window-id"),
        (["--w"], "ambiguous option '--w': --window-id or --window?"),
    ],
    "lumora-saver": [
        (["-speedy", "3"], "unknown option '-speedy'"),
        (["-f"], "ambiguous option '-f': --fullscreen or --fps?"),
        (["--spe", "2"], "ambiguous option '--spe': --speed or --speed-percent?"),
        (["--speed-percent", "150", "--speed", "2"], "--speed: given more than once"),
        (["--window-id"], "--window-id: missing window id"),
        (["--window-id", "zz"], "--window-id: 'zz' is not a window id (0x hex or decimal, nonzero)"),
        (["--window-id", SEVENS], f"--window-id: {SHOWN_SEVENS} is not a window id (0x hex or decimal, nonzero)"),
        (["--window-id", "0x1", "-window-id", "0x2"], "--window-id: given more than once"),
        (["-root", "-root"], "--root: given more than once"),
        (["--fullscreen", "--window"], "--window: not together with --fullscreen (one window at a time)"),
        (["--root", "--fullscreen"], "--fullscreen: not together with --root (one window at a time)"),
        (["--window-id", "0x1", "--window"], "--window: not together with --window-id (one window at a time)"),
    ],
    "lumora-render": [
        (["-comets", "3"], "unknown option '-comets' (did you mean --comets?)"),
        (["--fr", "3"], "ambiguous option '--fr': --frames or --frames-dir?"),
        (["--t", "3"], "ambiguous option '--t': --toggle, --trace, --threads or --trail?"),
        (["--seed", SEVENS], f"--seed: {SHOWN_SEVENS} is outside 0-4294967295"),
        (["--frames", "5", "--fra=6"], "ambiguous option '--fra': --frames or --frames-dir?"),
        (["--frames", "5", "--frames=6"], "--frames: given more than once"),
    ],
}

# What --help and --version write to a full disk: the status and the one line.
UNWRITTEN_STATUS = {"lumora": 1, "lumora-saver": 1, "lumora-render": 2}


def run(program, args, **kwargs):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    return subprocess.run([PROGRAMS[program], *args], capture_output=True, timeout=20, env=env, **kwargs)


class Refusals(unittest.TestCase):
    def test_every_refusal_is_two_lines_and_status_2(self):
        for program in PROGRAMS:
            for args, line in EVERY_PROGRAM + OWN[program]:
                with self.subTest(program=program, args=[a[:30] for a in args]):
                    result = run(program, args)
                    self.assertEqual(result.stdout, b"")
                    self.assertEqual(result.stderr.decode(),
                                     f"{program}: {line}\nTry '{program} --help' for more information.\n")
                    self.assertEqual(result.returncode, 2)


class TakenForms(unittest.TestCase):
    def test_abbreviations_equals_and_double_dash_reach_the_program(self):
        # Taken, the command line goes on to the display, which is missing: status 1.
        for program in PROGRAMS:
            for args in (["--com", "12", "--speed=1.5", "--trai", "80"], ["--comets=12", "--"], ["--fp"]):
                with self.subTest(program=program, args=args):
                    result = run(program, args if program != "lumora-render" else ["--frames", "2", *args])
                    self.assertEqual(result.returncode, 0 if program == "lumora-render" else 1, result.stderr)
                    self.assertNotIn(b"Try '", result.stderr)


class HelpAndVersion(unittest.TestCase):
    def test_help_and_version_in_every_spelling(self):
        for program in PROGRAMS:
            help_text = run(program, ["--help"])
            self.assertEqual((help_text.returncode, help_text.stderr), (0, b""))
            self.assertTrue(help_text.stdout.startswith(f"Usage: {program} [OPTION]...\n".encode()))
            for spelling in ("-h", "--he", "--h"):
                with self.subTest(program=program, spelling=spelling):
                    self.assertEqual(run(program, [spelling]).stdout, help_text.stdout)
            for spelling in ("--version", "--vers"):
                with self.subTest(program=program, spelling=spelling):
                    version = run(program, [spelling])
                    self.assertEqual(version.returncode, 0)
                    self.assertRegex(version.stdout.decode(), rf"^{program} \d+\.\d+\.\d+\n.*\nLicence: MIT")

    def test_a_text_that_cannot_be_written_fails(self):
        for program in PROGRAMS:
            for option in ("--help", "--version"):
                with self.subTest(program=program, option=option), open("/dev/full", "wb") as full:
                    result = subprocess.run([PROGRAMS[program], option], stdout=full, stderr=subprocess.PIPE,
                                            timeout=20)
                    self.assertEqual(result.stderr.decode(),
                                     f"{program}: cannot write standard output: No space left on device\n")
                    self.assertEqual(result.returncode, UNWRITTEN_STATUS[program])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for name in ("lumora", "saver", "render"):
        parser.add_argument(f"--{name}", required=True)
    parser.add_argument("unittest_args", nargs="*")
    options = parser.parse_args()
    PROGRAMS.update({"lumora": options.lumora, "lumora-saver": options.saver, "lumora-render": options.render})
    unittest.main(argv=[sys.argv[0], "-v", *options.unittest_args])
