#!/usr/bin/env python3
"""Turns the JSON lines of measure.py into the [what, figure, note] rows that
scripts/bench_table.py appends to the benchmark table: each figure with its goal and
whether it is met."""
import json
import sys

SYSTEM_GOAL = 0.08          # (Lumora + X server) / (naive peer + X server), CPU per frame
SERVER_GOAL_MS = 0.2        # the X server's CPU per Lumora frame
RSS_GOAL = 0.3              # Lumora resident memory / naive peer's
RATE = 62.5                 # frames/s the 16 ms schedule gives
RATE_TOLERANCE = 0.05       # frames/s, and the largest drift
PAUSED_GOAL_MS = 1.0        # Lumora + X server, CPU ms per second, paused and faded
CATCH_UP_GOAL = 1           # frames released off the schedule by SIGCONT
PHASE_GOAL_MS = 1.0         # offset from the phase kept before the stop
RESUME_GOAL_MS = 16.0       # Space to the first present: within a frame
STARTUP_GOAL = 1.1          # Lumora exec-to-first-present / the minimal SDL program's


def verdict(ok):
    return "met" if ok else "MISSED"


def running_rows(me, peer):
    mine = me["program_ms_per_frame"] + me["server_ms_per_frame"]
    rows = []
    if peer:
        theirs = peer["program_ms_per_frame"] + peer["server_ms_per_frame"]
        ratio = mine / theirs
        rows.append(["Lumora + X server: CPU per presented frame", f"{mine:.3f} ms",
                     f"{ratio:.3f}x the naive peer + X server (goal <= {SYSTEM_GOAL}: {verdict(ratio <= SYSTEM_GOAL)})"])
        rows.append(["  Lumora alone", f"{me['program_ms_per_frame']:.3f} ms",
                     f"{me['program_ms_per_frame'] / peer['program_ms_per_frame']:.3f}x the naive peer alone"])
    else:
        rows.append(["Lumora + X server: CPU per presented frame", f"{mine:.3f} ms", "naive peer not measured"])
        rows.append(["  Lumora alone", f"{me['program_ms_per_frame']:.3f} ms", ""])
    server = me["server_ms_per_frame"]
    rows.append(["  X server's share", f"{server:.3f} ms",
                 f"goal <= {SERVER_GOAL_MS} ms a frame: {verdict(server <= SERVER_GOAL_MS)}"])
    if peer:
        rows += [
            ["Naive SDL peer + X server: CPU per presented frame",
             f"{peer['program_ms_per_frame'] + peer['server_ms_per_frame']:.3f} ms",
             f"anchor; {peer['frames']} frames in {peer['seconds']:.0f} s"],
            ["  naive peer alone", f"{peer['program_ms_per_frame']:.3f} ms", ""],
            ["  X server's share", f"{peer['server_ms_per_frame']:.3f} ms", ""],
        ]
    rss_note = ""
    if peer:
        ratio = me["rss_mib"] / peer["rss_mib"]
        rss_note = f"{ratio:.3f}x the naive peer's {peer['rss_mib']:.1f} MiB (goal <= {RSS_GOAL}: {verdict(ratio <= RSS_GOAL)})"
    rows.append(["Lumora: resident memory", f"{me['rss_mib']:.1f} MiB", rss_note])
    return rows


def pacing_rows(me, peer):
    drift = me["fps_second_half"] - me["fps_first_half"]
    rows = [
        [f"Lumora: frames per second over {me['seconds']:.0f} s", f"{me['fps']:.3f}",
         f"goal {RATE} +/- {RATE_TOLERANCE}: {verdict(abs(me['fps'] - RATE) <= RATE_TOLERANCE)}; {me['frames']} frames"],
        ["Lumora: drift (second half - first half)", f"{drift:+.3f} frames/s",
         f"goal: none (within +/- {RATE_TOLERANCE}): {verdict(abs(drift) <= RATE_TOLERANCE)}"],
    ]
    phase = me.get("phase_drift_ms")
    if phase is not None:
        rows.append(["Lumora: schedule phase, last 2 s against the first 2 s", f"{phase:+.3f} ms",
                     f"goal: none (within +/- {PHASE_GOAL_MS} ms): {verdict(abs(phase) <= PHASE_GOAL_MS)}; "
                     "dropped frames do not move it"])
    if peer:
        rows.append(["Naive SDL peer: frames per second", f"{peer['fps']:.3f}",
                     f"drift {peer['fps_second_half'] - peer['fps_first_half']:+.3f}"])
    stop = me["stop"]
    released = stop["released"]
    burst = stop["presents_within_20ms"]
    span = f" ({stop['burst_span_ms']} ms first to last)" if burst > 1 else ""
    trials = stop.get("trials", [released])
    rows.append([f"After SIGSTOP for {stop['stopped_s']:.0f} s and SIGCONT: frames released at once", f"{released}",
                 f"goal {CATCH_UP_GOAL}: {verdict(released <= CATCH_UP_GOAL)}; worst of {len(trials)} stops "
                 f"({', '.join(map(str, trials))}); there: {burst} presents within 20 ms{span}, the first "
                 f"{stop['first_present_ms']} ms after SIGCONT"])
    offset = stop["phase_offset_ms"]
    ok = offset is not None and abs(offset) <= PHASE_GOAL_MS
    rows.append(["  then: phase against the schedule before the stop",
                 "n/a" if offset is None else f"{offset:+.3f} ms",
                 f"goal: the same phase (within +/- {PHASE_GOAL_MS} ms): {verdict(ok)}; "
                 f"{stop['fps_after']} frames/s after; "
                 f"all stops: {', '.join(f'{o:+.2f}' for o in stop.get('phase_offsets_ms', []) if o is not None)}"])
    return rows


def paused_rows(me, idle):
    paused = me["paused"]
    total = paused["program_ms_per_s"] + paused["server_ms_per_s"]
    wakeups = paused["server_wakeups_per_s"]
    idle_note = f"; the idle server alone {idle['server_wakeups_per_s']:.1f}/s" if idle else ""
    resume = paused["resume_first_present_ms"]
    resumed = resume is not None and paused["lit_pixels_resumed"] > 0
    rows = [
        ["Lumora + X server CPU per second", f"{total:.3f} ms",
         f"goal <= {PAUSED_GOAL_MS} ms: {verdict(total <= PAUSED_GOAL_MS)}; Lumora {paused['program_ms_per_s']:.3f}, "
         f"server {paused['server_ms_per_s']:.3f}; over {paused['seconds']:.0f} s"],
        ["  X server wake-ups per second", f"{wakeups:.1f}",
         f"goal 0: {verdict(wakeups == 0)}; {paused['presents']} presents{idle_note}"],
        ["  Space again: first present after the key", "none" if resume is None else f"{resume:.1f} ms",
         f"goal within a frame ({RESUME_GOAL_MS:.0f} ms): {verdict(resumed and resume <= RESUME_GOAL_MS)}; "
         f"{paused['lit_pixels_resumed']} lit pixels 1 s later (faded: {paused['lit_pixels_faded']})"],
    ]
    status = me.get("escape_status")
    rows.append(["  Escape: the program ends", f"{me.get('escape_end_ms', 'n/a')} ms",
                 f"status {status}: {verdict(status == 0)}"])
    return rows


def hidden_rows(me):
    shown = me["program_ms_per_s"] + me["server_ms_per_s"]
    rows = [["Window shown (running): Lumora + X server CPU per second", f"{shown:.1f} ms",
             f"anchor; {me['fps']:.2f} presents/s"]]
    for key, what in (("unmapped", "unmapped"), ("covered", "covered whole by another window")):
        figure = me["hidden"][key]
        total = figure["program_ms_per_s"] + figure["server_ms_per_s"]
        rows.append([f"  window {what}", f"{total:.1f} ms",
                     f"{total / shown:.2f}x shown; {figure['presents'] / figure['seconds']:.1f} presents/s"])
    rows.append(["  shown again: presents in the first second", f"{me['hidden']['presents_after_showing']}", ""])
    return rows


def settings_rows(me, heavy):
    """The heavier settings beside the usual run: CPU per frame, rate and evenness."""
    rows = [["  defaults (306 points): Lumora + X server per frame",
             f"{me['program_ms_per_frame'] + me['server_ms_per_frame']:.3f} ms", f"anchor; {me['fps']:.2f} frames/s"]]
    for entry in heavy:
        cost = entry["program_ms_per_frame"] + entry["server_ms_per_frame"]
        note = (f"{cost / (me['program_ms_per_frame'] + me['server_ms_per_frame']):.1f}x the defaults; "
                f"{entry['fps']:.2f} frames/s; gaps median {entry['gap_median_ms']} ms, longest {entry['gap_max_ms']} ms; "
                f"{entry['bursts']} gaps under 8 ms")
        if "24" in entry["settings"]:
            note += f" (goal {RATE}: {verdict(abs(entry['fps'] - RATE) <= RATE_TOLERANCE)})"
        rows.append([f"  --{entry['settings'].lstrip('-')}: Lumora + X server per frame", f"{cost:.3f} ms", note])
    return rows


def startup_rows(mine, floor):
    ratio = mine["startup_ms"] / floor["startup_ms"]
    return [
        ["Start-up: exec to the window shown, Lumora", f"{mine['startup_ms']:.1f} ms",
         f"{ratio:.2f}x the floor (goal <= {STARTUP_GOAL}: {verdict(ratio <= STARTUP_GOAL)}); "
         f"quartiles {mine['q1_ms']}-{mine['q3_ms']}; fastest {mine['min_ms']} "
         f"({mine['min_ms'] / floor['min_ms']:.2f}x the floor's)"],
        ["Start-up: minimal SDL window, presented once", f"{floor['startup_ms']:.1f} ms",
         f"floor; median of {floor['runs']} starts each, taking turns; quartiles {floor['q1_ms']}-{floor['q3_ms']}; "
         f"fastest {floor['min_ms']}"],
    ]


def main(lines_path, out_path):
    runs, starts = {}, {}
    with open(lines_path) as f:
        for line in f:
            entry = json.loads(line)
            (starts if "startup_ms" in entry else runs)[entry["program"]] = entry
    me, peer, idle = runs.get("lumora"), runs.get("naive-peer"), runs.get("idle-server")
    groups = []
    if me:
        groups += [("Whole system while running (the program and the X server)", running_rows(me, peer)),
                   ("Frame pacing", pacing_rows(me, peer)),
                   ("Paused and faded", paused_rows(me, idle)),
                   ("Window out of sight, animation running", hidden_rows(me))]
        heavy = [entry for name, entry in runs.items() if "settings" in entry]
        if heavy:
            groups.append(("Settings in the window (CPU back-end)", settings_rows(me, heavy)))
    if starts.get("lumora") and starts.get("floor"):
        groups.append(("Start-up", startup_rows(starts["lumora"], starts["floor"])))
    with open(out_path, "w") as f:
        json.dump(groups, f)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
