#!/usr/bin/env python3
"""Whole-system measurement of Lumora and the naive SDL peer on a private X server (Xvfb):
CPU per presented frame of the program and of the X server, pacing over a long run, the
catch-up after the program is stopped (SIGSTOP) and continued, the cost while its window
is unmapped or covered, the cost while paused and faded with the server's wake-ups, and
exec-to-first-present beside a minimal SDL program.

Presents are timestamped by the harness's probe (LD_PRELOAD, harness/tick_shim.c); CPU
time and wake-ups come from /proc/PID/task/*/schedstat (nanoseconds on the CPU, times
scheduled), so a program's and the server's figures are exact even where they are tiny.
Keys are real key presses through XTEST. Prints one JSON object per measurement."""
import argparse
import glob
import json
import os
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "harness"))
from rates import EventLog, gaps_ms, half_rates, rate, status_kib  # noqa: E402
from xserver import XServer  # noqa: E402
try:
    from Xlib import X, XK, display as xdisplay
    from Xlib.ext import xtest
except ImportError:
    sys.path.append("/usr/lib/python3/dist-packages")
    from Xlib import X, XK, display as xdisplay
    from Xlib.ext import xtest

TICK_NS = 16_000_000       # the program's frame period
FADE_SECONDS = 1.5         # a paused program's trails are gone after 50 frames, 0.8 s
SETTLE_SECONDS = 1.0       # after unmapping, covering or continuing, before measuring
BURST_WINDOW_NS = 20_000_000  # the presents this soon after SIGCONT are shown beside the released ones
CLUSTER_GAP_NS = 8_000_000   # presents closer than this after a continue are one burst
ON_SCHEDULE_MS = 3.0       # a present up to this late on the old schedule is a regular tick's
STOP_SECONDS = 3.0


class Usage:
    """CPU nanoseconds and times scheduled of every thread of a process, at one moment."""

    def __init__(self, pid):
        self.cpu_ns = self.runs = 0
        for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
            try:
                with open(path) as f:
                    on_cpu, _, runs = f.read().split()
            except (FileNotFoundError, ProcessLookupError, ValueError):
                continue  # a thread that ended between listing and reading
            self.cpu_ns += int(on_cpu)
            self.runs += int(runs)
        self.at = time.monotonic_ns()


class Sample:
    """What a program and the server used between two moments, and the presents in it."""

    def __init__(self, program_pid, server_pid, log):
        self._pids, self._log = (program_pid, server_pid), log
        self._start = [Usage(pid) for pid in self._pids]
        self._presents = log.count()

    def end(self):
        program, server = [Usage(pid) for pid in self._pids]
        seconds = (program.at - self._start[0].at) / 1e9
        return {
            "seconds": round(seconds, 3),
            "presents": self._log.count() - self._presents,
            "program_ms": (program.cpu_ns - self._start[0].cpu_ns) / 1e6,
            "server_ms": (server.cpu_ns - self._start[1].cpu_ns) / 1e6,
            "server_wakeups": server.runs - self._start[1].runs,
        }


def per_second(sample):
    s = sample["seconds"]
    return {"program_ms_per_s": round(sample["program_ms"] / s, 4), "server_ms_per_s": round(sample["server_ms"] / s, 4),
            "server_wakeups_per_s": round(sample["server_wakeups"] / s, 2), "presents": sample["presents"],
            "seconds": sample["seconds"]}


class Keyboard:
    """Key presses through XTEST on its own idle connection to the server."""

    def __init__(self, display_name):
        self.x = xdisplay.Display(display_name)

    def tap(self, name):
        """Presses and releases a key; returns the monotonic time just before the press."""
        code = self.x.keysym_to_keycode(XK.string_to_keysym(name))
        before = time.monotonic_ns()
        xtest.fake_input(self.x, X.KeyPress, code)
        xtest.fake_input(self.x, X.KeyRelease, code)
        self.x.sync()
        return before

    def window(self, wid):
        return self.x.create_resource_object("window", wid)

    def cover(self):
        """A black window over the whole screen, mapped until uncovered."""
        screen = self.x.screen()
        cover = screen.root.create_window(0, 0, screen.width_in_pixels, screen.height_in_pixels, 0, screen.root_depth,
                                          X.InputOutput, X.CopyFromParent, background_pixel=screen.black_pixel,
                                          override_redirect=True)
        cover.map()
        self.x.sync()
        return cover

    def sync(self):
        self.x.sync()

    def close(self):
        self.x.close()


def start(argv, shim, log_path, env):
    if os.path.exists(log_path):
        os.remove(log_path)
    full_env = dict(env, LD_PRELOAD=shim, LUMORA_TEST_PRESENT_LOG=log_path)
    started = time.monotonic_ns()
    # Its messages go to a file beside the log: a pipe nobody reads could fill and stall it.
    with open(log_path + ".stderr", "wb") as messages:
        proc = subprocess.Popen(argv, env=full_env, stdout=subprocess.DEVNULL, stderr=messages)
    proc.messages = log_path + ".stderr"
    return proc, EventLog(log_path), started


def messages_of(proc):
    """What a program that failed said, with its exit status."""
    with open(proc.messages, errors="replace") as f:
        said = f.read().strip()[:300]
    status = proc.poll()
    return f"{said or 'no message'} ({'still running' if status is None else f'exit status {status}'})"


def wait_for_presents(proc, log, count, timeout):
    deadline = time.monotonic() + timeout
    while log.count() < count and time.monotonic() < deadline and proc.poll() is None:
        time.sleep(0.001)
    return log.count() >= count


def end(proc, how=signal.SIGINT):
    if proc.poll() is None:
        proc.send_signal(how)
    try:
        return proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return "hung"


def running(proc, log, server, seconds, warmup):
    """CPU of the program and of the server per presented frame, rate and drift."""
    time.sleep(warmup)
    first = log.count()
    sample = Sample(proc.pid, server.process.pid, log)
    time.sleep(seconds)
    figures = sample.end()
    times = log.times[first:first + figures["presents"]]
    frames = max(1, figures["presents"])
    first_half, second_half = half_rates(times)
    # Against a 16 ms grid through the first present: where the presents of the last two
    # seconds sit compared with those of the first two. An absolute schedule keeps it at 0
    # even when a loaded machine drops frames, which the rate alone would not tell apart.
    edge = 125
    drift = None
    if len(times) > 2 * edge:
        drift = round(wrapped_ms(int((schedule_phase(times[-edge:], times[0]) - schedule_phase(times[:edge], times[0]))
                                     * 1e6)), 3)
    return {
        "phase_drift_ms": drift,
        "seconds": figures["seconds"], "frames": figures["presents"],
        "program_ms_per_frame": round(figures["program_ms"] / frames, 4),
        "server_ms_per_frame": round(figures["server_ms"] / frames, 4),
        "program_ms_per_s": round(figures["program_ms"] / figures["seconds"], 3),
        "server_ms_per_s": round(figures["server_ms"] / figures["seconds"], 3),
        "fps": round(rate(times), 4), "fps_first_half": round(first_half, 4), "fps_second_half": round(second_half, 4),
        "rss_mib": round(status_kib(proc.pid, "VmRSS") / 1024, 1),
    }


def wrapped_ms(offset_ns):
    """An offset against the 16 ms schedule, in ms within [-8, 8)."""
    return ((offset_ns + TICK_NS // 2) % TICK_NS - TICK_NS // 2) / 1e6


def median(values):
    values = sorted(values)
    return values[len(values) // 2] if values else None


def schedule_phase(times, origin):
    """Where a run of presents sits on the 16 ms grid through `origin`, in ms. A present
    comes after its tick by the frame's own time plus whatever the machine's load adds,
    and only ever later, so the tick is best read from the earliest presents: the 10th
    percentile of the offsets, taken around their median so that none wraps."""
    centre = median(wrapped_ms(t - origin) for t in times)
    around = sorted(centre + wrapped_ms(t - origin - int(centre * 1e6)) for t in times)
    return around[len(around) // 10]


def stops(proc, log, count):
    """Several stops: what a continue does depends on where in its frame the program was
    stopped, and one burst is one too many, so the worst of them counts; all are shown."""
    trials = [stop_and_continue(proc, log) for _ in range(count)]
    worst = max(trials, key=lambda trial: trial["released"])
    return dict(worst, trials=[trial["released"] for trial in trials],
                phase_offsets_ms=[trial["phase_offset_ms"] for trial in trials])


def stop_and_continue(proc, log):
    """SIGSTOP for three seconds, SIGCONT: the frames the continue releases at once, and the
    phase of the later presents against the schedule the program kept before the stop."""
    time.sleep(0.5)
    log.refresh()
    before = log.times[-60:]
    reference = before[-1]
    phase = schedule_phase(before, reference)
    proc.send_signal(signal.SIGSTOP)
    time.sleep(STOP_SECONDS)
    continued = time.monotonic_ns()
    proc.send_signal(signal.SIGCONT)
    time.sleep(SETTLE_SECONDS + 0.5)
    after = [t for t in log.refresh().times if t >= continued]
    burst = [t for t in after if t - continued <= BURST_WINDOW_NS]
    # The released frames: the first present after SIGCONT and those following it less than
    # half a frame apart, save the ones that are a regular tick's: on the old schedule, for
    # a tick that was still ahead when the frame before was presented.
    cluster = after[:1]
    for t in after[1:]:
        if t - cluster[-1] > CLUSTER_GAP_NS:
            break
        cluster.append(t)

    def regular(previous, t):
        late_ms = wrapped_ms(t - reference) - phase
        return -1.0 <= late_ms <= ON_SCHEDULE_MS and t - late_ms * 1e6 > previous

    released = len(cluster) - sum(1 for previous, t in zip(cluster, cluster[1:]) if regular(previous, t))
    later = [t for t in after if t - continued >= 200_000_000]
    return {
        "stopped_s": STOP_SECONDS,
        "presents_within_20ms": len(burst),
        "released": released,
        "burst_span_ms": round((burst[-1] - burst[0]) / 1e6, 2) if burst else None,
        "first_present_ms": round((after[0] - continued) / 1e6, 2) if after else None,
        "phase_offset_ms": round(wrapped_ms(int((schedule_phase(later, reference) - phase) * 1e6)), 3)
        if len(later) > 10 else None,
        "fps_after": round(rate(later), 3),
        # For a closer look: the first presents after SIGCONT, in ms after it and in ms off
        # the old schedule.
        "first_presents_ms": [round((t - continued) / 1e6, 2) for t in after[:5]],
        "off_schedule_ms": [round(wrapped_ms(t - reference) - phase, 2) for t in after[:5]],
    }


def find_window(env, pid, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Lumora$"], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
        if found:
            return int(found[0])
        time.sleep(0.05)
    raise SystemExit(f"measure: the window of process {pid} never showed")


def settled_cost(proc, server, log, seconds, settle=SETTLE_SECONDS):
    """The program's and the server's cost per second over `seconds`, `settle` seconds
    after a change."""
    time.sleep(settle)
    sample = Sample(proc.pid, server.process.pid, log)
    time.sleep(seconds)
    return per_second(sample.end())


def hidden(proc, log, server, keyboard, wid, seconds):
    """The cost while the window is unmapped and while another window covers it whole."""
    window = keyboard.window(wid)
    window.unmap()
    keyboard.sync()
    unmapped = settled_cost(proc, server, log, seconds)
    window.map()
    keyboard.sync()
    time.sleep(SETTLE_SECONDS)
    # Unmapping took the keyboard focus away; give it back as a window manager would.
    window.set_input_focus(X.RevertToParent, X.CurrentTime)
    cover = keyboard.cover()
    covered = settled_cost(proc, server, log, seconds)
    cover.destroy()
    keyboard.sync()
    shown_again = log.count()
    time.sleep(SETTLE_SECONDS)
    return {"unmapped": unmapped, "covered": covered, "presents_after_showing": log.count() - shown_again}


def lit_pixels(env, wid):
    """How many pixels of the window are not black (a screenshot through the X server)."""
    data = subprocess.run(["import", "-silent", "-window", str(wid), "-depth", "8", "rgb:-"], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=20).stdout
    return sum(1 for i in range(0, len(data), 3) if data[i] | data[i + 1] | data[i + 2])


def paused(proc, log, server, keyboard, env, wid, seconds):
    """Space, the trails left to fade, then the cost while nothing changes; Space again."""
    keyboard.tap("space")
    figures = settled_cost(proc, server, log, seconds, settle=FADE_SECONDS)
    figures["lit_pixels_faded"] = lit_pixels(env, wid)
    pressed = keyboard.tap("space")
    time.sleep(SETTLE_SECONDS)
    after = [t for t in log.refresh().times if t >= pressed]
    figures["resume_first_present_ms"] = round((after[0] - pressed) / 1e6, 2) if after else None
    figures["resume_presents_1s"] = len(after)
    figures["lit_pixels_resumed"] = lit_pixels(env, wid)
    return figures


def escape(proc, keyboard):
    pressed = keyboard.tap("Escape")
    deadline = time.monotonic() + 5
    while proc.poll() is None and time.monotonic() < deadline:
        time.sleep(0.001)  # finer than Popen.wait's own polling, which backs off to 50 ms
    if proc.returncode is None:
        return {"escape_status": "still running after 5 s"}
    return {"escape_status": proc.returncode, "escape_end_ms": round((time.monotonic_ns() - pressed) / 1e6, 1)}


def idle_server(server, seconds):
    """The server on its own, no client: the floor of its wake-ups."""
    start_usage = Usage(server.process.pid)
    time.sleep(seconds)
    stop_usage = Usage(server.process.pid)
    s = (stop_usage.at - start_usage.at) / 1e9
    return {"program": "idle-server", "server_ms_per_s": round((stop_usage.cpu_ns - start_usage.cpu_ns) / 1e6 / s, 4),
            "server_wakeups_per_s": round((stop_usage.runs - start_usage.runs) / s, 2), "seconds": round(s, 2)}


def measure_lumora(argv, shim, server, log_dir, args):
    keyboard = Keyboard(server.display)
    proc, log, started = start(argv, shim, os.path.join(log_dir, "lumora.presents"), server.env)
    try:
        if not wait_for_presents(proc, log, 1, 10):
            raise SystemExit(f"measure: lumora presented nothing: {messages_of(proc)}")
        result = {"program": "lumora", "first_present_ms": round((log.times[0] - started) / 1e6, 1)}
        result.update(running(proc, log, server, args.seconds, args.warmup))
        wid = find_window(server.env, proc.pid)
        result["stop"] = stops(proc, log, args.stops)
        result["hidden"] = hidden(proc, log, server, keyboard, wid, args.hidden_seconds)
        result["paused"] = paused(proc, log, server, keyboard, server.env, wid, args.paused_seconds)
        result.update(escape(proc, keyboard))
        return result
    finally:
        end(proc, signal.SIGKILL)
        keyboard.close()


# Heavier settings in the window: 2,400 and 15,300 live points against the usual 306.
HEAVY_SETTINGS = (["--comets", "24", "--trail", "100"], ["--comets", "60", "--trail", "255"])
BURST_GAP_MS = 8.0  # presents closer than half a frame period: frames caught up in a burst


def measure_settings(argv, settings, shim, server, log_dir, args):
    """The program with `settings`: CPU per frame and rate as `running` gives them, and
    how even the presents are (a catch-up burst shows as gaps far under 16 ms)."""
    name = "lumora " + " ".join(settings)
    proc, log, _ = start([*argv, *settings], shim, os.path.join(log_dir, "settings.presents"), server.env)
    try:
        if not wait_for_presents(proc, log, 1, 10):
            raise SystemExit(f"measure: {name} presented nothing: {messages_of(proc)}")
        result = {"program": name, "settings": " ".join(settings)}
        result.update(running(proc, log, server, args.settings_seconds, args.warmup))
        gaps = sorted(gaps_ms(log.times[-result["frames"]:])) or [0.0]  # the presents just sampled
        result.update({"gap_median_ms": round(gaps[len(gaps) // 2], 2), "gap_max_ms": round(gaps[-1], 2),
                       "bursts": sum(1 for gap in gaps if gap < BURST_GAP_MS)})
        return result
    finally:
        end(proc, signal.SIGKILL)


def measure_peer(name, argv, shim, server, log_dir, args):
    proc, log, started = start(argv, shim, os.path.join(log_dir, f"{name}.presents"), server.env)
    try:
        if not wait_for_presents(proc, log, 1, 10):
            raise SystemExit(f"measure: {name} presented nothing: {messages_of(proc)}")
        result = {"program": name, "first_present_ms": round((log.times[0] - started) / 1e6, 1)}
        result.update(running(proc, log, server, args.peer_seconds, args.warmup))
        result["exit_status"] = end(proc)
        return result
    finally:
        end(proc, signal.SIGKILL)


def startup_one(argv, shim, log_path, env):
    proc, log, started = start(argv, shim, log_path, env)
    reached = wait_for_presents(proc, log, 1, 10)
    end(proc)
    return (log.times[0] - started) / 1e6 if reached else None


def startups(programs, shim, server, log_dir, runs):
    """Exec to the first present, the programs taking turns so that a change of the
    machine's load touches each alike: median and quartiles of `runs` starts each."""
    samples = {name: [] for name, _ in programs}
    for i in range(runs):
        for name, argv in programs:
            ms = startup_one(argv, shim, os.path.join(log_dir, f"{name}-start{i}.presents"), server.env)
            if ms is not None:
                samples[name].append(ms)
    results = []
    for name, values in samples.items():
        if not values:
            raise SystemExit(f"measure: {name} never presented at start-up")
        values.sort()
        quartile = lambda q: values[min(len(values) - 1, int(q * len(values)))]  # noqa: E731
        results.append({"program": name, "startup_ms": round(median(values), 1), "runs": len(values),
                        "q1_ms": round(quartile(0.25), 1), "q3_ms": round(quartile(0.75), 1),
                        "min_ms": round(values[0], 1)})
    return results


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--shim", required=True)
    ap.add_argument("--log-dir", default="/tmp")
    ap.add_argument("--lumora", required=True, help="the program")
    ap.add_argument("--peer", help="the naive SDL peer")
    ap.add_argument("--floor", help="the minimal SDL window, for start-up")
    ap.add_argument("--seconds", type=float, default=60, help="Lumora running: CPU and pacing")
    ap.add_argument("--peer-seconds", type=float, default=20)
    ap.add_argument("--settings-seconds", type=float, default=20, help="each heavier setting running")
    ap.add_argument("--warmup", type=float, default=3)
    ap.add_argument("--hidden-seconds", type=float, default=5)
    ap.add_argument("--paused-seconds", type=float, default=5)
    ap.add_argument("--startup-runs", type=int, default=21)
    ap.add_argument("--stops", type=int, default=3, help="SIGSTOP and SIGCONT this many times")
    args = ap.parse_args()

    server = XServer()
    try:
        time.sleep(0.5)
        print(json.dumps(idle_server(server, 3)), flush=True)
        print(json.dumps(measure_lumora([args.lumora], args.shim, server, args.log_dir, args)), flush=True)
        for settings in HEAVY_SETTINGS:
            print(json.dumps(measure_settings([args.lumora], settings, args.shim, server, args.log_dir, args)),
                  flush=True)
        if args.peer:
            print(json.dumps(measure_peer("naive-peer", [args.peer], args.shim, server, args.log_dir, args)), flush=True)
        if args.floor:
            for entry in startups([("lumora", [args.lumora]), ("floor", [args.floor])], args.shim, server,
                                  args.log_dir, args.startup_runs):
                print(json.dumps(entry), flush=True)
    finally:
        server.close()


if __name__ == "__main__":
    main()
