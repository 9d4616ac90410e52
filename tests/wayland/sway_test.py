#!/usr/bin/env python3
"""The real program on Wayland alone: a headless sway (pixman renderer, no input devices)
with WAYLAND_DISPLAY set and no DISPLAY, screenshots by grim, keys by wtype, the close
request by swaymsg. Sway refuses to run as root, so as root both run as the harness's
unprivileged test user. A second sway runs its output at scale 2, where the window keeps
its 800 x 600 size and shows 1600 x 1200 pixels of its own."""
import argparse
import functools
import glob
import json
import os
import re
import shutil
import signal as signal_module
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
import png  # noqa: E402
import sdl_probe  # noqa: E402
import test_user  # noqa: E402
import xserver  # noqa: E402

SKIP = 77  # CTest's skip status
APP_ID = "org.lumora.Lumora"
WIDTH, HEIGHT = 800, 600
KEYBOARD_SETTLE_MS = 300
TOOLS = ("sway", "swaymsg", "grim", "wtype")
# No borders or title bars: a window's content is then the whole of its rectangle.
SWAY_CONFIG = """output HEADLESS-1 resolution 1280x1024
default_border none
default_floating_border none
"""
# The same desktop on a high-density output: 1280 x 1024 in the desktop's units.
SWAY_CONFIG_SCALE_2 = """output HEADLESS-1 resolution 2560x2048 scale 2
default_border none
default_floating_border none
"""
# The clock seed the program reads (the tick shim's LUMORA_TEST_BOOT_MS), and the frame
# compared with lumora-render's: trails of some length by then.
SEED = 6
COMPARED_FRAME = 40

ARGS = None
# The first SDL release whose Wayland windows get an EGL surface only when they ask for
# OpenGL (SDL3 too); before it, every Wayland window had one.
SDL_WINDOWS_WITHOUT_EGL = (2, 30, 0)
# Libraries of OpenGL or the GPU drivers, none of which the CPU back-end on Wayland loads.
GL_LIBRARIES = ("libEGL", "libGL", "libGLX", "libgallium", "_dri.so", "libLLVM", "libglapi", "libvulkan")
# An object in a protocol log: interface and id, joined by @ or, from libwayland 1.23 on, #.
OBJECT_ID = re.compile(r"\b([A-Za-z_][A-Za-z0-9_]*)[@#](\d+)\b")


# The harness's wait, with more patience by default: sway starts slower than Xvfb.
wait_for = functools.partial(xserver.wait_for, timeout=20.0, interval=0.05)


def gl_libraries(pid):
    """The OpenGL and driver libraries mapped into process `pid`."""
    with open(f"/proc/{pid}/maps") as maps:
        paths = {line.split()[-1] for line in maps if "/" in line}
    return sorted(path for path in paths if any(name in os.path.basename(path) for name in GL_LIBRARIES))


def unprivileged_user():
    """(uid, gid) to run sway and the program as: this user, or as root the test user."""
    entry = test_user.unprivileged_user()
    return entry.pw_uid, entry.pw_gid


class Picture:
    """8-bit RGB pixels from grim's PPM output."""

    def __init__(self, ppm):
        fields = ppm.split(maxsplit=4)
        if fields[0] != b"P6" or fields[3] != b"255":
            raise AssertionError(f"grim gave no 8-bit PPM: {ppm[:20]!r}")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.data = fields[4]
        if len(self.data) != 3 * self.width * self.height:
            raise AssertionError(f"the screenshot has {len(self.data)} bytes for {self.width} x {self.height}")

    @classmethod
    def of(cls, width, height, data):
        picture = cls.__new__(cls)
        picture.width, picture.height, picture.data = width, height, data
        return picture

    def brightest(self):
        return max(self.data)

    def lit_pixels(self, threshold=24):
        lit = []
        for i in range(0, len(self.data), 3):
            if max(self.data[i:i + 3]) > threshold:
                lit.append(((i // 3) % self.width, (i // 3) // self.width))
        return lit


class Sway:
    """A headless sway as `user` in a private runtime folder that also holds the program
    and the shim (so that the user can run them wherever the build lies)."""

    def __init__(self, user, config=SWAY_CONFIG):
        self.uid, self.gid = user
        self.folder = tempfile.mkdtemp(prefix="lumora-sway-")
        os.chmod(self.folder, 0o700)
        self.lumora = self._copy(ARGS.lumora, "lumora")
        self.shim = self._copy(ARGS.shim, "tick_shim.so")
        saver = getattr(ARGS, "saver", None)  # the measurements run no saver
        self.saver = self._copy(saver, "lumora-saver") if saver else None
        with open(os.path.join(self.folder, "config"), "w") as file:
            file.write(config)
        os.chown(self.folder, self.uid, self.gid)
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.folder,
                    "XDG_RUNTIME_DIR": self.folder, "LANG": "C.UTF-8"}
        self.log = open(os.path.join(self.folder, "sway.log"), "w")
        self.process = self.popen(["sway", "-c", os.path.join(self.folder, "config")],
                                  dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                                       WLR_RENDERER="pixman"),
                                  stdout=self.log, stderr=subprocess.STDOUT)
        self.env["WAYLAND_DISPLAY"] = self._wait_until_ready()

    def _copy(self, source, name):
        target = os.path.join(self.folder, name)
        shutil.copy(source, target)
        os.chmod(target, 0o755)
        return target

    def _wait_until_ready(self):
        """The compositor's socket name once sway answers on its IPC socket; None if it ended."""
        def ready():
            if self.process.poll() is not None:
                return "ended"
            sockets = glob.glob(os.path.join(self.folder, "sway-ipc.*.sock"))
            displays = [p for p in glob.glob(os.path.join(self.folder, "wayland-*")) if not p.endswith(".lock")]
            if not sockets or not displays:
                return None
            self.ipc = sockets[0]
            answer = subprocess.run(["swaymsg", "-s", self.ipc, "-t", "get_version"], capture_output=True)
            return os.path.basename(displays[0]) if answer.returncode == 0 else None
        try:
            name = wait_for(ready, "sway to start")
        except AssertionError:
            name = "ended"
        if name == "ended":
            self.log.flush()
            with open(os.path.join(self.folder, "sway.log")) as log:
                tail = " | ".join(log.read().strip().splitlines()[-3:])
            self.close()
            raise CompositorMissing(f"sway cannot start here: {tail or 'it said nothing'}")
        return name

    def popen(self, command, env, **options):
        if os.getuid() == 0:
            options.update(user=self.uid, group=self.gid, extra_groups=[])
        return subprocess.Popen(command, env=env, cwd=self.folder, **options)

    def run(self, command, timeout=20):
        process = self.popen(command, self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        out, err = process.communicate(timeout=timeout)
        if process.returncode != 0:
            raise AssertionError(f"{command[0]} failed with status {process.returncode}: {err.decode().strip()}")
        return out

    def swaymsg(self, *words):
        return json.loads(self.run(["swaymsg", "-s", self.ipc, "-r", *words]))

    def windows(self):
        """Every window sway shows: (node, floating) pairs."""
        found = []

        def walk(node, floating):
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                found.append((node, floating))
            for child in node.get("nodes", []):
                walk(child, floating)
            for child in node.get("floating_nodes", []):
                walk(child, True)
        walk(self.swaymsg("-t", "get_tree"), False)
        return found

    def screenshot(self, left, top, width, height):
        return Picture(self.run(["grim", "-t", "ppm", "-g", f"{left},{top} {width}x{height}", "-"]))

    def close(self):
        end_compositor(self.process)
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def end_compositor(process):
    """Ends a compositor the test started: asked first, killed if it has not gone in 10 s.
    One started in a session of its own (under dbus-run-session, whose bus and compositor
    outlive it when it alone is ended) is ended with everything in that session."""
    try:
        group = os.getpgid(process.pid) if process.poll() is None else None
    except ProcessLookupError:
        group = None
    own_group = group == process.pid

    def signal(number):
        try:
            os.killpg(process.pid, number) if own_group else process.send_signal(number)
        except ProcessLookupError:
            pass

    if process.poll() is None:
        signal(signal_module.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            signal(signal_module.SIGKILL)
            process.wait()
    if own_group:
        signal(signal_module.SIGKILL)  # whatever of the session did not end with its leader


class CompositorMissing(Exception):
    pass


class Program:
    """The real program on `sway`; ticks=N holds it on frame N + 1 (the tick shim). Its
    Wayland protocol log goes with its standard error unless `protocol_log` is false
    (measurements: logging every request costs the program a tenth of its CPU)."""

    def __init__(self, sway, ticks=None, extra_env=None, command=None, protocol_log=True):
        self.sway = sway
        self.present_log = os.path.join(sway.folder, f"presents-{time.monotonic_ns()}")
        self.wayland_log = open(os.path.join(sway.folder, f"wayland-debug-{time.monotonic_ns()}"), "w+")
        self.hold_log = os.path.join(sway.folder, f"held-{time.monotonic_ns()}")
        env = dict(sway.env, LD_PRELOAD=sway.shim, LUMORA_TEST_PRESENT_LOG=self.present_log)
        if protocol_log:
            env["WAYLAND_DEBUG"] = "client"
        if ticks is not None:
            env.update(LUMORA_TEST_TICKS=str(ticks), LUMORA_TEST_HOLD_LOG=self.hold_log)
        env.update(extra_env or {})
        self.process = sway.popen(command or [sway.lumora], env, stdout=subprocess.DEVNULL, stderr=self.wayland_log)
        self.node = None

    def find_window(self):
        def search():
            if self.process.poll() is not None:
                raise AssertionError(f"the program ended early with status {self.process.returncode}: "
                                     f"{self.errors()}")
            for node, floating in self.sway.windows():
                if node["pid"] == self.process.pid and node.get("visible"):
                    return node, floating
            return None
        self.node, self.floating = wait_for(search, "the Lumora window")
        return self.node

    def errors(self):
        """What the program said on stderr, without Wayland's protocol log."""
        self.wayland_log.seek(0)
        return " | ".join(line.strip() for line in self.wayland_log if not line.startswith("["))

    def protocol_log(self):
        """WAYLAND_DEBUG's log of the program's requests and events, objects written as
        `wl_surface@3` whichever form the library wrote (libwayland 1.23 writes `wl_surface#3`)."""
        self.wayland_log.seek(0)
        return OBJECT_ID.sub(r"\1@\2", self.wayland_log.read())

    def client_area(self):
        """(left, top, width, height) of the window's content on the output."""
        rect = self.node["rect"]
        return rect["x"], rect["y"], rect["width"], rect["height"]

    def screenshot(self):
        return self.sway.screenshot(*self.client_area())

    def backends(self):
        with open(self.present_log) as lines:
            return {line.split()[0] for line in lines}

    def key(self, name):
        """A key press on wtype's virtual keyboard. The keyboard exists only while wtype
        runs, and the program forgets keys when its window loses the keyboard's focus (as it
        does when the keyboard goes): wtype waits before the key, so that the window has the
        new keyboard's focus, and after it, so that the program takes the key first."""
        self.sway.run(["wtype", "-s", str(KEYBOARD_SETTLE_MS), "-k", name, "-s", str(KEYBOARD_SETTLE_MS)])

    def wait_end(self, timeout=10.0):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.wayland_log.close()


def render(size, frame):
    """lumora-render's picture of `frame` from SEED at `size` pixels (8-bit RGB)."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "frame.png")
        subprocess.run([ARGS.render, "--seed", str(SEED), "--frames", str(frame), "--size", f"{size[0]}x{size[1]}",
                        "--png", path], check=True, capture_output=True)
        picture = png.read(path)
        return Picture.of(picture.width, picture.height, picture.pixels())


def doubled(picture):
    """`picture` stretched to twice its width and height, each pixel a 2 x 2 block: what a
    compositor shows of a window that draws only its size in the desktop's units."""
    rows = []
    for y in range(picture.height):
        row = picture.data[3 * picture.width * y:3 * picture.width * (y + 1)]
        wide = b"".join(row[i:i + 3] * 2 for i in range(0, len(row), 3))
        rows += [wide, wide]
    return Picture.of(2 * picture.width, 2 * picture.height, b"".join(rows))


def difference(a, b):
    """(largest, mean) absolute difference of two pictures of one size, over every channel."""
    if (a.width, a.height) != (b.width, b.height):
        raise AssertionError(f"{a.width} x {a.height} against {b.width} x {b.height}")
    diffs = [abs(x - y) for x, y in zip(a.data, b.data)]
    return max(diffs), sum(diffs) / len(diffs)


# How far a screenshot may be from lumora-render's picture of the same frame, per channel:
# the frame goes through SDL's renderer and the compositor pixel for pixel and arrives
# unchanged (measured: 0 and 0), 2 levels leave room for a compositor's rounding. The same
# frame drawn at 800 x 600 and stretched is off by 20 levels at the glows' edges and by
# 0.17 on average (measured at frame 40 from seed 6): STRETCHED_FACTOR times the tolerance
# at least, so a stretched picture cannot pass.
LARGEST_DIFFERENCE = 2
MEAN_DIFFERENCE = 0.02
STRETCHED_FACTOR = 4
# The GPU back-end's picture against the CPU back-end's (lumora-render's), on average.
GPU_MEAN_DIFFERENCE = 0.12


class SwayCase(unittest.TestCase):
    """One sway for all the cases of a class; each case starts its own program."""
    CONFIG = SWAY_CONFIG

    @classmethod
    def setUpClass(cls):
        cls.sway = Sway(unprivileged_user(), cls.CONFIG)

    @classmethod
    def tearDownClass(cls):
        cls.sway.close()

    def setUp(self):
        self.programs = []

    def tearDown(self):
        for program in self.programs:
            program.stop()
        wait_for(lambda: not self.sway.windows(), "the windows to go", timeout=10)

    def start(self, ticks=None, extra_env=None):
        program = Program(self.sway, ticks, extra_env)
        self.programs.append(program)
        program.find_window()
        return program

    def held_frame(self, frame, extra_env=None):
        """A screenshot of frame `frame`, held on screen: once the program holds it (the
        probe's hold log), however slow the machine, and two screenshots in a row agree (the
        compositor shows a frame a moment after the program presents it)."""
        program = self.start(ticks=frame - 1, extra_env=extra_env)
        def held():
            if program.process.poll() is not None:
                raise AssertionError(f"the program ended with status {program.process.returncode}: "
                                     f"{program.errors()}")
            return os.path.exists(program.hold_log) and os.path.getsize(program.hold_log) > 0
        wait_for(held, f"the program to hold frame {frame}")
        last = [None]

        def steady():
            picture = program.screenshot()
            same = last[0] is not None and picture.data == last[0].data
            last[0] = picture
            return picture if same else None
        picture = wait_for(steady, f"frame {frame} to stay on screen", interval=0.3)
        self.assertIsNone(program.process.poll(), "the program ended")
        return program, picture

    def assert_is_rendered_frame(self, picture, size, frame):
        """`picture` is lumora-render's frame at `size` within the stated tolerance."""
        self.assertEqual((picture.width, picture.height), size)
        largest, mean = difference(picture, render(size, frame))
        self.assertLessEqual(largest, LARGEST_DIFFERENCE, f"mean difference {mean:.4f}")
        self.assertLessEqual(mean, MEAN_DIFFERENCE)
        return largest, mean


class OnSway(SwayCase):
    def test_window_is_lumora_floating_at_800_by_600(self):
        program = self.start(ticks=0)
        self.assertEqual(program.node["name"], "Lumora")
        self.assertEqual(program.node["app_id"], APP_ID)
        self.assertEqual(program.client_area()[2:], (WIDTH, HEIGHT))
        # A window whose minimum and maximum sizes agree is floated by sway, not tiled.
        self.assertTrue(program.floating, "sway tiled the window")
        log = program.protocol_log()
        self.assertIn(f"set_min_size({WIDTH}, {HEIGHT})", log)
        self.assertIn(f"set_max_size({WIDTH}, {HEIGHT})", log)

    def test_the_cpu_backend_draws_on_wayland(self):
        program, _ = self.held_frame(2)
        self.assertEqual(program.backends(), {"cpu"})
        # Drawn straight into our own XRGB8888 wl_shm buffers of the window's size, not
        # copied through SDL's renderer: their pools reach past the last row by the
        # rasteriser's 16 spare pixels, which no library's buffers do.
        log = program.protocol_log()
        self.assertRegex(log, rf"create_pool\(new id wl_shm_pool@\d+, fd \d+, {4 * (WIDTH * HEIGHT + 16)}\)")
        self.assertRegex(log, rf"create_buffer\(new id wl_buffer@\d+, 0, {WIDTH}, {HEIGHT}, {4 * WIDTH}, 1\)")

    def test_first_frame_is_black(self):
        _, picture = self.held_frame(1)
        self.assertEqual(picture.brightest(), 0)

    def test_comets_start_together_at_the_centre(self):
        # The same picture as on X11: frame 2's six sprites about (402, 302).
        _, picture = self.held_frame(2)
        lit = picture.lit_pixels()
        self.assertTrue(lit, "frame 2 is black")
        xs, ys = [x for x, _ in lit], [y for _, y in lit]
        self.assertLess(max(xs) - min(xs), 80)
        self.assertLess(max(ys) - min(ys), 80)
        self.assertAlmostEqual(sum(xs) / len(xs), 402, delta=6)
        self.assertAlmostEqual(sum(ys) / len(ys), 302, delta=6)

    def test_space_fades_to_black_and_restarts_then_escape_ends_with_status_0(self):
        program = self.start()
        wait_for(lambda: program.screenshot().brightest() > 0, "the comets", interval=0.2)
        time.sleep(1.0)
        self.assertGreater(len(program.screenshot().lit_pixels()), 1000, "no trails after a second")
        program.key("space")
        wait_for(lambda: program.screenshot().brightest() == 0, "the trails to fade out", interval=0.2)
        program.key("space")
        wait_for(lambda: program.screenshot().brightest() > 0, "the comets to move again", interval=0.2)
        program.key("Escape")
        self.assertEqual(program.wait_end(), 0, program.errors())

    def test_a_broken_egl_fails_only_an_sdl_whose_windows_need_it(self):
        # A library that is not there stands for a machine whose OpenGL is broken. SDL
        # before 2.30 makes an EGL surface for every Wayland window, so the window cannot be
        # made: one line with the reason. From 2.30 on (and in SDL3) a window that asks for
        # no OpenGL gets none: the window shows, drawn by the processor into our own
        # buffers, with no OpenGL library loaded at all.
        broken = {"SDL_VIDEO_EGL_DRIVER": "/nonexistent/libEGL.so.1"}
        if sdl_probe.sdl_version() >= SDL_WINDOWS_WITHOUT_EGL:
            program = self.start(extra_env=broken)
            wait_for(lambda: program.screenshot().brightest() > 0, "the comets", interval=0.2)
            self.assertEqual(program.backends(), {"cpu"})
            self.assertEqual(gl_libraries(program.process.pid), [])
            return
        env = dict(self.sway.env, **broken)
        process = self.sway.popen([self.sway.lumora], env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        out, err = process.communicate(timeout=20)
        self.assertEqual(process.returncode, 1)
        self.assertEqual(out, "")
        lines = err.splitlines()
        self.assertEqual(len(lines), 1, err)
        self.assertRegex(lines[0], r"^lumora: cannot create the window: SDL's wayland video .*EGL")

    def test_a_held_frame_is_lumora_renders_picture_of_it(self):
        _, picture = self.held_frame(COMPARED_FRAME, {"LUMORA_TEST_BOOT_MS": str(SEED)})
        self.assert_is_rendered_frame(picture, (WIDTH, HEIGHT), COMPARED_FRAME)

    def test_close_request_ends_with_status_0(self):
        program = self.start()
        wait_for(lambda: program.screenshot().brightest() > 0, "the comets", interval=0.2)
        self.sway.swaymsg(f'[app_id="{APP_ID}"]', "kill")
        self.assertEqual(program.wait_end(), 0, program.errors())


class OnSwayAtScale2(SwayCase):
    """An output at scale 2: the window stays 800 x 600 in the desktop's units and draws
    its 1600 x 1200 pixels itself."""
    CONFIG = SWAY_CONFIG_SCALE_2

    def test_window_keeps_its_size_and_draws_at_scale_2(self):
        program = self.start(ticks=0)
        self.assertEqual(program.client_area()[2:], (WIDTH, HEIGHT))
        self.assertTrue(program.floating, "sway tiled the window")
        log = program.protocol_log()
        self.assertIn(f"set_min_size({WIDTH}, {HEIGHT})", log)
        self.assertIn("set_buffer_scale(2)", log)

    def test_a_held_frame_has_every_pixel_drawn_at_1600_by_1200(self):
        # Frame 40 held by the tick shim (pausing would fade the trails to black): the
        # screenshot has the output's 1600 x 1200 pixels of the window and is lumora-render's
        # --size 1600x1200 picture of that frame. The same frame drawn at 800 x 600 and
        # stretched is far from it: every glow's edge is blurred or stepped.
        program, picture = self.held_frame(COMPARED_FRAME, {"LUMORA_TEST_BOOT_MS": str(SEED)})
        largest, mean = self.assert_is_rendered_frame(picture, (2 * WIDTH, 2 * HEIGHT), COMPARED_FRAME)
        stretched_largest, stretched_mean = difference(picture, doubled(render((WIDTH, HEIGHT), COMPARED_FRAME)))
        print(f"\nscale 2: screenshot {picture.width} x {picture.height}, against lumora-render --size 1600x1200: "
              f"largest {largest}, mean {mean:.4f}; against the 800 x 600 frame stretched: largest "
              f"{stretched_largest}, mean {stretched_mean:.4f}", file=sys.stderr)
        self.assertGreater(stretched_largest, STRETCHED_FACTOR * LARGEST_DIFFERENCE)
        self.assertGreater(stretched_mean, STRETCHED_FACTOR * MEAN_DIFFERENCE)
        self.assertEqual(program.backends(), {"cpu"})


    def test_the_gpu_backend_draws_the_scene_scaled_at_1600_by_1200(self):
        # SDL's OpenGL renderer (Mesa in software here) draws into the 1600 x 1200 drawable
        # with every sprite scaled. Its picture differs from the CPU back-end's by the
        # rounding of Mesa's filter (tests/gfx/backend_agreement_test: within 0.3 on
        # average on a dense scene); measured here against lumora-render's 1600 x 1200
        # frame: mean 0.073, largest 14, while the 800 x 600 frame stretched is 0.187 away.
        program, picture = self.held_frame(COMPARED_FRAME, {"LUMORA_TEST_BOOT_MS": str(SEED),
                                                            "SDL_RENDER_DRIVER": "opengl"})
        self.assertEqual(program.backends(), {"gpu"})
        self.assertEqual((picture.width, picture.height), (2 * WIDTH, 2 * HEIGHT))
        _, mean = difference(picture, render((2 * WIDTH, 2 * HEIGHT), COMPARED_FRAME))
        _, stretched_mean = difference(picture, doubled(render((WIDTH, HEIGHT), COMPARED_FRAME)))
        self.assertLessEqual(mean, GPU_MEAN_DIFFERENCE)
        self.assertGreater(stretched_mean, GPU_MEAN_DIFFERENCE)


def rows_lit(picture):
    """Which rows of `picture` have any pixel brighter than black."""
    row = 3 * picture.width
    return [max(picture.data[y * row:(y + 1) * row]) > 0 for y in range(picture.height)]


class SaverOnSway(SwayCase):
    """lumora-saver's own windows on Wayland alone: drawn into the window's buffers, the
    800 x 600 scene letterboxed in whatever the compositor makes of the window (a tiled
    window fills the output, as a full-screen one does)."""

    def start_saver(self, option):
        if ARGS.saver is None:
            if os.environ.get("CI") == "true":
                self.fail("no --saver given: the saver's windows are not tested")
            self.skipTest("no --saver given")
        program = Program(self.sway, extra_env={"LUMORA_TEST_BOOT_MS": str(SEED)},
                          command=[self.sway.saver, option])
        self.programs.append(program)
        program.find_window()
        return program

    def test_window_and_fullscreen_show_the_scene_letterboxed(self):
        for option in ("--window", "--fullscreen"):
            with self.subTest(option):
                program = self.start_saver(option)
                self.assertEqual(program.node["name"], "Lumora")
                left, top, width, height = program.client_area()
                if option == "--fullscreen":
                    self.assertEqual((width, height), (1280, 1024))
                # 1280 x 1024 holds the scene at 1280 x 960: black bands of 32 rows above
                # and below, never drawn into, and comets in between.
                band = (height - width * HEIGHT // WIDTH) // 2
                self.assertGreater(band, 0, f"the window is {width} x {height}")
                wait_for(lambda: program.screenshot().brightest() > 0,
                                   f"the comets in the saver's {option} window", interval=0.3)
                time.sleep(1.0)
                lit = rows_lit(program.screenshot())
                self.assertFalse(any(lit[:band]) or any(lit[height - band:]), "drawn outside the letterbox")
                self.assertTrue(any(lit[band:height - band]))
                self.assertEqual(program.backends(), {"cpu"})
                self.assertIn("wl_shm@", program.protocol_log())
                program.process.terminate()
                self.assertEqual(program.wait_end(), 0, program.errors())


class BesideAnX11Display(SwayCase):
    """Wayland and X11 both at hand (WAYLAND_DISPLAY and DISPLAY set, as in most Wayland
    sessions, XWayland's place taken by a private Xvfb): our own windows open natively on
    Wayland where SDL makes them without OpenGL (2.30 on), else on X11, where they are
    lighter; SDL_VIDEODRIVER still decides; another program's window is X11's."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.x = xserver.XServer()

    @classmethod
    def tearDownClass(cls):
        cls.x.close()
        super().tearDownClass()

    def on_x11(self):
        """The windows captioned "Lumora" on the X server."""
        return xserver.run(["xdotool", "search", "--onlyvisible", "--name", "^Lumora$"], env=self.x.env,
                           check=False).split()

    def where_it_opens(self, command, extra_env=None):
        """"wayland" or "x11": where `command`'s window showed."""
        if command[0] == "lumora-saver" and ARGS.saver is None:
            self.skipTest("no --saver given")
        program = Program(self.sway, extra_env=dict(extra_env or {}, DISPLAY=self.x.display),
                          command=[self.sway.saver if command[0] == "lumora-saver" else self.sway.lumora, *command[1:]])
        self.programs.append(program)

        def shown():
            if program.process.poll() is not None:
                raise AssertionError(f"{command} ended with status {program.process.returncode}: {program.errors()}")
            on_wayland = any(node["pid"] == program.process.pid for node, _ in self.sway.windows())
            return "wayland" if on_wayland else "x11" if self.on_x11() else None
        place = wait_for(shown, f"the window of {command}")
        program.stop()
        wait_for(lambda: not self.on_x11(), "the X11 window to go", timeout=10)
        return place

    def test_own_windows_open_where_sdl_draws_them_best(self):
        native = sdl_probe.sdl_version() >= SDL_WINDOWS_WITHOUT_EGL
        for command in (["lumora"], ["lumora-saver", "--window"], ["lumora-saver", "--fullscreen"]):
            with self.subTest(command=command):
                self.assertEqual(self.where_it_opens(command), "wayland" if native else "x11")

    def test_sdl_videodriver_decides_when_set(self):
        for driver in ("x11", "wayland"):
            with self.subTest(driver=driver):
                self.assertEqual(self.where_it_opens(["lumora"], {"SDL_VIDEODRIVER": driver}), driver)

    def test_the_saver_draws_into_the_x11_root_window_with_wayland_at_hand(self):
        if ARGS.saver is None:
            self.skipTest("no --saver given")
        program = Program(self.sway, extra_env={"DISPLAY": self.x.display}, command=[self.sway.saver, "--root"])
        self.programs.append(program)

        def presented():
            if program.process.poll() is not None:
                raise AssertionError(f"--root ended with status {program.process.returncode}: {program.errors()}")
            return os.path.exists(program.present_log) and os.path.getsize(program.present_log) > 0
        wait_for(presented, "frames drawn into the X11 root window")
        self.assertFalse(any(node["pid"] == program.process.pid for node, _ in self.sway.windows()))
        self.assertNotIn("wl_display", program.protocol_log())


def latest_buffers(protocol_log):
    """(buffer scale, (width, height) of the newest buffer) a client's protocol log last set."""
    scales = re.findall(r"set_buffer_scale\((\d+)\)", protocol_log)
    sizes = re.findall(r"create_buffer\(new id wl_buffer@\d+, \d+, (\d+), (\d+),", protocol_log)
    return (int(scales[-1]) if scales else None, tuple(map(int, sizes[-1])) if sizes else None)


class OnTwoOutputs(SwayCase):
    """Two outputs side by side, at scale 1 and at scale 2, and the running program's
    window moved from one to the other and back. (SDL 2.26 follows a window that enters
    another output; it misses a change of scale of the output the window stays on.)"""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.sway.swaymsg("create_output")
        # Side by side, neither overlapping the other: a window is then on one alone.
        cls.sway.swaymsg("output", "HEADLESS-1", "position", "0", "0")
        cls.sway.swaymsg("output", "HEADLESS-2", "resolution", "2560x2048", "scale", "2", "position", "1280", "0")
        cls.sway.swaymsg("focus", "output", "HEADLESS-1")

    def test_the_next_frames_follow_the_window_to_an_output_of_another_scale(self):
        # After each move the program's buffers have the new output's pixels (wl_shm
        # buffers of that size in its protocol log, the buffer scale set anew), the window
        # keeps its size in the desktop's units, the screenshot has the new pixel size, and
        # the animation goes on.
        program = self.start()
        wait_for(lambda: program.screenshot().brightest() > 0, "the comets", interval=0.2)
        # Until its surface enters an output, SDL guesses the largest scale of all: the
        # first frames may be 1600 x 1200. Start from the window settled on HEADLESS-1,
        # or a move made before that would find the guessed buffers already right.
        wait_for(lambda: latest_buffers(program.protocol_log()) == (1, (WIDTH, HEIGHT)), "buffers of the scale 1 output")
        for output, scale in (("HEADLESS-2", 2), ("HEADLESS-1", 1), ("HEADLESS-2", 2)):
            size = (scale * WIDTH, scale * HEIGHT)
            mark = len(program.protocol_log())
            self.sway.swaymsg(f'[app_id="{APP_ID}"]', "move", "container", "to", "output", output)

            def buffers_follow():
                # The latest state, not the changes after the move: sway may send the
                # surface's enter and leave a little before or after the move's reply.
                return latest_buffers(program.protocol_log()) == (scale, size)
            try:
                wait_for(buffers_follow, f"buffers of {size[0]} x {size[1]} on {output}")
            except AssertionError:
                changes = [line for line in program.protocol_log()[mark:].splitlines()
                           if any(word in line for word in ("enter(", "leave(", "set_buffer_scale", "create_buffer"))]
                raise AssertionError(f"no buffers of {size[0]} x {size[1]} on {output}: {changes[:12]}") from None
            with open(program.present_log) as log:
                presents = len(log.readlines())

            def more_frames():
                with open(program.present_log) as log:
                    return len(log.readlines()) > presents + 30
            wait_for(more_frames, f"frames on {output}")
            program.find_window()
            self.assertEqual(program.client_area()[2:], (WIDTH, HEIGHT))
            picture = program.screenshot()
            self.assertEqual((picture.width, picture.height), size)
            self.assertGreater(picture.brightest(), 0)
        self.assertIsNone(program.process.poll(), "the program ended")


def parse_arguments():
    """The programs under test, from the command line, into ARGS."""
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--lumora", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--saver")
    parser.add_argument("unittest_args", nargs="*")
    ARGS = parser.parse_args()


def run_tests(tools, compositor):
    """The test command of a compositor's tests: FAIL when a tool is missing; when the
    compositor cannot start here, SKIP (FAIL under CI, where every test must run)."""
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if missing:
        print(f"FAIL: {', '.join(missing)} not installed (scripts/install-deps.sh test installs them)")
        sys.exit(1)
    parse_arguments()
    try:
        compositor(unprivileged_user()).close()
    except CompositorMissing as why:
        under_ci = os.environ.get("CI") == "true"
        print(f"{'FAIL' if under_ci else 'SKIP'}: {why}")
        sys.exit(1 if under_ci else SKIP)
    unittest.main(module="__main__", argv=[sys.argv[0], "-v"] + ARGS.unittest_args)


def main():
    parse_arguments()
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        print(f"FAIL: {', '.join(missing)} not installed (scripts/install-deps.sh test installs them)")
        sys.exit(1)
    try:
        Sway(unprivileged_user()).close()  # can a compositor start here at all?
    except CompositorMissing as why:
        print(f"SKIP: {why}")
        sys.exit(SKIP)
    unittest.main(argv=[sys.argv[0], "-v"] + ARGS.unittest_args)


if __name__ == "__main__":
    main()
