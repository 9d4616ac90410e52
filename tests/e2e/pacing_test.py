#!/usr/bin/env python3
"""The real program's frame schedule on a bare X server, seen through the probe's logs
(harness/tick_shim.c): after the process was stopped (SIGSTOP) and continued, one frame
at once and then the original phase; paused with nothing on screen, no frame, no tick and
no request to the X server until input, which is still answered at once."""
import os
import signal
import tempfile
import time

import lumora_e2e as e2e
from rates import EventLog

PERIOD_NS = 16_000_000
# A release is the moment the program's wait returns: never before its tick, later by
# however long the machine takes to run it. Phases are estimated from the least late.
PHASE_SLACK_NS = 300_000


def proc_field(pid, name):
    """A count from /proc/PID/status summed over the process's threads."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/status") as status:
            for line in status:
                if line.startswith(name + ":"):
                    total += int(line.split()[1])
    return total


def phase_of(releases):
    """The grid's phase (nanoseconds within a period): the start of the densest 2 ms
    cluster of release times modulo the period, i.e. where the on-time releases fall."""
    offsets = [t % PERIOD_NS for t in releases]

    def near(phase):
        return sum(1 for o in offsets if (o - phase) % PERIOD_NS < 2_000_000)
    return max(sorted(offsets), key=near)


def slot(time_ns, phase):
    """The index of the period of the grid that `time_ns` falls in."""
    return (time_ns - phase + PHASE_SLACK_NS) // PERIOD_NS


class Pacing(e2e.ServerTest):
    def setUp(self):
        super().setUp()
        self.scratch = tempfile.TemporaryDirectory()
        self.ticks = EventLog(os.path.join(self.scratch.name, "ticks"))
        self.presents = EventLog(os.path.join(self.scratch.name, "presents"))
        self.program = self.start(tick_log=self.ticks.path,
                                  extra_env={"LUMORA_TEST_PRESENT_LOG": self.presents.path})
        self.program.find_window()

    def tearDown(self):
        super().tearDown()
        self.scratch.cleanup()

    def test_after_sigstop_one_frame_at_once_then_the_original_phase(self):
        time.sleep(1.0)
        before = list(self.ticks.refresh().times)
        self.program.process.send_signal(signal.SIGSTOP)
        time.sleep(3.0)
        continued = time.monotonic_ns()  # CLOCK_MONOTONIC, the probe's clock
        self.program.process.send_signal(signal.SIGCONT)
        time.sleep(1.0)
        after = [t for t in self.ticks.refresh().times if t >= continued]
        shown = [t for t in self.presents.refresh().times if t >= continued]
        self.assertGreater(len(before), 30, "too few frames before the stop to know the phase")
        self.assertGreater(len(after), 30, "the program did not go on after SIGCONT")

        phase = phase_of(before)
        first = after[0]
        print(f"\n  first frame {(first - continued) / 1e6:.2f} ms after SIGCONT; "
              f"next {(after[1] - first) / 1e6:.2f} ms later", end=" ")
        self.assertLess(first - continued, 100_000_000, "the missed ticks did not release a frame at once")
        # Every tick missed while stopped is spent on that one frame: the next one waits
        # for the next tick of the grid, and no tick ever gets two frames.
        next_tick = phase + (first - phase + PERIOD_NS) // PERIOD_NS * PERIOD_NS
        self.assertGreaterEqual(after[1], next_tick - PHASE_SLACK_NS, "a second frame before the next tick")
        # (A frame stopped before its present shows after SIGCONT, before the catch-up.)
        self.assertEqual(len([t for t in shown if first <= t < after[1]]), 1, "presents of the catch-up frame")
        slots = [slot(t, phase) for t in after]
        self.assertEqual(len(set(slots)), len(slots), "two frames in one tick: a catch-up burst")
        # The original phase: the frames that follow are released on the grid from before
        # the stop. (Compared as phases, each from the least late releases, so that a
        # loaded machine's late wake-ups do not count.)
        shift_ms = min((phase_of(after[1:]) - phase) % PERIOD_NS, (phase - phase_of(after[1:])) % PERIOD_NS) / 1e6
        print(f"phase moved {shift_ms:.2f} ms", end=" ")
        self.assertLess(shift_ms, 1.0)

    def test_paused_and_faded_nothing_runs_until_a_key(self):
        self.program.key("space")
        # Faint points are black on screen before they leave the trail: wait for the frames to stop.
        self.wait_until_still()
        server_pid = self.server.process.pid
        ticks, shown = self.ticks.count(), self.presents.count()
        server_wakes = proc_field(server_pid, "voluntary_ctxt_switches")
        program_wakes = proc_field(self.program.process.pid, "voluntary_ctxt_switches")
        time.sleep(2.0)
        self.assertEqual(self.ticks.count(), ticks, "frames went on while nothing changed")
        self.assertEqual(self.presents.count(), shown)
        # Neither the program nor, through it, the X server wakes: 125 ticks went by.
        self.assertLessEqual(proc_field(self.program.process.pid, "voluntary_ctxt_switches") - program_wakes, 3)
        self.assertLessEqual(proc_field(server_pid, "voluntary_ctxt_switches") - server_wakes, 3)

        # A covered part is shown again (black) while the loop sleeps.
        e2e.cover_and_uncover(self.server, 200, 150, 300, 200)
        e2e.wait_for(lambda: e2e.screenshot(self.server).brightest() == 0, "the uncovered part repainted", timeout=5)

        # Space is answered at once: the comets move on.
        self.program.key("space")
        e2e.wait_for(lambda: e2e.screenshot(self.server).brightest() > 0, "the comets to resume", timeout=5)
        self.assertGreater(self.ticks.count(), ticks + 5)

    def wait_until_still(self):
        def still():
            before = self.ticks.count()
            time.sleep(0.3)
            return self.ticks.count() == before
        e2e.wait_for(still, "the frames to stop once the trails are gone", timeout=10)

    def test_paused_and_faded_escape_and_sigint_still_end_it(self):
        for how in ("Escape", "SIGINT"):
            with self.subTest(how=how):
                if how == "SIGINT":
                    self.program = self.start(extra_env={"LUMORA_TEST_PRESENT_LOG": self.presents.path})
                    self.program.find_window()
                self.program.key("space")
                e2e.wait_for(lambda: e2e.screenshot(self.server).brightest() == 0, "the picture to fade", timeout=10)
                time.sleep(0.3)
                asked = time.monotonic()
                if how == "Escape":
                    self.program.key("Escape")
                else:
                    self.program.process.send_signal(signal.SIGINT)
                self.assertEqual(self.program.wait_end(5), 0)
                self.assertLess(time.monotonic() - asked, 0.5)


if __name__ == "__main__":
    e2e.main()
