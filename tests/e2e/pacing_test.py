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
FRAMES_WATCHED = 30  # frames looked at before the stop and after it


def proc_field(pid, name):
    """A count from /proc/PID/status summed over the process's threads."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/status") as status:
            for line in status:
                if line.startswith(name + ":"):
                    total += int(line.split()[1])
    return total

class Pacing(e2e.ServerTest):
    def setUp(self):
        super().setUp()
        self.scratch = tempfile.TemporaryDirectory()
        self.runs = 0
        self.start_logged()

    def start_logged(self, extra_env=None):
        """Starts the program with fresh logs of its ticks, their deadlines and its presents."""
        self.runs += 1
        logs = {name: EventLog(os.path.join(self.scratch.name, f"{name}-{self.runs}"))
                for name in ("ticks", "deadlines", "presents")}
        self.ticks, self.deadlines, self.presents = logs["ticks"], logs["deadlines"], logs["presents"]
        self.program = self.start(tick_log=self.ticks.path,
                                  extra_env=dict(extra_env or {}, LUMORA_TEST_PRESENT_LOG=self.presents.path,
                                                 LUMORA_TEST_DEADLINE_LOG=self.deadlines.path))
        self.program.find_window()

    def tearDown(self):
        super().tearDown()
        self.scratch.cleanup()

    def frames(self):
        """(release, tick) of every frame so far: when its wait returned, and the tick on the
        schedule it waited for (both CLOCK_MONOTONIC ns, the probe's clock and ours)."""
        releases, ticks = self.ticks.refresh().times, self.deadlines.refresh().times
        return list(zip(releases, ticks))  # the probe writes both lines at once: one may lag

    def test_after_sigstop_one_frame_at_once_then_the_original_phase(self):
        # Judged by the ticks the program waits for, which late wake-ups on a loaded
        # machine do not move; the wake-ups themselves are only printed.
        e2e.wait_for(lambda: len(self.frames()) > FRAMES_WATCHED, "frames before the stop")
        before = self.frames()
        self.program.process.send_signal(signal.SIGSTOP)
        time.sleep(3.0)
        continued = time.monotonic_ns()  # CLOCK_MONOTONIC, the probe's clock
        self.program.process.send_signal(signal.SIGCONT)
        e2e.wait_for(lambda: len([f for f in self.frames() if f[0] >= continued]) > FRAMES_WATCHED,
                     "frames after SIGCONT")
        after = [f for f in self.frames() if f[0] >= continued]
        shown = [t for t in self.presents.refresh().times if t >= continued]

        phase = before[0][1] % PERIOD_NS
        off_the_grid = [tick for _, tick in before + after if (tick - phase) % PERIOD_NS != 0]
        self.assertEqual(off_the_grid, [], "ticks off the schedule's original phase")
        (first, first_tick), (second, _) = after[0], after[1]
        print(f"\n  first frame {(first - continued) / 1e6:.2f} ms after SIGCONT; "
              f"next {(second - first) / 1e6:.2f} ms later", end=" ")
        self.assertLess(first_tick, continued, "the first frame waited for a tick after SIGCONT")
        # Every tick missed while stopped is spent on that one frame: each later frame
        # waits for a tick after the one before it was released.
        burst = [i for i in range(1, len(after)) if after[i][1] <= after[i - 1][0]]
        self.assertEqual(burst, [], "frames for ticks already past: a catch-up burst")
        # (A frame stopped before its present shows after SIGCONT, before the catch-up.)
        self.assertEqual(len([t for t in shown if first <= t < second]), 1, "presents of the catch-up frame")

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
        # The first frame may be on screen before the probe logged the ticks after it.
        e2e.wait_for(lambda: self.ticks.count() > ticks + 5, "frames to go on after the pause", timeout=5)

    def wait_until_still(self):
        def still():
            before = self.ticks.count()
            time.sleep(0.3)
            return self.ticks.count() == before
        e2e.wait_for(still, "the frames to stop once the trails are gone", timeout=10)

    def test_paused_and_faded_escape_and_sigint_still_end_it(self):
        # The last case: the key ends SDL's wait for input, and SDL's message to wake that
        # wait reaches the X server only once the window is gone (the probe holds it back,
        # as a loaded server may take it late), where it is answered with an X error.
        late = os.path.join(self.scratch.name, "late-wake-ups")
        cases = (("Escape", {}), ("SIGINT", {}), ("Escape, its wake-up late", {"LUMORA_TEST_LATE_WAKEUPS": late}))
        for number, (how, env) in enumerate(cases):
            with self.subTest(how=how):
                if number > 0:
                    self.program.stop()
                    self.start_logged(env)
                self.program.key("space")
                self.wait_until_still()
                asked = time.monotonic()
                if how.startswith("Escape"):
                    self.program.key("Escape")
                else:
                    self.program.process.send_signal(signal.SIGINT)
                status = self.program.wait_end(5)
                elapsed = time.monotonic() - asked
                self.assertEqual((status, self.program.process.stderr.read()), (0, ""))
                self.assertLess(elapsed, 0.5)
        self.assertGreater(EventLog(late).count(), 0, "SDL sent no wake-up to hold back: the last case did not happen")


if __name__ == "__main__":
    e2e.main()
