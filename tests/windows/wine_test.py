"""The Windows build under Wine, run by scripts/test-windows.sh on its own X server with
openbox: the program's window, comets, Space, Escape and the close request for real, and
lumora-render.exe against the Linux lumora-render, byte for byte."""
import argparse
import os
import subprocess
import sys
import tempfile
import time
import unittest

CLIENT = (32, 32, 800, 600)  # left, top, width, height of the client area on the screen
# _MOTIF_WM_HINTS function bits, which Wine derives from the window style.
MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE, MWM_FUNC_CLOSE = 0x08, 0x10, 0x20
LIT = 24  # a channel above this is a drawn comet, not noise
# Wine starts a program in a few seconds, but the first start in a prefix can take longer.
START_TIMEOUT = 60.0
# A paused picture is black after 50 frames (0.8 s at 62.5 frames per second); Wine's
# Direct3D on a software rasteriser on a busy machine may be several times slower.
FADE_TIMEOUT = 15.0

ARGS = None  # --wine, --exe-dir, --linux-render


def run(command, timeout=30, check=True):
    return subprocess.run(command, timeout=timeout, check=check, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True).stdout


def wait_for(condition, what, timeout, interval=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError(f"timed out after {timeout} s waiting for {what}")


def brightest_in_client():
    """The largest 8-bit channel value the X server shows in the client area."""
    left, top, width, height = CLIENT
    data = subprocess.run(["import", "-silent", "-window", "root", "-crop", f"{width}x{height}+{left}+{top}",
                           "+repage", "-depth", "8", "rgb:-"],
                          check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=20).stdout
    if len(data) != 3 * width * height:
        raise AssertionError(f"screenshot has {len(data)} bytes, not {3 * width * height}")
    return max(data)


class WineProgram:
    """lumora.exe started under Wine; its window found by caption."""

    def __init__(self, extra_env=None):
        exe = os.path.join(ARGS.exe_dir, "lumora.exe")
        self.process = subprocess.Popen([ARGS.wine, exe], env=dict(os.environ, **(extra_env or {})),
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.window = None

    def find_window(self):
        def search():
            if self.process.poll() is not None:
                raise AssertionError(f"lumora.exe ended early with status {self.process.returncode}: "
                                     f"{self.process.stderr.read()}")
            found = run(["xdotool", "search", "--onlyvisible", "--name", "^Lumora$"], check=False).split()
            return found[0] if found else None
        self.window = wait_for(search, "the Lumora window", START_TIMEOUT)
        return self.window

    def exit_status(self, timeout=10.0):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()


def client_geometry(window):
    values = {}
    for line in run(["xwininfo", "-id", window]).splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
            int(values["Width"]), int(values["Height"]))


def motif_functions(window):
    """The function bits of the window's _MOTIF_WM_HINTS."""
    text = run(["xprop", "-id", window, "_MOTIF_WM_HINTS"])
    fields = text.partition("=")[2].split(",")
    if len(fields) < 2:
        raise AssertionError(f"no _MOTIF_WM_HINTS on the window: {text.strip()}")
    return int(fields[1], 0)


class ProgramTest(unittest.TestCase):
    def setUp(self):
        self.programs = []

    def tearDown(self):
        for program in self.programs:
            program.stop()

    def start(self, extra_env=None):
        self.programs.append(WineProgram(extra_env))
        return self.programs[-1]

    def key(self, name):
        run(["xdotool", "key", name])

    def pause_until_black(self):
        """Presses Space and waits for the trails to fade out; returns the seconds it took."""
        self.key("space")
        started = time.monotonic()
        wait_for(lambda: brightest_in_client() == 0, "the paused picture to fade to black", FADE_TIMEOUT)
        fade = time.monotonic() - started
        print(f"\n  paused picture black after {fade:.2f} s (50 frames: at least {50 / fade:.0f} frames/s)",
              end=" ", flush=True)
        return fade

    def test_window_comets_pause_resume_and_escape(self):
        program = self.start()
        window = program.find_window()
        self.assertEqual(run(["xdotool", "getwindowname", window]).strip(), "Lumora")
        self.assertEqual(client_geometry(window), CLIENT)
        functions = motif_functions(window)
        self.assertEqual(functions & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE), 0,
                         f"the window offers minimise or maximise: functions {functions:#x}")
        self.assertTrue(functions & MWM_FUNC_CLOSE, f"the window cannot be closed: functions {functions:#x}")

        wait_for(lambda: brightest_in_client() > LIT, "comets in the window", 10.0)
        self.pause_until_black()
        self.assertIsNone(program.process.poll(), "Space ended the program")
        self.key("space")
        wait_for(lambda: brightest_in_client() > LIT, "comets again after the second Space", FADE_TIMEOUT)

        self.key("Escape")
        self.assertEqual(program.exit_status(), 0)

    def test_close_request_ends_with_status_0(self):
        program = self.start()
        window = program.find_window()
        wait_for(lambda: brightest_in_client() > LIT, "comets in the window", 10.0)
        # The window manager's close, as its close box sends it.
        close = subprocess.run(["wmctrl", "-v", "-i", "-c", window], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, timeout=10)
        self.assertEqual(close.returncode, 0, f"wmctrl failed: {close.stdout}")
        self.assertEqual(program.exit_status(), 0)

    def test_cpu_back_end_draws_and_fades(self):
        """The back-end for machines without Direct3D hardware, through the window surface."""
        program = self.start({"SDL_RENDER_DRIVER": "software"})
        program.find_window()
        wait_for(lambda: brightest_in_client() > LIT, "comets drawn by the CPU back-end", 10.0)
        self.pause_until_black()
        self.key("Escape")
        self.assertEqual(program.exit_status(), 0)


class RenderAgreementTest(unittest.TestCase):
    """The same seed and pauses give the same points, counts and picture bytes as Linux."""
    CASES = [
        ("seed 1, 200 frames", ["--seed", "1", "--frames", "200"]),
        ("seed 4294967295 (state 4660), pauses", ["--seed", "4294967295", "--frames", "300",
                                                  "--toggle", "90,150,151,240"]),
        ("seed 2024061501, 1000 frames", ["--seed", "2024061501", "--frames", "1000"]),
    ]
    OUTPUTS = [("--trace", "trace.csv"), ("--counts", "counts.csv"), ("--png", "last.png")]

    def render(self, command, folder):
        os.makedirs(folder)
        for option, name in self.OUTPUTS:
            command += [option, os.path.join(folder, name)]
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, f"{command[0]} failed: {result.stderr}")
        contents = {}
        for _, name in self.OUTPUTS:
            with open(os.path.join(folder, name), "rb") as output:
                contents[name] = output.read()
        return contents

    def test_same_outputs_as_linux(self):
        rows = 0
        with tempfile.TemporaryDirectory() as folder:
            for index, (name, options) in enumerate(self.CASES):
                with self.subTest(name):
                    windows = self.render([ARGS.wine, os.path.join(ARGS.exe_dir, "lumora-render.exe")] + options,
                                          os.path.join(folder, f"windows-{index}"))
                    linux = self.render([ARGS.linux_render] + options, os.path.join(folder, f"linux-{index}"))
                    for _, output in self.OUTPUTS:
                        self.assertEqual(windows[output], linux[output], f"{output} differs from Linux")
                    rows += linux["trace.csv"].count(b"\n") - 1
        print(f"\n  {len(self.CASES)} runs: traces ({rows} points), counts and PNGs identical to Linux",
              end=" ", flush=True)

    def test_standard_output_gets_the_bytes_a_file_gets(self):
        # Line ends included: standard output must not turn them into CR LF.
        options = ["--seed", "3", "--frames", "40", "--trace", "-"]
        windows = subprocess.run([ARGS.wine, os.path.join(ARGS.exe_dir, "lumora-render.exe")] + options,
                                 capture_output=True, timeout=120)
        linux = subprocess.run([ARGS.linux_render] + options, capture_output=True, timeout=120, check=True)
        self.assertEqual(windows.returncode, 0, windows.stderr)
        self.assertNotIn(b"\r", windows.stdout)
        self.assertEqual(windows.stdout, linux.stdout)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", required=True, help="the Wine loader to run .exe files with")
    parser.add_argument("--exe-dir", required=True, help="folder of lumora.exe and lumora-render.exe")
    parser.add_argument("--linux-render", required=True, help="the Linux build's lumora-render")
    parser.add_argument("unittest_args", nargs="*")
    ARGS = parser.parse_args()
    unittest.main(argv=[sys.argv[0], "-v"] + ARGS.unittest_args)


if __name__ == "__main__":
    main()
