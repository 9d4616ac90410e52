"""Reading the probe's logs (harness/tick_shim.c) and rates from them, and a running
program's CPU time and memory: the one meter of the window-timer, whole-program and sway
measurements. Times are CLOCK_MONOTONIC nanoseconds, the clock of Python's time.monotonic()."""
import os
import time

CLK_TCK = os.sysconf("SC_CLK_TCK")


class EventLog:
    """A log the probe writes, one line per event: [KIND] NANOSECONDS, read as it grows.
    `times` and `kinds` hold the events read so far ("gpu"/"cpu"/"x11" for presents, "" for ticks)."""

    def __init__(self, path):
        self.path = path
        self.times, self.kinds = [], []
        self._offset, self._unfinished = 0, b""

    def refresh(self):
        """Reads what was added since the last call; a log not yet made reads as empty."""
        try:
            with open(self.path, "rb") as log:
                log.seek(self._offset)
                data = log.read()
        except FileNotFoundError:
            return self
        self._offset += len(data)
        lines = (self._unfinished + data).split(b"\n")
        self._unfinished = lines.pop()  # a line still being written
        for line in lines:
            fields = line.split()
            if fields:
                self.times.append(int(fields[-1]))
                self.kinds.append(fields[0].decode() if len(fields) > 1 else "")
        return self

    def count(self):
        return len(self.refresh().times)


def rate(times):
    """Events per second from the first to the last of `times`; 0 with fewer than two."""
    return (len(times) - 1) / ((times[-1] - times[0]) / 1e9) if len(times) > 1 else 0.0


def last_seconds(times, seconds, end=None):
    """The times from `seconds` before `end` (default: the last time) on."""
    if not times:
        return []
    end = times[-1] if end is None else end
    return [t for t in times if t >= end - seconds * 1e9]


def half_rates(times):
    """The rates of the first and the second half of `times`: their difference is the drift."""
    half = len(times) // 2
    return rate(times[:half]), rate(times[half:])


def gaps_ms(times):
    """The gaps between successive times in milliseconds, smallest first."""
    return sorted((b - a) / 1e6 for a, b in zip(times, times[1:]))


def cpu_seconds(pid):
    """CPU time the process has used so far, user and system, all threads."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def status_kib(pid, key):
    """A KiB figure of /proc/PID/status: "VmRSS" (resident now), "VmHWM" (its peak); 0 if absent."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def wait_cpu_seconds(process, timeout):
    """Waits up to `timeout` seconds for the child `process` (a subprocess.Popen not yet
    waited for) to end. Returns the CPU time it used in its whole life, user and system,
    every thread, as the kernel counts it at its end; None if it is still running. Its
    exit status goes to process.returncode."""
    deadline = time.monotonic() + timeout
    while True:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid:
            process.returncode = os.waitstatus_to_exitcode(status)
            return usage.ru_utime + usage.ru_stime
        if time.monotonic() >= deadline:
            return None
        time.sleep(0.002)
