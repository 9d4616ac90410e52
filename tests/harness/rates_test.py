#!/usr/bin/env python3
"""Tests of the probe-log reader, the rate meter and the CPU meter that the measurements
and the end-time checks rely on."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
from rates import EventLog, half_rates, last_seconds, rate, wait_cpu_seconds  # noqa: E402


class EventLogWhileWritten(unittest.TestCase):
    """The measurement reads the log while the probe is still appending to it."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.folder.name, "presents")

    def tearDown(self):
        self.folder.cleanup()

    def append(self, text):
        with open(self.path, "a") as log:
            log.write(text)

    def test_a_log_not_yet_made_reads_as_empty(self):
        self.assertEqual(EventLog(self.path).count(), 0)

    def test_a_line_being_written_is_read_once_it_is_whole(self):
        log = EventLog(self.path)
        self.append("cpu 1000\ngpu 20")
        self.assertEqual(log.count(), 1)
        self.append("00\n")
        self.assertEqual(log.count(), 2)
        self.assertEqual((log.times, log.kinds), ([1000, 2000], ["cpu", "gpu"]))

    def test_tick_lines_have_no_kind(self):
        self.append("5\n7\n")
        log = EventLog(self.path).refresh()
        self.assertEqual((log.times, log.kinds), ([5, 7], ["", ""]))


class RateMeter(unittest.TestCase):
    SECOND = 1_000_000_000

    def test_rates_from_a_known_schedule(self):
        # 4 events a second for 2 s, then 2 a second: the drift shows in the halves.
        times = [i * self.SECOND // 4 for i in range(9)] + [2 * self.SECOND + i * self.SECOND // 2 for i in range(1, 5)]
        cases = [
            ("whole", rate(times), 12 / 4),
            ("first half", half_rates(times)[0], 4.0),  # 0 to 1.25 s
            ("second half", half_rates(times)[1], (7 - 1) / 2.5),  # 1.5 s to 4 s
            ("last 2 s", rate(last_seconds(times, 2)), 2.0),
            ("one event", rate(times[:1]), 0.0),
        ]
        for name, measured, expected in cases:
            with self.subTest(name):
                self.assertAlmostEqual(measured, expected)


# Two threads, each busy until it has used 0.3 s of CPU, then a sleep that uses none.
BUSY_THREADS = """
import sys, threading, time
def busy():
    while time.thread_time() < 0.3:
        pass
threads = [threading.Thread(target=busy) for _ in range(2)]
for thread in threads:
    thread.start()
for thread in threads:
    thread.join()
time.sleep(0.3)
sys.exit(3)
"""


class CpuTimeAtTheEnd(unittest.TestCase):
    def test_counts_every_thread_and_gives_the_status(self):
        child = subprocess.Popen([sys.executable, "-c", BUSY_THREADS])
        cpu = wait_cpu_seconds(child, 60)
        self.assertEqual(child.returncode, 3)
        self.assertGreaterEqual(cpu, 0.6)
        self.assertLess(cpu, 5)

    def test_a_process_still_running_gives_none(self):
        child = subprocess.Popen([sys.executable, "-c", "import time; time.sleep(30)"])
        try:
            self.assertIsNone(wait_cpu_seconds(child, 0.2))
            self.assertIsNone(child.returncode)
        finally:
            child.kill()
            child.wait()


if __name__ == "__main__":
    unittest.main(verbosity=2)
