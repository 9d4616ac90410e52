"""What a finished run of the program may not leave behind: a window, a process started
from it, or a child process (a zombie included) while it ran."""
import os

import lumora_e2e as e2e


def children(pid):
    """Process ids of the direct children of `pid` (zombies included)."""
    found = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as listed:
                found += [int(child) for child in listed.read().split()]
    except FileNotFoundError:  # it has ended
        pass
    return found


def processes_on(server, known):
    """(pid, command) of every process, other than the `known` ones, whose environment
    carries the test server's mark: anything the program started inherits it, as it
    inherits DISPLAY. DISPLAY alone named too much: a process of another test run on the
    machine, carrying the same display number for a server of its own, was once taken
    for one of ours."""
    wanted = f"LUMORA_TEST_DISPLAY={server.mark}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in known or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                variables = environ.read().split(b"\0")
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                command = cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:  # gone meanwhile, or not ours to read
            continue
        if wanted in variables:
            found.append((int(entry), command))
    return found


def lumora_windows(server):
    """Ids of windows captioned "Lumora" on the server, mapped or not."""
    return e2e.run(["xdotool", "search", "--name", "^Lumora$"], env=server.env, check=False).split()


def assert_nothing_left(test, server, known_pids):
    """Fails `test` if a Lumora window or a process started on `server` outlives the
    program (the X server drops a window when its client's connection closes, which can
    take a moment after the process ends)."""
    try:
        e2e.wait_for(lambda: not lumora_windows(server), "the Lumora window to go", timeout=2.0)
    except AssertionError:
        test.fail(f"a Lumora window outlived the program: {lumora_windows(server)}")
    left = processes_on(server, set(known_pids))
    test.assertEqual(left, [], "processes left running on the test's display")
