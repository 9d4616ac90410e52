#!/usr/bin/env python3
"""Tests of the real lumora-render binary: determinism, traces, counts, files, bad input.

Run by CTest one group at a time: render_test.py <TestCaseClass>. The binary comes from
the LUMORA_RENDER environment variable, the expected version from LUMORA_VERSION.
"""
import csv
import hashlib
import io
import os
import pty
import resource
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time
import unittest
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
import png  # noqa: E402

BINARY = os.path.abspath(os.environ.get("LUMORA_RENDER", "build/lumora-render"))
VERSION = os.environ.get("LUMORA_VERSION", "")
SYNC_SHIM = os.environ.get("LUMORA_SYNC_SHIM", "build/tests/tools/lumora_sync_log_shim.so")
WIDTH, HEIGHT = 800, 600


TRY = "Try 'lumora-render --help' for more information.\n"  # the line after a refused command line


def render(*args, **kwargs):
    """Runs lumora-render; returns the CompletedProcess with text stdout and stderr."""
    return subprocess.run([BINARY, *args], capture_output=True, text=True, timeout=60, **kwargs)


def render_ok(*args, **kwargs):
    result = render(*args, **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"lumora-render {' '.join(args)} failed ({result.returncode}): {result.stderr}")
    return result


def read_csv(text):
    return list(csv.reader(io.StringIO(text)))


def trace_rows(text):
    """[(frame, walker, x, y)] from a trace, checking its header."""
    rows = read_csv(text)
    assert rows[0] == ["frame", "walker", "x", "y"], rows[0]
    return [(int(f), int(w), x, y) for f, w, x, y in rows[1:]]


def counts_rows(text):
    """{frame: (drawn, live)} from a counts file, checking its header."""
    rows = read_csv(text)
    assert rows[0] == ["frame", "drawn", "live"], rows[0]
    return {int(f): (int(d), int(l)) for f, d, l in rows[1:]}


def as_float32(text):
    return struct.unpack("<f", struct.pack("<f", float(text)))[0]


class TempDirCase(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory(prefix="lumora-render-test-")
        self.dir = self._tmp.name

    def empty_folder(self):
        """Removes everything in the test's folder, for the next case of a table."""
        for name in os.listdir(self.dir):
            path = self.path(name)
            shutil.rmtree(path) if os.path.isdir(path) and not os.path.islink(path) else os.remove(path)

    def tearDown(self):
        self._tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def read(self, name, mode="r"):
        with open(self.path(name), mode) as f:
            return f.read()


class Determinism(TempDirCase):
    def test_same_seed_gives_same_trace_counts_and_png_bytes(self):
        for run in ("a", "b"):
            render_ok("--seed", "12345", "--frames", "150", "--png", self.path(f"{run}.png"),
                      "--trace", self.path(f"{run}.csv"), "--counts", self.path(f"{run}-counts.csv"))
        self.assertEqual(self.read("a.csv"), self.read("b.csv"))
        self.assertEqual(self.read("a-counts.csv"), self.read("b-counts.csv"))
        self.assertEqual(self.read("a.png", "rb"), self.read("b.png", "rb"))

    def test_asking_for_pictures_changes_no_point_or_count(self):
        # Without --png or --frames-dir the pixels are skipped; nothing else may differ.
        args = ("--seed", "77", "--frames", "130", "--toggle", "70,100", "--trace", "-")
        plain = render_ok(*args).stdout
        with_picture = render_ok(*args, "--png", self.path("p.png")).stdout
        self.assertEqual(plain, with_picture)
        counts = ("--seed", "77", "--frames", "130", "--toggle", "70,100", "--counts", "-")
        self.assertEqual(render_ok(*counts).stdout, render_ok(*counts, "--png", self.path("p.png")).stdout)

    def test_every_kernel_gives_the_same_png_bytes(self):
        # Kernels this processor cannot run are refused on the command line (see BadInput).
        args = ("--seed", "6", "--frames", "120", "--toggle", "90")
        render_ok(*args, "--png", self.path("best.png"))
        for kernel in ("avx512", "avx2", "sse2", "scalar"):
            with self.subTest(kernel=kernel):
                result = render(*args, "--kernel", kernel, "--png", self.path(f"{kernel}.png"))
                if result.returncode == 2 and "this processor cannot run" in result.stderr:
                    continue
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.read(f"{kernel}.png", "rb"), self.read("best.png", "rb"))

    def test_any_number_of_drawing_threads_gives_the_same_bytes(self):
        # Every frame drawn; from frame 86 or so at 1920 x 1080 the trails cover enough for
        # the frames to be shared out in tiles. The streams are compared by their digests.
        args = [BINARY, "--seed", "9", "--frames", "110", "--comets", "60", "--trail", "255", "--size", "1920x1080",
                "--video", "-"]

        def digest_of_stream(threads):
            process = subprocess.Popen(args + ["--threads", threads], stdout=subprocess.PIPE)
            digest = hashlib.sha256()
            for chunk in iter(lambda: process.stdout.read(1 << 20), b""):
                digest.update(chunk)
            self.assertEqual(process.wait(timeout=120), 0)
            return digest.hexdigest()

        one = digest_of_stream("1")
        for threads in ("2", "3", "8"):
            with self.subTest(threads=threads):
                self.assertEqual(digest_of_stream(threads), one)

    def test_different_seeds_give_different_paths(self):
        one = render_ok("--seed", "1", "--frames", "20", "--trace", "-").stdout
        two = render_ok("--seed", "2", "--frames", "20", "--trace", "-").stdout
        self.assertNotEqual(one, two)

    def test_seeds_follow_the_programs_rule(self):
        # The top bit is dropped, and states 0 and 2^31-1 become 4660: these all start alike.
        traces = {seed: render_ok("--seed", seed, "--frames", "30", "--trace", "-").stdout
                  for seed in ("0", "2147483647", "2147483648", "4294967295", "4660", "2147488308")}
        self.assertEqual(len(set(traces.values())), 1, "seeds giving state 4660 differ")
        self.assertEqual(render_ok("--seed", "7", "--frames", "30", "--trace", "-").stdout,
                         render_ok("--seed", "2147483655", "--frames", "30", "--trace", "-").stdout)

    def test_equals_form_matches_separate_form(self):
        self.assertEqual(render_ok("--seed=99", "--frames=40", "--toggle=10,20", "--trace=-").stdout,
                         render_ok("--seed", "99", "--frames", "40", "--toggle", "10,20", "--trace", "-").stdout)


class WalkerFigures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rows = trace_rows(render_ok("--seed", "31337", "--frames", "120", "--trace", "-").stdout)

    def frame(self, number):
        return [row for row in self.rows if row[0] == number]

    def test_six_points_a_frame_in_walker_order(self):
        for number in range(1, 121):
            self.assertEqual([row[1] for row in self.frame(number)], list(range(6)), f"frame {number}")
        self.assertEqual(len(self.rows), 720)

    def test_first_points_of_fresh_walkers(self):
        for _, walker, x, y in self.frame(1):
            self.assertEqual((x, y), ("10020.0107", "11364.6143"), f"walker {walker}")

    def test_second_frame_starts_at_the_window_centre(self):
        for _, walker, x, y in self.frame(2):
            x, y = float(x), float(y)
            self.assertLessEqual(((x - 400) ** 2 + (y - 300) ** 2) ** 0.5, 3.5, f"walker {walker}")
            self.assertTrue(401.58 <= x <= 402.80, f"walker {walker}: x {x}")
            self.assertTrue(301.18 <= y <= 302.10, f"walker {walker}: y {y}")

    def test_coordinates_read_back_as_the_same_float(self):
        for _, _, x, y in self.rows:
            for text in (x, y):
                self.assertEqual("%.9g" % as_float32(text), text)

    def test_later_points_stay_near_the_window(self):
        for number, walker, x, y in self.rows:
            if number >= 2:
                self.assertTrue(-50 <= float(x) <= 850 and -50 <= float(y) <= 650, (number, walker, x, y))


class Counts(unittest.TestCase):
    def counts(self, *args):
        return counts_rows(render_ok("--seed", "5", "--counts", "-", *args).stdout)

    def test_trails_fill_up_then_hold_steady(self):
        counts = self.counts("--frames", "200")
        self.assertEqual(sorted(counts), list(range(1, 201)))
        for k in range(1, 51):
            self.assertEqual(counts[k], (6 * k, 6 * k), f"frame {k}")
        for k in range(51, 201):
            self.assertEqual(counts[k], (306, 300), f"frame {k}")

    def test_trails_fade_out_fifty_frames_into_a_pause(self):
        counts = self.counts("--frames", "130", "--toggle", "60")
        self.assertEqual(counts[60], (306, 300))
        self.assertEqual(counts[61], (300, 294))
        self.assertEqual(counts[109], (12, 6))
        self.assertEqual(counts[110], (6, 0))
        for k in range(111, 131):
            self.assertEqual(counts[k], (0, 0), f"frame {k}")

    def test_a_pause_keeps_the_walkers_where_they_stopped(self):
        # Paused from frame 41 to 90: afterwards the walkers go on exactly as an unpaused run.
        straight = trace_rows(render_ok("--seed", "5", "--frames", "80", "--trace", "-").stdout)
        paused = trace_rows(render_ok("--seed", "5", "--frames", "130", "--toggle", "40,90", "--trace", "-").stdout)
        self.assertFalse([row for row in paused if 41 <= row[0] <= 90])
        shifted = [(f - 50 if f > 90 else f, w, x, y) for f, w, x, y in paused]
        self.assertEqual(shifted, straight)

    def test_toggles_after_the_last_frame_change_nothing(self):
        self.assertEqual(self.counts("--frames", "30", "--toggle", "30,500"), self.counts("--frames", "30"))


class Files(TempDirCase):
    def test_png_is_an_800_by_600_rgb_picture_of_the_last_frame(self):
        render_ok("--seed", "8", "--frames", "150", "--png", self.path("last.png"))
        picture = png.decode(self.read("last.png", "rb"))
        self.assertEqual((picture.width, picture.height, picture.colour, picture.depth, picture.interlace),
                         (WIDTH, HEIGHT, 2, 8, 0))
        self.assertTrue(any(picture.pixels()), "frame 150 is all black")

    def test_first_frame_is_black(self):
        # A fresh walker's first point lies far outside the window.
        render_ok("--seed", "8", "--frames", "1", "--png", self.path("first.png"))
        self.assertFalse(any(png.decode(self.read("first.png", "rb")).pixels()))

    def test_frames_dir_holds_every_frame_and_the_last_matches_png(self):
        render_ok("--seed", "3", "--frames", "12", "--frames-dir", self.path("frames"), "--png", self.path("last.png"))
        names = sorted(os.listdir(self.path("frames")))
        self.assertEqual(names, [f"frame-{k:05d}.png" for k in range(1, 13)])
        self.assertEqual(self.read("frames/frame-00012.png", "rb"), self.read("last.png", "rb"))
        picture = png.decode(self.read("frames/frame-00003.png", "rb"))
        self.assertEqual((picture.width, picture.height), (WIDTH, HEIGHT))

    def test_frames_dir_can_exist_already(self):
        os.mkdir(self.path("out"))
        render_ok("--seed", "3", "--frames", "2", "--frames-dir", self.path("out"))
        self.assertEqual(sorted(os.listdir(self.path("out"))), ["frame-00001.png", "frame-00002.png"])

    def test_trace_to_stdout_equals_trace_to_file(self):
        to_stdout = render_ok("--seed", "4", "--frames", "30", "--trace", "-")
        render_ok("--seed", "4", "--frames", "30", "--trace", self.path("t.csv"))
        self.assertEqual(to_stdout.stdout, self.read("t.csv"))
        self.assertEqual(to_stdout.stderr, "")

    def test_counts_to_stdout_beside_a_trace_file(self):
        result = render_ok("--seed", "4", "--frames", "3", "--trace", self.path("t.csv"), "--counts", "-")
        self.assertEqual(result.stdout, "frame,drawn,live\n1,6,6\n2,12,12\n3,18,18\n")

    def test_outputs_replace_old_files_and_leave_nothing_else(self):
        for name in ("t.csv", "c.csv", "p.png"):
            with open(self.path(name), "w") as f:
                f.write("old")
        render_ok("--seed", "4", "--frames", "5", "--trace", self.path("t.csv"), "--counts", self.path("c.csv"),
                  "--png", self.path("p.png"))
        self.assertEqual(sorted(os.listdir(self.dir)), ["c.csv", "p.png", "t.csv"])
        self.assertTrue(self.read("t.csv").startswith("frame,walker,x,y\n"))
        self.assertTrue(self.read("p.png", "rb").startswith(b"\x89PNG"))

    def test_files_get_the_usual_permissions(self):
        old = os.umask(0o022)
        try:
            render_ok("--seed", "4", "--frames", "2", "--trace", self.path("t.csv"), "--png", self.path("p.png"))
        finally:
            os.umask(old)
        for name in ("t.csv", "p.png"):
            self.assertEqual(os.stat(self.path(name)).st_mode & 0o777, 0o644, name)

    def test_a_replaced_file_keeps_its_permissions(self):
        with open(self.path("t.csv"), "w") as f:
            f.write("old")
        os.chmod(self.path("t.csv"), 0o600)
        render_ok("--seed", "4", "--frames", "2", "--trace", self.path("t.csv"))
        self.assertEqual(os.stat(self.path("t.csv")).st_mode & 0o777, 0o600)

    def test_a_symbolic_link_stays_a_link_to_the_new_file(self):
        os.mkdir(self.path("real"))
        with open(self.path("real/t.csv"), "w") as f:
            f.write("old")
        os.symlink("real/t.csv", self.path("link.csv"))
        render_ok("--seed", "4", "--frames", "2", "--trace", self.path("link.csv"))
        self.assertTrue(os.path.islink(self.path("link.csv")))
        self.assertTrue(self.read("real/t.csv").startswith("frame,walker,x,y\n"))
        self.assertEqual(sorted(os.listdir(self.path("real"))), ["t.csv"])

    def test_a_pipe_taking_the_output_is_given_a_larger_buffer(self):
        # A video frame is megabytes: in a pipe of the usual 64 KiB the reader would wake
        # dozens of times for each. Standard output and a named pipe alike.
        import fcntl
        for where in ("-", "fifo"):
            with self.subTest(output=where):
                reader, writer = os.pipe()
                try:
                    target = "-" if where == "-" else f"/proc/self/fd/{writer}"
                    subprocess.run([BINARY, "--seed", "4", "--frames", "1", "--counts", target], stdout=writer,
                                   pass_fds=(writer,), check=True, timeout=60)
                    self.assertGreaterEqual(fcntl.fcntl(reader, fcntl.F_GETPIPE_SZ), 256 * 1024)
                    self.assertEqual(os.read(reader, 100), b"frame,drawn,live\n1,6,6\n")
                finally:
                    os.close(reader)
                    os.close(writer)

    def test_a_pipe_is_written_in_place_not_replaced(self):
        # Devices and pipes (/dev/stdout, a FIFO) must never be renamed over.
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        # Opened first without blocking, so the data waits in the pipe until read.
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        try:
            render_ok("--seed", "4", "--frames", "3", "--counts", fifo)
            received = os.read(reader, 65536)
        finally:
            os.close(reader)
        self.assertEqual(received, b"frame,drawn,live\n1,6,6\n2,12,12\n3,18,18\n")
        self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))
        self.assertEqual(os.listdir(self.dir), ["fifo"])

    def test_proc_fd_path_writes_into_the_stream_even_when_it_is_a_file(self):
        # /proc/self/fd/1 rather than /dev/stdout: a regression that renamed over the
        # path must fail here, not replace the machine's /dev/stdout.
        with open(self.path("out.csv"), "w") as out:
            inode = os.fstat(out.fileno()).st_ino
            subprocess.run([BINARY, "--seed", "4", "--frames", "2", "--counts", "/proc/self/fd/1"], stdout=out,
                           check=True, timeout=60)
        self.assertEqual(os.stat(self.path("out.csv")).st_ino, inode, "the file was replaced")
        self.assertEqual(self.read("out.csv"), "frame,drawn,live\n1,6,6\n2,12,12\n")

    def test_relative_paths_work(self):
        render_ok("--seed", "4", "--frames", "2", "--png", "p.png", "--trace", "t.csv", cwd=self.dir)
        self.assertEqual(sorted(os.listdir(self.dir)), ["p.png", "t.csv"])


class Durability(TempDirCase):
    """What reaches the disk and in which order, seen through an LD_PRELOAD probe: a file
    is on the disk before it replaces the old one and the rename after it, so a power cut
    leaves the old file or the new; a flush that fails is a failed write; a name as long
    as the file system allows is written, through a temporary name no longer than it."""

    def run_logged(self, *args, fail=False):
        logs = tempfile.TemporaryDirectory(prefix="lumora-sync-log-")
        self.addCleanup(logs.cleanup)
        log = os.path.join(logs.name, "log")
        env = dict(os.environ, LUMORA_SYNC_LOG=log, LUMORA_SYNC_FAIL="1" if fail else "0",
                   LD_PRELOAD=" ".join(filter(None, [SYNC_SHIM, os.environ.get("LD_PRELOAD")])),
                   ASAN_OPTIONS=":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"])))
        result = render("--seed", "2", "--frames", "3", *args, env=env)
        lines = []
        if os.path.exists(log):
            with open(log, encoding="utf-8", errors="surrogateescape") as f:
                lines = [line.rstrip("\n").split(" ", 2) for line in f]
        return result, lines

    def assertPutInPlace(self, lines, target):
        """fsync of a temporary beside `target`, its rename onto `target`, fsync of the folder."""
        target = os.path.realpath(target)
        folder = os.path.dirname(target)
        renames = [i for i, line in enumerate(lines) if line[0] == "rename" and os.path.realpath(line[2]) == target]
        self.assertEqual(len(renames), 1, f"one rename onto {target}: {lines}")
        at = renames[0]
        temporary = os.path.realpath(lines[at][1])
        self.assertEqual(os.path.dirname(temporary), folder)
        self.assertIn(["fsync", temporary], lines[:at], "the file was not on the disk before it replaced the old one")
        self.assertIn(["fsync", folder], lines[at + 1:], "the rename was not put on the disk")
        return os.path.basename(temporary)

    def test_each_file_is_on_the_disk_before_it_replaces_the_old_one(self):
        with open(self.path("p.png"), "w") as f:
            f.write("old")
        result, lines = self.run_logged("--png", self.path("p.png"), "--trace", self.path("t.csv"),
                                        "--video", self.path("v.y4m"), "--frames-dir", self.path("f"))
        self.assertEqual(result.returncode, 0, result.stderr)
        for target in ["p.png", "t.csv", "v.y4m"] + [f"f/frame-{k:05d}.png" for k in (1, 2, 3)]:
            with self.subTest(target=target):
                self.assertPutInPlace(lines, self.path(target))

    def test_a_failed_flush_is_a_failed_write_that_keeps_the_old_file(self):
        os.mkdir(self.path("f"))
        for option, name, target in (("--png", "p.png", "p.png"), ("--trace", "t.csv", "t.csv"),
                                     ("--frames-dir", "f", "f/frame-00001.png")):
            with self.subTest(option=option):
                if option != "--frames-dir":  # the folder's earlier frames go anyway
                    with open(self.path(target), "w") as f:
                        f.write("old")
                result, _ = self.run_logged(option, self.path(name), fail=True)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr, f"lumora-render: {option}: cannot write '{self.path(target)}': "
                                                "Input/output error\n")
                if option == "--frames-dir":
                    self.assertEqual(os.listdir(self.path("f")), [])
                else:
                    self.assertEqual(self.read(target), "old")
                    self.assertEqual(sorted(os.listdir(self.dir)), ["f", name])
                    os.remove(self.path(target))

    def test_names_as_long_as_the_file_system_allows(self):
        longest = os.pathconf(self.dir, "PC_NAME_MAX")
        names = {"ascii": "p" * (longest - 4) + ".png",
                 # Two-byte characters: the temporary name must not cut one in half.
                 "utf-8": "é" * ((longest - 4) // 2) + "x" * ((longest - 4) % 2) + ".png"}
        for kind, name in names.items():
            with self.subTest(kind=kind):
                self.assertEqual(len(name.encode()), longest)
                result, lines = self.run_logged("--png", self.path(name))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(os.listdir(self.dir), [name])
                temporary = self.assertPutInPlace(lines, self.path(name))
                self.assertTrue(temporary.startswith("."), temporary)
                self.assertLessEqual(len(os.fsencode(temporary)), longest)
                os.fsencode(temporary).decode("utf-8")  # whole characters only
                os.remove(self.path(name))


class BadInput(TempDirCase):
    """Every bad command line: status 2, the line naming the option and the pointer to
    --help; every refused output: status 2 and one line; nothing written either way."""

    def setUp(self):
        super().setUp()
        os.mkdir(self.path("out"))
        with open(self.path("a-file"), "w") as f:
            f.write("x")

    def usage_cases(self):
        return [
            # (arguments, text the first line must contain)
            (["--speedy", "3"], "unknown option '--speedy'"),
            (["-s", "3"], "unknown option '-s'"),
            (["-frames", "3"], "unknown option '-frames' (did you mean --frames?)"),
            (["stray"], "unexpected argument 'stray'"),
            (["--seed", "1", "--", "--frames"], "unexpected argument '--frames'"),
            (["--fr", "3"], "ambiguous option '--fr': --frames or --frames-dir?"),
            (["--t", "3"], "ambiguous option '--t': --toggle, --trace, --threads or --trail?"),
            (["--seed"], "--seed: missing number"),
            (["--seed", "--frames", "3"], "--seed: missing number"),
            (["--seed="], "--seed: '' is not a decimal number"),
            (["--seed", "12x"], "--seed: '12x' is not a decimal number"),
            (["--seed", "-1"], "--seed: '-1' is not a decimal number"),
            (["--seed=-1"], "--seed: '-1' is not a decimal number"),
            (["--seed", "+5"], "--seed: '+5' is not a decimal number"),
            (["--seed", " 5"], "--seed: ' 5' is not a decimal number"),
            (["--seed", "0x10"], "--seed: '0x10' is not a decimal number"),
            (["--seed", "4294967296"], "--seed: '4294967296' is outside 0-4294967295"),
            (["--seed", "99999999999999999999999"], "--seed: '99999999999999999999999' is outside 0-4294967295"),
            (["--seed", "1", "--seed", "2"], "--seed: given more than once"),
            (["--seed", "1", "--se=2"], "--seed: given more than once"),
            (["--frames", "0"], "--frames: '0' is below 1"),
            (["--frames", "2147483648"], "--frames: '2147483648' is above 2147483647"),
            (["--frames", "1.5"], "--frames: '1.5' is not a decimal number"),
            (["--frames"], "--frames: missing"),
            (["--toggle", "5,3"], "--toggle: '5,3' is not increasing"),
            (["--toggle", "5,5"], "--toggle: '5,5' is not increasing"),
            (["--toggle", "0"], "--toggle: '0' is below 1"),
            (["--toggle", "3,,4"], "--toggle: '3,,4' has an empty frame number"),
            (["--toggle", "3,"], "--toggle: '3,' has an empty frame number"),
            (["--toggle", "3;4"], "--toggle: '3;4' is not a decimal number"),
            (["--toggle="], "--toggle: '' has an empty frame number"),
            (["--help=yes"], "--help: takes no value"),
            (["--threads", "0"], "--threads: '0' is not a whole number from 1 to 64"),
            (["--threads=65"], "--threads: '65' is not a whole number from 1 to 64"),
            (["--threads"], "--threads: missing value, a whole number from 1 to 64"),
            (["--kernel"], "--kernel: missing kernel name"),
            (["--kernel", "mmx"], "--kernel: 'mmx' is not one of best, scalar, sse2, avx2, avx512"),
            (["--kernel", "AVX2"], "--kernel: 'AVX2' is not one of"),
            (["--kernel", "\x1b[2J\x1b]0;x\x07"], "--kernel: '\\x1b[2J\\x1b]0;x\\x07' is not one of"),
            (["--seed", "7" * 100000], "--seed: '" + "7" * 38 + "..." + "7" * 39 + "' is outside 0-4294967295"),
            (["--png"], "--png: missing file name"),
            (["--png="], "--png: missing file name"),
            (["-x"], "unknown option '-x'"),
            (["-"], "unexpected argument '-'"),
        ]

    def output_cases(self):
        out, missing, a_file = self.path("out"), self.path("missing"), self.path("a-file")
        return [
            (["--png", os.path.join(missing, "x.png")], f"--png: cannot write '{missing}/x.png'"),
            (["--png", out], f"--png: cannot write '{out}': it is a folder"),
            (["--png", os.path.join(a_file, "x.png")], "--png: cannot write"),
            (["--png", os.path.join(missing, "\x1b[2J.png")], f"--png: cannot write '{missing}/\\x1b[2J.png'"),
            (["--trace", os.path.join(missing, "t.csv")], "--trace: cannot write"),
            (["--counts", os.path.join(missing, "c.csv")], "--counts: cannot write"),
            (["--frames-dir", a_file], "--frames-dir: '" + a_file + "' is not a folder"),
            (["--frames-dir", os.path.join(missing, "frames")], "--frames-dir: cannot make folder"),
            # A good output opened before the bad one must vanish again.
            (["--trace", os.path.join(out, "t.csv"), "--counts", os.path.join(out, "c.csv"),
              "--png", os.path.join(missing, "x.png")], "--png: cannot write"),
            (["--png", os.path.join(out, "x.png"), "--frames-dir", os.path.join(missing, "f")], "--frames-dir:"),
            (["--trace", "-", "--counts", "-"], "--counts: standard output"),
            (["--png", "-", "--video", "-"], "--video: standard output"),
            (["--trace", "-", "--png", os.path.join(missing, "x.png")], "--png: cannot write"),
        ]

    def assertRefused(self, args, expected, lines_after):
        result = render(*args, cwd=self.path("out"))
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertEqual(result.stdout, "")
        lines = result.stderr.splitlines()
        self.assertEqual(lines[1:], lines_after, result.stderr[:400])
        self.assertTrue(lines[0].startswith("lumora-render: "), lines[0][:400])
        self.assertIn(expected, lines[0])
        self.assertLess(len(lines[0]), 300, "the line is not bounded")
        self.assertEqual(os.listdir(self.path("out")), [], "left behind")
        self.assertFalse(os.path.exists(self.path("missing")))

    def test_each_bad_command_line(self):
        for args, expected in self.usage_cases():
            with self.subTest(args=[a[:40] for a in args]):
                self.assertRefused(args, expected, TRY.splitlines())

    def test_each_refused_output(self):
        for args, expected in self.output_cases():
            with self.subTest(args=args):
                self.assertRefused(args, expected, [])

    def test_unwritable_output_is_reported_before_any_frame_runs(self):
        start = time.monotonic()
        result = render("--frames", "2000000000", "--trace", self.path("out/t.csv"),
                        "--png", self.path("missing/x.png"))
        self.assertEqual(result.returncode, 2)
        self.assertLess(time.monotonic() - start, 20, "frames ran before the check")
        self.assertEqual(os.listdir(self.path("out")), [])

    def test_a_write_that_fails_midway_leaves_nothing(self):
        # Files may grow to 20 kB only: the PNG and a long trace outgrow that while written.
        def limit_file_size():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # a failed write, not a killed process
            resource.setrlimit(resource.RLIMIT_FSIZE, (20000, 20000))

        out = self.path("out")
        for args, expected in [
            (["--frames", "150", "--png", os.path.join(out, "p.png")], f"--png: cannot write '{out}/p.png': "),
            (["--frames", "2000", "--trace", os.path.join(out, "t.csv")], f"--trace: cannot write '{out}/t.csv': "),
        ]:
            with self.subTest(args=args):
                result = subprocess.run([BINARY, "--seed", "2", *args], capture_output=True, text=True, timeout=60,
                                        preexec_fn=limit_file_size)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(expected, result.stderr)
                self.assertIn("File too large", result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertEqual(os.listdir(out), [], "left behind")

        # Frames written before the failing one stay, complete; the failing one leaves nothing.
        result = subprocess.run([BINARY, "--seed", "2", "--frames", "150", "--frames-dir", os.path.join(out, "f")],
                                capture_output=True, text=True, timeout=60, preexec_fn=limit_file_size)
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn("--frames-dir: cannot write", result.stderr)
        names = sorted(os.listdir(os.path.join(out, "f")))
        self.assertTrue(names, "no frame fitted under the limit")
        self.assertEqual(names, [f"frame-{k:05d}.png" for k in range(1, len(names) + 1)])
        self.assertIn(f"frame-{len(names) + 1:05d}.png", result.stderr)
        png.decode(self.read(f"out/f/{names[-1]}", "rb"))

    def test_standard_output_that_cannot_take_the_bytes_says_why(self):
        # /dev/full: every write fails with ENOSPC. The run stops at the first failed write.
        for option in ("--trace", "--counts", "--png", "--video"):
            with self.subTest(option=option), open("/dev/full", "w") as full:
                start = time.monotonic()
                result = subprocess.run([BINARY, "--seed", "1", "--frames", "20000", option, "-"], stdout=full,
                                        stderr=subprocess.PIPE, text=True, timeout=60)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr, f"lumora-render: {option}: cannot write standard output: "
                                                "No space left on device\n")
                self.assertLess(time.monotonic() - start, 30, "the run went on after the failed write")

    @unittest.skipIf(os.geteuid() == 0, "root writes into read-only folders")
    def test_read_only_folder(self):
        os.chmod(self.path("out"), 0o555)
        try:
            for option in ("--png", "--trace", "--counts"):
                result = render(option, self.path("out/f"))
                self.assertEqual(result.returncode, 2)
                self.assertIn(f"{option}: cannot write", result.stderr)
            result = render("--frames-dir", self.path("out"))
            self.assertEqual(result.returncode, 2)
            self.assertIn("--frames-dir: cannot write", result.stderr)
        finally:
            os.chmod(self.path("out"), 0o755)
        self.assertEqual(os.listdir(self.path("out")), [])


class CommandLine(TempDirCase):
    def test_help(self):
        result = render_ok("--help")
        self.assertTrue(result.stdout.startswith("Usage: lumora-render"))
        for option in ("--seed", "--frames", "--toggle", "--png", "--video", "--frames-dir", "--trace", "--counts",
                       "--version", "-h,"):
            self.assertIn(option, result.stdout)
        for matrix in ("BT.601", "BT.709"):
            self.assertIn(matrix, result.stdout)
        self.assertEqual(result.stderr, "")
        self.assertEqual(render_ok("-h").stdout, result.stdout)
        self.assertEqual(render_ok("--frames", "5", "-h").stdout, result.stdout)

    def test_version(self):
        result = render_ok("--version")
        self.assertRegex(result.stdout, r"^lumora-render \d+\.\d+\.\d+\nCopyright .*\nLicence: MIT\b.*\n$")
        if VERSION:
            self.assertEqual(result.stdout.splitlines()[0], f"lumora-render {VERSION}")

    def test_without_outputs_runs_quietly(self):
        result = render_ok("--seed", "3", "--frames", "10")
        self.assertEqual((result.stdout, result.stderr), ("", ""))

    def test_the_clocks_seed_is_printed_so_the_run_can_be_repeated(self):
        first = render_ok("--frames", "40", "--trace", "-")
        self.assertRegex(first.stderr, r"^lumora-render: seed \d+\n$")
        seed = first.stderr.split()[-1]
        again = render_ok("--seed", seed, "--frames", "40", "--trace", "-")
        self.assertEqual(again.stdout, first.stdout)
        self.assertEqual(again.stderr, "")

    def test_no_progress_when_stderr_is_not_a_terminal(self):
        self.assertEqual(render_ok("--seed", "1", "--frames", "400").stderr, "")

    def on_terminal(self, args, stdout_too=False, interrupt_after=None):
        """Runs lumora-render with standard error (and standard output too, if asked) on a
        pseudo-terminal; returns (status, everything the terminal received). With
        `interrupt_after`, sends SIGINT once that text has appeared."""
        master, slave = pty.openpty()
        seen = b""
        try:
            process = subprocess.Popen([BINARY, *args], stderr=slave,
                                       stdout=slave if stdout_too else subprocess.DEVNULL)
            os.close(slave)
            while True:
                try:
                    chunk = os.read(master, 4096)
                except OSError:  # the terminal closed with the process
                    break
                if not chunk:
                    break
                seen += chunk
                if interrupt_after is not None and interrupt_after in seen:
                    process.send_signal(signal.SIGINT)
                    interrupt_after = None
            status = process.wait(timeout=60)
        finally:
            os.close(master)
        return status, seen

    def test_progress_on_a_terminal_is_wiped_at_the_end(self):
        status, seen = self.on_terminal(["--seed", "1", "--frames", "400", "--counts", self.path("c.csv")])
        self.assertEqual(status, 0)
        self.assertIn(b"frame 400 of 400", seen)
        self.assertTrue(seen.endswith(b"\r\x1b[K"), seen[-40:])
        self.assertNotIn(b"\n", seen)

    def test_no_progress_when_output_goes_to_the_same_terminal(self):
        status, seen = self.on_terminal(["--seed", "1", "--frames", "400", "--counts", "-"], stdout_too=True)
        self.assertEqual(status, 0)
        self.assertNotIn(b"lumora-render: frame", seen)
        self.assertIn(b"400,306,300", seen)

    def test_an_interrupted_progress_line_ends_with_a_newline(self):
        status, seen = self.on_terminal(["--seed", "1", "--frames", "2000000000"], interrupt_after=b"frame ")
        self.assertEqual(status, -signal.SIGINT)
        self.assertIn(b"lumora-render: frame", seen)
        self.assertTrue(seen.endswith(b"\n"), seen[-40:])

    def test_png_or_video_to_standard_output_on_a_terminal_is_refused(self):
        for option in ("--png", "--video"):
            with self.subTest(option=option):
                status, seen = self.on_terminal(["--seed", "1", "--frames", "3", option, "-"], stdout_too=True)
                self.assertEqual(status, 2)
                self.assertEqual(seen.strip().splitlines(),
                                 [f"lumora-render: {option}: standard output is a terminal; redirect it or give a "
                                  "file name".encode()])


class OnlyLastFrame(TempDirCase):
    """With --png alone only the last frame is rasterised; its picture is the one every
    frame drawn would have given."""

    def test_png_alone_equals_the_last_frame_of_a_full_run(self):
        for frames, toggles in [("1", None), ("2", None), ("60", None), ("130", "60"), ("90", "40,70"),
                                ("200", "50,60,61")]:
            with self.subTest(frames=frames, toggles=toggles):
                pause = ["--toggle", toggles] if toggles else []
                render_ok("--seed", "21", "--frames", frames, *pause, "--png", self.path("alone.png"))
                render_ok("--seed", "21", "--frames", frames, *pause, "--frames-dir", self.path("all"))
                self.assertEqual(self.read("alone.png", "rb"), self.read(f"all/frame-{int(frames):05d}.png", "rb"))

    def test_png_to_standard_output_equals_the_file(self):
        render_ok("--seed", "9", "--frames", "70", "--png", self.path("p.png"))
        piped = subprocess.run([BINARY, "--seed", "9", "--frames", "70", "--png", "-"], capture_output=True,
                               timeout=60, check=True)
        self.assertEqual(piped.stdout, self.read("p.png", "rb"))
        self.assertEqual(os.listdir(self.dir), ["p.png"], "a file named '-' appeared")


def read_y4m(data):
    """(header fields, [frame bytes]) of a YUV4MPEG2 stream."""
    header, _, rest = data.partition(b"\n")
    fields = header.split(b" ")
    width = int(next(f for f in fields if f.startswith(b"W"))[1:])
    height = int(next(f for f in fields if f.startswith(b"H"))[1:])
    size = width * height * 3 // 2
    frames = []
    while rest:
        marker, _, rest = rest.partition(b"\n")
        assert marker == b"FRAME", marker[:20]
        frames.append(rest[:size])
        assert len(frames[-1]) == size, "short frame"
        rest = rest[size:]
    return fields, frames


class Video(TempDirCase):
    HEADER = b"YUV4MPEG2 W800 H600 F125:2 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED"

    def test_stream_has_the_header_and_one_frame_a_frame(self):
        render_ok("--seed", "5", "--frames", "12", "--video", self.path("v.y4m"))
        fields, frames = read_y4m(self.read("v.y4m", "rb"))
        self.assertEqual(b" ".join(fields), self.HEADER)
        self.assertEqual(len(frames), 12)
        # Frame 1 is black: luma 16, chroma 128.
        self.assertEqual(frames[0], bytes([16]) * (WIDTH * HEIGHT) + bytes([128]) * (WIDTH * HEIGHT // 2))
        self.assertNotEqual(frames[11], frames[0])

    def test_standard_output_and_frames_dir_together_match_the_file(self):
        render_ok("--seed", "5", "--frames", "6", "--video", self.path("v.y4m"))
        piped = subprocess.run([BINARY, "--seed", "5", "--frames", "6", "--video", "-", "--frames-dir",
                                self.path("f")], capture_output=True, timeout=60, check=True)
        self.assertEqual(piped.stdout, self.read("v.y4m", "rb"))
        self.assertEqual(len(os.listdir(self.path("f"))), 6)

    def decode(self, ffmpeg, video, frame):
        return subprocess.run([ffmpeg, "-v", "error", "-i", video, "-vf", f"select=eq(n\\,{frame - 1})",
                               "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                              capture_output=True, timeout=60, check=True).stdout

    def assertShowsThePng(self, decoded, png_name):
        # Tolerance: 4:2:0 keeps one colour per 2 x 2 block, and the glow's colour edges
        # are soft, so the decoded picture stays close to the PNG everywhere. A wrong
        # matrix shifts the comets' colours: the lit pixels' mean difference catches it
        # where the whole frame's, mostly black, would not.
        expected = png.decode(self.read(png_name, "rb")).pixels()
        self.assertEqual(len(decoded), len(expected))
        differences = [abs(a - b) for a, b in zip(decoded, expected)]
        mean = sum(differences) / len(differences)
        within = sum(1 for d in differences if d <= 12) / len(differences)
        lit = [d for k, d in enumerate(differences) if any(expected[k - k % 3:k - k % 3 + 3])]
        self.assertTrue(lit, "the frame is black: nothing was compared")
        lit_mean = sum(lit) / len(lit)
        self.assertLessEqual(mean, 1.0, f"mean difference {mean:.3f} levels")
        self.assertGreaterEqual(within, 0.999, f"{within:.5f} of the channels within 12 levels")
        self.assertLessEqual(lit_mean, 2.0, f"mean difference of the lit pixels {lit_mean:.3f} levels")

    def test_ffmpeg_decodes_the_frames_as_the_pngs_show_them(self):
        ffmpeg = shutil.which("ffmpeg")
        self.assertIsNotNone(ffmpeg, "ffmpeg is missing: scripts/install-deps.sh test installs it")
        render_ok("--seed", "6", "--frames", "150", "--toggle", "120", "--video", self.path("v.y4m"),
                  "--frames-dir", self.path("f"))
        for frame in (60, 150):
            with self.subTest(frame=frame):
                self.assertShowsThePng(self.decode(ffmpeg, self.path("v.y4m"), frame), f"f/frame-{frame:05d}.png")

    def test_encoded_and_tagged_as_the_readme_says_it_shows_the_pngs_colours_at_every_size(self):
        # Below 720 lines the stream is BT.601, from 720 up BT.709, as players assume for
        # untagged video; the encoded file is tagged so (lossless here, to compare).
        ffmpeg = shutil.which("ffmpeg")
        self.assertIsNotNone(ffmpeg, "ffmpeg is missing: scripts/install-deps.sh test installs it")
        for size, matrix in (("800x600", "smpte170m"), ("1280x720", "bt709")):
            with self.subTest(size=size):
                render_ok("--seed", "6", "--frames", "60", "--size", size, "--video", self.path(f"{size}.y4m"),
                          "--png", self.path(f"{size}.png"))
                encoded = self.path(f"{size}.mp4")
                subprocess.run([ffmpeg, "-v", "error", "-i", self.path(f"{size}.y4m"), "-vf",
                                f"setparams=colorspace={matrix}:color_primaries=bt709:color_trc=bt709",
                                "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p", encoded],
                               capture_output=True, timeout=120, check=True)
                self.assertShowsThePng(self.decode(ffmpeg, encoded, 60), f"{size}.png")


class SameFile(TempDirCase):
    """Two outputs that are one file: status 2, one line, and nothing written or changed."""

    def test_each_pair_of_outputs_naming_one_file(self):
        os.mkdir(self.path("out"))
        os.mkdir(self.path("frames"))
        with open(self.path("out/old.csv"), "w") as f:
            f.write("old")
        os.symlink("old.csv", self.path("out/link.csv"))
        os.symlink("out", self.path("outlink"))
        out = self.path("out")
        cases = [
            (["--png", f"{out}/x.png", "--trace", f"{out}/x.png"], "--trace: '{out}/x.png' is the same file as --png's"),
            (["--trace", f"{out}/a.csv", "--counts", f"{out}/a.csv"], "--counts: "),
            (["--trace", f"{out}/old.csv", "--counts", f"{out}/link.csv"], "--counts: "),
            (["--trace", f"{out}/t.csv", "--counts", self.path("outlink/t.csv")], "--counts: "),
            (["--trace", "t.csv", "--counts", f"{out}/t.csv"], "--counts: "),
            (["--trace", "-", "--counts", "-"], "--counts: standard output is the same file as --trace's"),
            (["--png", "-", "--trace", "-"], "--trace: standard output"),
            (["--video", "-", "--counts", "-"], "--counts: standard output"),
            (["--video", f"{out}/v.y4m", "--png", f"{out}/v.y4m"], "--video: "),
            (["--frames-dir", self.path("frames"), "--png", self.path("frames/frame-00003.png")],
             "is one of --frames-dir's frame files"),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                result = render("--seed", "1", "--frames", "3", *args, cwd=out)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertIn(expected.replace("{out}", out), result.stderr)
                self.assertEqual(sorted(os.listdir(out)), ["link.csv", "old.csv"])
                self.assertEqual(os.listdir(self.path("frames")), [])
                self.assertEqual(self.read("out/old.csv"), "old")

    def test_standard_output_redirected_into_a_file_another_output_names(self):
        with open(self.path("t.csv"), "w") as out:
            result = subprocess.run([BINARY, "--seed", "1", "--frames", "3", "--counts", "-", "--trace",
                                     self.path("t.csv")], stdout=out, stderr=subprocess.PIPE, text=True, timeout=60)
        self.assertEqual(result.returncode, 2)
        self.assertIn("standard output is the same file as --trace's", result.stderr)
        self.assertEqual(self.read("t.csv"), "")

    def test_different_files_and_shared_devices_are_fine(self):
        render_ok("--seed", "1", "--frames", "3", "--trace", self.path("a.csv"), "--counts", self.path("b.csv"),
                  "--png", self.path("a.png"), "--video", self.path("a.y4m"))
        render_ok("--seed", "1", "--frames", "3", "--trace", os.devnull, "--counts", os.devnull)
        self.assertEqual(sorted(os.listdir(self.dir)), ["a.csv", "a.png", "a.y4m", "b.csv"])


class StaleFrames(TempDirCase):
    """--frames-dir removes the frames an earlier run left, and nothing else, so the folder
    never mixes two runs' frames, also when a run fails part-way."""

    def test_only_the_tools_own_frame_files_past_the_last_frame_go(self):
        os.mkdir(self.path("f"))
        keep = ["frame-00001.txt", "frame-0007.png", "frame-00000.png", "frame-00009.png.bak", "my-frame-00009.png",
                "frame-00009.PNG", "notes.txt", "frame-99999999999.png", "frame-+0009.png",
                "καρέ-00009.png", "frame-0000\uff19.png"]  # a fullwidth 9
        gone = ["frame-00004.png", "frame-00009.png", "frame-99999.png", "frame-100000.png"]
        for name in keep + gone:
            with open(self.path(f"f/{name}"), "w") as f:
                f.write("old")
        os.mkdir(self.path("f/frame-00010.png"))  # a folder of that name stays
        render_ok("--seed", "1", "--frames", "3", "--frames-dir", self.path("f"))
        expected = sorted(keep + ["frame-00010.png"] + [f"frame-{k:05d}.png" for k in (1, 2, 3)])
        self.assertEqual(sorted(os.listdir(self.path("f"))), expected)
        self.assertEqual(self.read("f/frame-0007.png"), "old")

    def test_a_run_as_long_as_the_old_one_replaces_every_frame(self):
        render_ok("--seed", "1", "--frames", "5", "--frames-dir", self.path("f"))
        render_ok("--seed", "2", "--frames", "5", "--frames-dir", self.path("f"))
        render_ok("--seed", "2", "--frames", "5", "--frames-dir", self.path("g"))
        self.assertEqual(sorted(os.listdir(self.path("f"))), sorted(os.listdir(self.path("g"))))
        for name in os.listdir(self.path("g")):
            self.assertEqual(self.read(f"f/{name}", "rb"), self.read(f"g/{name}", "rb"), name)

    def test_a_run_that_fails_part_way_leaves_only_its_own_frames(self):
        os.mkdir(self.path("f"))
        for k in range(1, 11):
            with open(self.path(f"f/frame-{k:05d}.png"), "w") as f:
                f.write("old")
        os.remove(self.path("f/frame-00005.png"))
        os.mkdir(self.path("f/frame-00005.png"))  # frame 5 cannot be written
        result = render("--seed", "1", "--frames", "10", "--frames-dir", self.path("f"))
        self.assertEqual(result.returncode, 2)
        self.assertIn("--frames-dir: cannot write '" + self.path("f/frame-00005.png") + "'", result.stderr)
        self.assertEqual(sorted(os.listdir(self.path("f"))), [f"frame-{k:05d}.png" for k in range(1, 6)])
        for k in range(1, 5):
            self.assertTrue(self.read(f"f/frame-{k:05d}.png", "rb").startswith(b"\x89PNG"), k)

    def test_a_refused_command_line_removes_nothing(self):
        os.mkdir(self.path("f"))
        with open(self.path("f/frame-00009.png"), "w") as f:
            f.write("old")
        result = render("--frames", "3", "--frames-dir", self.path("f"), "--png", self.path("missing/p.png"))
        self.assertEqual(result.returncode, 2)
        self.assertEqual(os.listdir(self.path("f")), ["frame-00009.png"])


NOBODY = 65534


def as_nobody():
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)


def environment_for_nobody():
    """The environment less the sanitizer settings that name files (suppressions, report
    folders) an ordinary user may not be able to reach; a report then goes to stderr."""
    env = dict(os.environ)
    for key in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
        if key in env:
            kept = [item for item in env[key].split(":") if not item.startswith(("suppressions=", "log_path="))]
            env[key] = ":".join(kept)
    return env


class Ownership(TempDirCase):
    """A file it may replace keeps owner, group and mode; a file it may not write is refused
    as a shell's '>' refuses it. Runs the tool as an ordinary user (nobody) when the tests
    run as root."""

    @classmethod
    def setUpClass(cls):
        # A copy the ordinary user can surely run: the build folder may lie where it cannot.
        cls._bin = tempfile.TemporaryDirectory(prefix="lumora-render-bin-")
        os.chmod(cls._bin.name, 0o755)
        cls.binary = shutil.copy(BINARY, cls._bin.name)

    @classmethod
    def tearDownClass(cls):
        cls._bin.cleanup()

    def setUp(self):
        super().setUp()
        os.chmod(self.dir, 0o777)

    def run_as_user(self, *args):
        if os.geteuid() == 0:
            return subprocess.run([self.binary, *args], capture_output=True, text=True, timeout=60,
                                  preexec_fn=as_nobody, env=environment_for_nobody(), cwd=self.dir)
        return render(*args)

    def make(self, name, mode, uid=None, gid=None):
        with open(self.path(name), "w") as f:
            f.write("old")
        os.chmod(self.path(name), mode)
        if uid is not None:
            os.chown(self.path(name), uid, gid)

    def test_a_read_only_file_is_refused_and_left_alone(self):
        for option in ("--trace", "--counts", "--png", "--video"):
            with self.subTest(option=option):
                self.make("ro", 0o444, *((NOBODY, NOBODY) if os.geteuid() == 0 else ()))
                before = os.stat(self.path("ro"))
                result = self.run_as_user("--seed", "1", "--frames", "2", option, self.path("ro"))
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stderr, f"lumora-render: {option}: cannot write '{self.path('ro')}': "
                                                "Permission denied\n")
                after = os.stat(self.path("ro"))
                self.assertEqual((after.st_ino, after.st_mode, after.st_gid), (before.st_ino, before.st_mode, before.st_gid))
                self.assertEqual(self.read("ro"), "old")
                self.assertEqual(os.listdir(self.dir), ["ro"])
                os.remove(self.path("ro"))

    @unittest.skipIf(os.geteuid() != 0, "needs root to make files of other owners")
    def test_a_replaced_file_keeps_owner_group_and_mode(self):
        # Root replacing another user's file; nobody replacing a file whose group it is
        # not in (written in place, as '>' would, so the group stays).
        for who, uid, gid, mode in [("root", NOBODY, NOBODY, 0o640), ("root", 0, NOBODY, 0o604),
                                    ("nobody", NOBODY, 0, 0o664), ("nobody", 0, 0, 0o666)]:
            with self.subTest(who=who, uid=uid, gid=gid, mode=oct(mode)):
                self.make("t.csv", mode, uid, gid)
                run = self.run_as_user if who == "nobody" else render
                result = run("--seed", "1", "--frames", "2", "--trace", self.path("t.csv"))
                self.assertEqual(result.returncode, 0, result.stderr)
                info = os.stat(self.path("t.csv"))
                self.assertEqual((info.st_uid, info.st_gid, info.st_mode & 0o7777), (uid, gid, mode))
                self.assertTrue(self.read("t.csv").startswith("frame,walker,x,y\n"))
                self.assertEqual(os.listdir(self.dir), ["t.csv"])
                os.remove(self.path("t.csv"))


    @unittest.skipIf(os.geteuid() != 0, "needs root to make files of other owners")
    def test_a_file_it_may_write_in_a_folder_it_may_not_is_written_in_place(self):
        # The folder takes no temporary file from nobody; whatever the file's group, a
        # file nobody may write is written where it is, as '>' would.
        os.mkdir(self.path("sealed"), 0o755)
        for uid, gid, mode in [(NOBODY, NOBODY, 0o644), (NOBODY, 0, 0o644), (0, NOBODY, 0o664)]:
            with self.subTest(uid=uid, gid=gid, mode=oct(mode)):
                self.make("sealed/t.csv", mode, uid, gid)
                before = os.stat(self.path("sealed/t.csv"))
                result = self.run_as_user("--seed", "1", "--frames", "2", "--trace", self.path("sealed/t.csv"))
                self.assertEqual(result.returncode, 0, result.stderr)
                after = os.stat(self.path("sealed/t.csv"))
                self.assertEqual((after.st_ino, after.st_uid, after.st_gid, after.st_mode & 0o7777),
                                 (before.st_ino, uid, gid, mode))
                self.assertTrue(self.read("sealed/t.csv").startswith("frame,walker,x,y\n"))
                self.assertEqual(os.listdir(self.path("sealed")), ["t.csv"])
        # One nobody may not write is refused, as before.
        self.make("sealed/t.csv", 0o644, 0, 0)
        result = self.run_as_user("--seed", "1", "--frames", "2", "--trace", self.path("sealed/t.csv"))
        self.assertEqual((result.returncode, result.stderr),
                         (2, f"lumora-render: --trace: cannot write '{self.path('sealed/t.csv')}': Permission denied\n"))


class ToggleFile(TempDirCase):
    def trace(self, *toggle):
        return render_ok("--seed", "4", "--frames", "120", *toggle, "--trace", "-").stdout

    def test_files_give_the_same_run_as_the_command_line(self):
        expected = self.trace("--toggle", "10,30,50,70")
        for text in ["10,30,50,70\n", "10\n30\n50\n70\n", "10 30\n\n50, 70", "  10\t30 ,50\r\n70\r\n"]:
            with self.subTest(text=text):
                with open(self.path("toggles"), "w", newline="") as f:
                    f.write(text)
                self.assertEqual(self.trace("--toggle", "@" + self.path("toggles")), expected)

    def test_bad_files_are_refused_with_the_line(self):
        missing = self.path("missing")
        cases = [
            ("5\n3\n", "--toggle: '{f}' line 2 is not increasing (3 after 5)"),
            ("5\nx\n", "--toggle: '{f}' line 2: 'x' is not a decimal number"),
            ("5,,6\n", "--toggle: '{f}' line 1 has an empty frame number"),
            ("0\n", "--toggle: '{f}' line 1: '0' is below 1"),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                with open(self.path("toggles"), "w") as f:
                    f.write(text)
                result = render("--toggle", "@" + self.path("toggles"))
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr, "lumora-render: " + expected.replace("{f}", self.path("toggles")) + "\n" + TRY)
        result = render("--toggle", "@" + missing)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr, f"lumora-render: --toggle: cannot read '{missing}': No such file or directory\n" + TRY)

    def test_a_file_is_read_up_to_16_mib(self):
        limit = 16 * 1024 * 1024
        expected = self.trace("--toggle", "5")
        for size in (limit, limit + 1):
            with self.subTest(size=size):
                with open(self.path("toggles"), "wb") as f:
                    f.write(b" " * (size - 2) + b"5\n")
                result = render("--seed", "4", "--frames", "120", "--toggle", "@" + self.path("toggles"), "--trace", "-")
                if size == limit:
                    self.assertEqual((result.returncode, result.stdout), (0, expected), result.stderr)
                else:
                    self.assertEqual(result.returncode, 2)
                    self.assertEqual(result.stderr,
                                     f"lumora-render: --toggle: '{self.path('toggles')}' is larger than 16 MiB\n" + TRY)
        # A file without end is refused as soon as the limit is passed, not read for ever.
        result = render("--toggle", "@/dev/zero")
        self.assertEqual((result.returncode, result.stderr),
                         (2, "lumora-render: --toggle: '/dev/zero' is larger than 16 MiB\n" + TRY))

    def test_toggles_past_the_last_frame_give_one_warning(self):
        for toggles, warning in [("5,40", "frame 40 lies past the last frame (30) and changes nothing"),
                                 ("40,50,60", "3 frames from 40 on lie past the last frame (30) and change nothing"),
                                 ("5,30", None)]:
            with self.subTest(toggles=toggles):
                result = render_ok("--seed", "1", "--frames", "30", "--toggle", toggles)
                self.assertEqual(result.stderr, f"lumora-render: warning: --toggle: {warning}\n" if warning else "")


class Signals(TempDirCase):
    """A signal that ends the run removes its unfinished files; one ignored when the run
    started (nohup's SIGHUP, a background job's SIGINT) stays ignored."""

    def start_long_run(self, ignored=None, **popen):
        def ignore():
            if ignored is not None:
                signal.signal(ignored, signal.SIG_IGN)
        process = subprocess.Popen([BINARY, "--seed", "1", "--frames", "2000000000", "--trace", self.path("t.csv"),
                                    "--png", self.path("p.png"), *popen.pop("args", ())],
                                   stderr=subprocess.PIPE, preexec_fn=ignore, **popen)
        self.addCleanup(process.stderr.close)
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait()))
        deadline = time.monotonic() + 20
        while len(os.listdir(self.dir)) < 2 and time.monotonic() < deadline:
            time.sleep(0.01)
        self.assertEqual(len(os.listdir(self.dir)), 2, "temporary files never appeared")
        time.sleep(0.2)
        return process

    def test_a_signal_that_ends_the_run_leaves_no_file(self):
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                process = self.start_long_run()
                process.send_signal(sig)
                self.assertEqual(process.wait(timeout=20), -sig)
                self.assertEqual(os.listdir(self.dir), [])

    def test_a_signal_ignored_at_start_stays_ignored(self):
        for sig in (signal.SIGHUP, signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=sig.name):
                process = self.start_long_run(ignored=sig)
                process.send_signal(sig)
                with self.assertRaises(subprocess.TimeoutExpired, msg=f"{sig.name} ended the run"):
                    process.wait(timeout=1)
                self.assertEqual(len(os.listdir(self.dir)), 2)
                # Another signal still ends it, and still cleans up.
                other = signal.SIGINT if sig != signal.SIGINT else signal.SIGTERM
                process.send_signal(other)
                self.assertEqual(process.wait(timeout=20), -other)
                self.assertEqual(os.listdir(self.dir), [])

    def test_an_ignored_sigpipe_is_a_failed_write(self):
        # With SIGPIPE ignored a reader that goes away is a write error: one line,
        # status 2, and the unfinished files removed.
        process = self.start_long_run(ignored=signal.SIGPIPE, args=("--counts", "-"), stdout=subprocess.PIPE)
        process.stdout.close()
        self.assertEqual(process.wait(timeout=20), 2)
        self.assertEqual(process.stderr.read(), b"lumora-render: --counts: cannot write standard output: Broken pipe\n")
        self.assertEqual(os.listdir(self.dir), [])


class ClosedDescriptors(TempDirCase):
    """A run started with descriptor 0, 1 or 2 closed, as cron jobs, daemons and some
    harnesses start programs: every output file holds its own bytes and nothing else (a
    file opened first would otherwise take the missing number and receive what was meant
    for standard output or error), and an output asked of a standard output that was not
    there, or that standard error shares, is refused."""

    FRAMES = 3

    def run_closed(self, descriptor, *args, **kwargs):
        # No --seed: the clock's seed line goes to standard error, wherever that is.
        return subprocess.run([BINARY, "--frames", str(self.FRAMES), *args], capture_output=True, timeout=60,
                              preexec_fn=lambda: os.close(descriptor), **kwargs)

    def assertOfItsKind(self, option, path):
        if option == "--frames-dir":
            self.assertEqual(sorted(os.listdir(path)), [f"frame-{k:05d}.png" for k in range(1, self.FRAMES + 1)])
            for name in os.listdir(path):
                self.assertOfItsKind("--png", os.path.join(path, name))
            return
        with open(path, "rb") as f:
            data = f.read()
        if option == "--png":
            picture = png.decode(data)
            self.assertEqual((picture.width, picture.height), (WIDTH, HEIGHT))
        elif option == "--video":
            fields, frames = read_y4m(data)
            self.assertEqual(fields[0], b"YUV4MPEG2")
            self.assertEqual(len(frames), self.FRAMES)
        elif option == "--trace":
            rows = trace_rows(data.decode())
            self.assertEqual([row[:2] for row in rows], [(f, w) for f in range(1, self.FRAMES + 1) for w in range(6)])
        else:
            self.assertEqual(sorted(counts_rows(data.decode())), list(range(1, self.FRAMES + 1)))

    def test_each_output_with_each_standard_descriptor_closed(self):
        for option, name in (("--png", "p.png"), ("--video", "v.y4m"), ("--trace", "t.csv"), ("--counts", "c.csv"),
                             ("--frames-dir", "f")):
            for descriptor in (0, 1, 2):
                with self.subTest(option=option, closed=descriptor):
                    self.empty_folder()
                    result = self.run_closed(descriptor, option, self.path(name))
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertOfItsKind(option, self.path(name))
                    self.assertEqual(os.listdir(self.dir), [name])

    def test_standard_output_that_was_closed_is_refused(self):
        for option in ("--png", "--video", "--trace", "--counts"):
            with self.subTest(option=option):
                self.empty_folder()
                result = self.run_closed(1, option, "-", "--png" if option != "--png" else "--trace",
                                         self.path("other"))
                self.assertEqual((result.returncode, result.stderr.decode()),
                                 (2, f"lumora-render: {option}: cannot write standard output: Bad file descriptor\n"))
                self.assertEqual(os.listdir(self.dir), [])

    def test_standard_error_into_standard_outputs_file_or_pipe_is_refused(self):
        for option in ("--png", "--video", "--trace", "--counts"):
            expected = (f"lumora-render: {option}: standard output is also standard error, whose messages would go "
                        "into it; give standard error a place of its own\n")
            with self.subTest(option=option, into="a file"):
                with open(self.path("out"), "wb") as out:
                    result = subprocess.run([BINARY, "--frames", "3", option, "-"], stdout=out,
                                            stderr=subprocess.STDOUT, timeout=60)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(self.read("out"), expected)
            with self.subTest(option=option, into="a pipe"):
                result = subprocess.run([BINARY, "--frames", "3", option, "-"], stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, timeout=60)
                self.assertEqual((result.returncode, result.stdout.decode()), (2, expected))


class OneWriter(TempDirCase):
    """A --frames-dir that one run writes into is refused to every other, however it is
    named, and the first run's frames stay as they are; a folder moved while a run writes
    into it still receives every frame, and no temporary file is left in it."""

    SIZE = ("--size", "160x120")

    def start(self, *args):
        process = subprocess.Popen([BINARY, *args], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.addCleanup(process.stderr.close)
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait()))
        return process

    def wait_for_frames(self, folder, count):
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if os.path.exists(os.path.join(folder, f"frame-{count:05d}.png")):
                return
            time.sleep(0.01)
        self.fail(f"frame {count} never appeared in {folder}")

    def test_a_second_writer_is_refused_whatever_the_folders_name(self):
        folder = self.path("f")
        first = self.start("--seed", "4", "--frames", "2000000000", *self.SIZE, "--frames-dir", folder)
        self.wait_for_frames(folder, 8)
        os.symlink("f", self.path("link"))
        spellings = [folder, folder + "/", folder + "/.", "./f", "link"]
        # All at once, as several jobs started together would.
        others = [subprocess.Popen([BINARY, "--seed", str(5 + k), "--frames", "3", *self.SIZE, "--frames-dir", name],
                                   cwd=self.dir, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
                  for k, name in enumerate(spellings)]
        for name, other in zip(spellings, others):
            with self.subTest(spelling=name):
                _, stderr = other.communicate(timeout=60)
                self.assertEqual((other.returncode, stderr),
                                 (2, f"lumora-render: --frames-dir: '{name}' is being written by another "
                                     "lumora-render\n"))
        # Nothing of the first run's was removed, and its frame 8 is the one its seed draws.
        frames = sorted(n for n in os.listdir(folder) if not n.startswith("."))
        self.assertEqual(frames, [f"frame-{k:05d}.png" for k in range(1, len(frames) + 1)])
        render_ok("--seed", "4", "--frames", "8", *self.SIZE, "--png", self.path("eighth.png"))
        self.assertEqual(self.read("f/frame-00008.png", "rb"), self.read("eighth.png", "rb"))
        first.send_signal(signal.SIGTERM)
        self.assertEqual(first.wait(timeout=20), -signal.SIGTERM)
        self.assertEqual([n for n in os.listdir(folder) if not n.startswith("frame-")], [])

    def test_a_folder_moved_mid_run_receives_every_frame_and_no_temporary_file(self):
        frames = 1000  # at 800 x 600 seconds of work: the move comes long before the end
        run = self.start("--seed", "4", "--frames", str(frames), "--frames-dir", self.path("f"))
        self.wait_for_frames(self.path("f"), 3)
        os.rename(self.path("f"), self.path("moved"))
        self.assertEqual(run.wait(timeout=120), 0, run.stderr.read())
        self.assertEqual(sorted(os.listdir(self.path("moved"))), [f"frame-{k:05d}.png" for k in range(1, frames + 1)])
        self.assertEqual(os.listdir(self.dir), ["moved"])

    def test_a_signal_after_the_folder_moved_leaves_no_temporary_file(self):
        run = self.start("--seed", "4", "--frames", "2000000000", "--frames-dir", self.path("f"))
        self.wait_for_frames(self.path("f"), 3)
        os.rename(self.path("f"), self.path("moved"))
        self.wait_for_frames(self.path("moved"), 6)  # still writing, into the folder where it is now
        run.send_signal(signal.SIGTERM)
        self.assertEqual(run.wait(timeout=20), -signal.SIGTERM)
        self.assertEqual([n for n in os.listdir(self.path("moved")) if not n.startswith("frame-")], [])


class LinkedOutputs(TempDirCase):
    """An output named by a symbolic link writes the file the link leads to, as a shell's
    '>' does: made when it is missing, the link left as it is; a link into a missing folder
    or a loop of links is refused."""

    HEADERS = {"--png": b"\x89PNG", "--video": b"YUV4MPEG2 ", "--trace": b"frame,walker,x,y\n",
               "--counts": b"frame,drawn,live\n"}

    def cases(self):
        elsewhere = self.path("elsewhere")
        return [
            # (what, {link: where it points}, the file written, or None and the error)
            ("to a file", {"out": "elsewhere/old"}, "elsewhere/old", None),
            ("dangling, beside it", {"out": "new"}, "new", None),
            ("dangling, into another folder", {"out": "elsewhere/new"}, "elsewhere/new", None),
            ("dangling, absolute", {"out": os.path.join(elsewhere, "new")}, "elsewhere/new", None),
            ("dangling, relative to its own folder", {"elsewhere/out": "new"}, "elsewhere/new", None),
            ("a chain, dangling", {"out": "middle", "middle": "elsewhere/new"}, "elsewhere/new", None),
            ("into a missing folder", {"out": "missing/new"}, None, "No such file or directory"),
            ("a loop", {"out": "loop", "loop": "out"}, None, "Too many levels of symbolic links"),
        ]

    def test_each_kind_of_link_for_each_output(self):
        for option, header in self.HEADERS.items():
            for what, links, written, error in self.cases():
                with self.subTest(option=option, link=what):
                    self.empty_folder()
                    os.makedirs(self.path("elsewhere"))
                    with open(self.path("elsewhere/old"), "w") as f:
                        f.write("old")
                    for link, target in links.items():
                        os.symlink(target, self.path(link))
                    named = next(iter(links))
                    result = render("--seed", "1", "--frames", "2", option, self.path(named))
                    for link, target in links.items():
                        self.assertTrue(os.path.islink(self.path(link)), f"{link} was replaced by a file")
                        self.assertEqual(os.readlink(self.path(link)), target, "the link changed")
                    if written is not None:
                        self.assertEqual(result.returncode, 0, result.stderr)
                        self.assertTrue(self.read(written, "rb").startswith(header))
                    else:
                        self.assertEqual((result.returncode, result.stderr),
                                         (2, f"lumora-render: {option}: cannot write '{self.path(named)}': {error}\n"))
                        self.assertEqual(self.read("elsewhere/old"), "old")
                    for folder in (self.dir, self.path("elsewhere")):
                        self.assertEqual([n for n in os.listdir(folder) if ".tmp-" in n], [], "a temporary was left")


class Exhaustion(TempDirCase):
    """A run that the system cannot give enough memory or descriptors says which it ran
    out of, in one line, and leaves no file behind. (Run in the normal build only: the
    sanitizers' own memory does not fit a limit of address space.)"""

    def limited(self, limit, value):
        return lambda: resource.setrlimit(limit, (value, value))

    def test_each_exhaustion_is_named(self):
        # A 16384 x 16384 picture needs some 2 GiB; the run is given 512 MiB of address space.
        big = ("--size", "16384x16384", "--frames", "2", "--png", self.path("p.png"))
        for what, limit, value, args, status, line in [
                ("memory", resource.RLIMIT_AS, 512 << 20, big, 1, "out of memory"),
                ("descriptors", resource.RLIMIT_NOFILE, 4, ("--png", self.path("p.png"), "--trace", self.path("t.csv")),
                 2, f"--png: cannot write '{self.path('p.png')}': Too many open files")]:
            with self.subTest(what=what):
                result = render("--seed", "1", *args, preexec_fn=self.limited(limit, value))
                self.assertEqual((result.returncode, result.stderr), (status, f"lumora-render: {line}\n"))
                self.assertEqual(os.listdir(self.dir), [])


def digest(data):
    return hashlib.sha256(data).hexdigest()


class Settings(TempDirCase):
    """The settings: given at their defaults they change nothing, to the byte; otherwise
    the counts and traces show what each means."""

    # Seed 7, 300 frames, Space at the end of frames 200 and 260: the trace, the counts
    # and the last picture's pixels as the animation has always drawn them.
    GOLDEN_RUN = ("--seed", "7", "--frames", "300", "--toggle", "200,260")
    GOLDEN = {"trace": "6e2b5e7ab8e375bebadb38fe4ad73ffdc4a49f713277efc150548611de011634",
              "counts": "b1ec0006c851ce92a868ae4ef6e9155dacfd1ccb8e1eb3e4a01b609c540196c7",
              "pixels": "1b42104b36261443683462c4973d23bb8459804881d9d5f413f17cf37165162d"}

    def outputs(self, *settings):
        render_ok(*self.GOLDEN_RUN, *settings, "--png", self.path("last.png"), "--trace", self.path("trace.csv"),
                  "--counts", self.path("counts.csv"))
        return {"trace": digest(self.read("trace.csv", "rb")), "counts": digest(self.read("counts.csv", "rb")),
                "pixels": digest(bytes(png.read(self.path("last.png")).pixels()))}

    def test_the_defaults_in_any_spelling_give_todays_bytes(self):
        for settings in ([], ["--comets", "6", "--speed", "1", "--trail", "51"], ["--speed=1.0", "--trail=051"],
                         ["--speed", "1.000"], ["--draw-every", "1"],
                         # Shown frames only: the points, counts and the last frame are the same.
                         ["--draw-every", "3"], ["--draw-every=8"]):
            with self.subTest(settings=settings):
                self.assertEqual(self.outputs(*settings), self.GOLDEN)

    def test_counts_and_traces_show_what_each_setting_means(self):
        # comets, speed, trail
        for comets, speed, trail in ((1, "1", 2), (3, "0.25", 51), (7, "1", 13), (12, "1.5", 80),
                                     (24, "1", 100), (60, "4", 255)):
            with self.subTest(comets=comets, speed=speed, trail=trail):
                pause = trail + 20
                result = render_ok("--seed", "11", "--frames", str(pause + trail + 2), "--toggle", str(pause),
                                   "--comets", str(comets), "--speed", speed, "--trail", str(trail),
                                   "--counts", self.path("counts.csv"), "--trace", self.path("trace.csv"))
                self.assertEqual(result.stderr, "")
                counts = counts_rows(self.read("counts.csv"))
                # Filling up, then comets x trail drawn in every frame while moving.
                for frame in range(1, trail):
                    self.assertEqual(counts[frame], (comets * frame, comets * frame), f"frame {frame}")
                for frame in range(trail, pause + 1):
                    self.assertEqual(counts[frame], (comets * trail, comets * (trail - 1)), f"frame {frame}")
                # Paused: the last points made are drawn for the trail's length and then gone.
                self.assertEqual(counts[pause + trail - 1], (comets, 0))
                self.assertEqual(counts[pause + trail], (0, 0))
                self.check_spacing(trace_rows(self.read("trace.csv")), comets, float(speed))

    def check_spacing(self, rows, comets, speed):
        """Consecutive points of a walker lie farther apart than 7 x speed and less than
        a sample step more, except where a segment ends (on whole pixels)."""
        spacing = 7 * speed
        max_sample_step = 11  # pixels: the fastest a segment is sampled, 2 x (721 + 350) / 200
        last = {}
        for frame, walker, x, y in rows:
            self.assertLess(walker, comets)
            x, y = as_float32(x), as_float32(y)
            if frame >= 3:  # the first two points of a walker come from its opening state
                distance = ((x - last[walker][0]) ** 2 + (y - last[walker][1]) ** 2) ** 0.5
                at_segment_end = x == int(x) and y == int(y)
                if not at_segment_end:
                    self.assertGreater(distance, spacing, (frame, walker))
                self.assertLess(distance, spacing + max_sample_step, (frame, walker))
            last[walker] = (x, y)
        self.assertEqual(sorted(last), list(range(comets)))

    def test_the_frame_rate_only_when_asked_and_only_in_its_corner(self):
        plain = self.path("plain.png")
        with_rate = self.path("rate.png")
        render_ok("--seed", "3", "--frames", "130", "--png", plain)
        render_ok("--seed", "3", "--frames", "130", "--png", with_rate, "--fps")
        a, b = png.read(plain), png.read(with_rate)
        differing = [(x, y) for y in range(HEIGHT) for x in range(WIDTH) if a.pixel(x, y) != b.pixel(x, y)]
        self.assertTrue(differing, "no frame rate drawn")
        # "62.5": four characters of 4 x 5 cells of 2 px from (4, 4).
        self.assertTrue(all(x < 4 + 4 * 4 * 2 and y < 4 + 5 * 2 for x, y in differing), differing[:5])
        self.assertEqual(b.pixel(4, 4), (255, 255, 255))  # the 6's top left cell

    def test_bad_settings_give_one_line_and_status_2(self):
        for args, line in ((["--comets", "0"], "--comets: '0' is not a whole number from 1 to 60"),
                           (["--speed=5"], "--speed: '5' is not a number from 0.25 to 4"),
                           (["--trail", "1e2"], "--trail: '1e2' is not a whole number from 2 to 255"),
                           (["--trail", "9", "--trail", "9"], "--trail: given more than once"),
                           (["--fps=1"], "--fps: takes no value")):
            with self.subTest(args=args):
                result = render(*args, "--counts", "-")
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (2, "", f"lumora-render: {line}\n" + TRY))


class PowerSetting(TempDirCase):
    """--draw-every N: the frames the program shows, and only those, go to --frames-dir and
    --video, each the very picture of that frame at the full rate."""

    RUN = ("--seed", "5", "--frames", "60", "--toggle", "25,44", "--size", "320x240")

    def test_frames_dir_holds_every_nth_frame_of_the_full_run(self):
        render_ok(*self.RUN, "--frames-dir", self.path("full"))
        for every in (2, 3, 7):
            with self.subTest(every=every):
                folder = self.path(f"every-{every}")
                render_ok(*self.RUN, "--draw-every", str(every), "--frames-dir", folder)
                names = sorted(os.listdir(folder))
                self.assertEqual(names, [f"frame-{k:05d}.png" for k in range(every, 61, every)])
                for name in names:
                    self.assertEqual(self.read(f"every-{every}/{name}", "rb"), self.read(f"full/{name}", "rb"), name)

    def test_the_video_takes_every_nth_frame_at_its_rate(self):
        # The second run stops the comets until their trails have faded out: the frames
        # left out clear what the shown one before drew, and the next shown frame must
        # not keep it.
        for run, every, rate in ((self.RUN, 4, b"F125:8"),  # 15.625 a second
                                 (("--seed", "5", "--frames", "160", "--toggle", "40"), 8, b"F125:16")):
            with self.subTest(run=run, every=every):
                render_ok(*run, "--video", self.path("full.y4m"))
                render_ok(*run, "--draw-every", str(every), "--video", self.path("every.y4m"))
                full_fields, full = read_y4m(self.read("full.y4m", "rb"))
                fields, shown = read_y4m(self.read("every.y4m", "rb"))
                self.assertIn(b"F125:2", full_fields)
                self.assertEqual(fields, [rate if f == b"F125:2" else f for f in full_fields])
                self.assertEqual(len(shown), len(full) // every)
                differing = [every * (k + 1) for k, (frame, at_full_rate) in
                             enumerate(zip(shown, full[every - 1::every])) if frame != at_full_rate]
                self.assertEqual(differing, [], "frames shown unlike the full run's")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[1:]], verbosity=2)
