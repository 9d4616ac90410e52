"""The Windows build under Wine, run by scripts/test-windows.sh once per architecture on a
private X server with openbox: the program's window, comets, Space, Escape and the close
request for real, its frame rate; lumora.scr full screen, in a preview window of a small
Windows program of the tests, its settings dialog and its errors; lumora-render.exe
against the Linux lumora-render byte for byte with every rasteriser kernel, and the
release zip."""
import argparse
import ctypes
import ctypes.util
import glob
import os
import re
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
import ico  # noqa: E402
import png  # noqa: E402
from lumora_e2e import CLIENT_HEIGHT, CLIENT_LEFT, CLIENT_TOP, CLIENT_WIDTH  # noqa: E402
from lumora_e2e import Program, XServer, client_geometry, run, screenshot, wait_for  # noqa: E402

# _MOTIF_WM_HINTS function bits, which Wine derives from the window style.
MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE, MWM_FUNC_CLOSE = 0x08, 0x10, 0x20
LIT = 24  # a channel above this is a drawn comet, not noise
FRAME_RATE = 62.5  # the program's pace: one frame every 16 ms
PACING_SECONDS = 20.0
PACING_TOLERANCE = 0.5  # frames per second either way, for the native (64-bit) build

# Only DLLs that every Windows has may be imported.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "winmm.dll", "imm32.dll", "ole32.dll",
               "oleaut32.dll", "version.dll", "advapi32.dll", "setupapi.dll", "shell32.dll",
               "msvcrt.dll", "cfgmgr32.dll", "hid.dll"}

# Lines that qemu and Wine add when 32-bit Wine runs under qemu-i386, never the program's:
# qemu reports every fault with trap number -1, so Wine logs it and turns the SIGSEGVs it
# handles itself into illegal instructions; Wine's background processes crash now and then.
NOISE = re.compile(r"Got unexpected trap -1|^qemu: uncaught target signal \d+")

ARGS = None  # --arch, --wine, --exe-dir, --output-dir, --linux-render, --linux-make-icon, --preview-host, --emulated
SERVER = None  # the X server every test of the run shares with Wine's desktop process


class Timeouts:
    """Seconds to wait. Natively Wine starts a program in a few seconds and the program
    keeps 62.5 frames/s; but the Direct3D back-end's first frame waits for Wine to compile
    its shaders for llvmpipe, which takes up to half a minute on a busy 2-core machine.
    Under qemu-i386 every instruction of 32-bit Wine is translated: a start takes tens of
    seconds, lumora-render runs about 25 times slower, and the Direct3D back-end (Wine's
    Direct3D on OpenGL on llvmpipe, all emulated) draws 1 to 3 frames a second, so its
    50-frame fade to black takes 20 to 50 s."""

    def __init__(self, emulated):
        self.prefix = 900 if emulated else 300
        self.start = 180 if emulated else 60
        self.comets = {"cpu": 60 if emulated else 10, "direct3d": 300 if emulated else 60}
        self.fade = {"cpu": 30 if emulated else 15, "direct3d": 150 if emulated else 15}
        self.end = 30 if emulated else 10
        self.render = 900 if emulated else 120


TIMEOUTS = None


def program_output(text):
    """`text` without qemu's and Wine's noise lines."""
    return "\n".join(line for line in text.splitlines() if not NOISE.search(line))


def wine_env(extra=None):
    return dict(SERVER.env, **(extra or {}))


def wine(*args, env=None, timeout=60):
    """Runs a Windows program to its end: (status, output bytes, error text without noise).
    Its output goes to files, not pipes: Wine's background processes, which a program may
    start, inherit them and would hold a pipe open long after the program ended."""
    with tempfile.TemporaryFile() as output, tempfile.TemporaryFile() as errors:
        status = subprocess.run([ARGS.wine, *args], env=env or wine_env(), stdout=output, stderr=errors,
                                timeout=timeout).returncode
        output.seek(0)
        errors.seek(0)
        return status, output.read(), program_output(errors.read().decode(errors="replace"))


def setUpModule():
    global SERVER, TIMEOUTS
    TIMEOUTS = Timeouts(ARGS.emulated)
    SERVER = XServer(window_manager=True)
    # A server that stays while the tests come and go, so each start finds it ready.
    subprocess.run([os.environ["WINESERVER"], "-p"], env=SERVER.env, check=True, timeout=30)
    started = time.monotonic()
    status, _, errors = wine("wineboot", "-i", timeout=TIMEOUTS.prefix)
    if status != 0:
        raise AssertionError(f"wineboot failed with status {status}: {errors}")
    print(f"Wine prefix ({ARGS.arch}) ready in {time.monotonic() - started:.1f} s", flush=True)


def tearDownModule():
    if SERVER is not None:
        subprocess.run([os.environ["WINESERVER"], "-k"], env=SERVER.env, timeout=30, check=False)
        SERVER.close()


def brightest_in_client():
    return screenshot(SERVER).brightest()


def motif_functions(window):
    """The function bits of the window's _MOTIF_WM_HINTS."""
    text = run(["xprop", "-id", window, "_MOTIF_WM_HINTS"], env=SERVER.env)
    fields = text.partition("=")[2].split(",")
    if len(fields) < 2:
        raise AssertionError(f"no _MOTIF_WM_HINTS on the window: {text.strip()}")
    return int(fields[1], 0)


def window_icons(window):
    """{side: RGBA rows} of the window's _NET_WM_ICON, each image its width, its height
    and ARGB pixels."""
    text = run(["xprop", "-id", window, "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"], env=SERVER.env)
    numbers = [int(value) for value in text.partition("=")[2].replace(",", " ").split()]
    icons, at = {}, 0
    while at + 2 <= len(numbers):
        width, height = numbers[at:at + 2]
        pixels = numbers[at + 2:at + 2 + width * height]
        icons[width] = [bytes(b for argb in pixels[y * width:(y + 1) * width]
                              for b in ((argb >> 16) & 255, (argb >> 8) & 255, argb & 255, argb >> 24))
                        for y in range(height)]
        at += 2 + width * height
    return icons


BACK_ENDS = [  # (name, environment that asks for it)
    ("direct3d", {}),  # SDL's default renderer on Windows
    ("cpu", {"SDL_RENDER_DRIVER": "software"}),  # for machines without Direct3D
]


class WindowedProgram(unittest.TestCase):
    """Starts lumora.exe and stops what it started."""

    def setUp(self):
        self.programs = []

    def tearDown(self):
        for program in self.programs:
            program.stop()

    def start(self, extra_env=None):
        program = Program(SERVER, extra_env=extra_env, command=[ARGS.wine, os.path.join(ARGS.exe_dir, "lumora.exe")])
        self.programs.append(program)
        program.find_window(TIMEOUTS.start)
        return program

    def key(self, name):
        run(["xdotool", "key", name], env=SERVER.env)

    def check_window(self, window):
        self.assertEqual(run(["xdotool", "getwindowname", window], env=SERVER.env).strip(), "Lumora")
        self.assertEqual(client_geometry(SERVER, window), (CLIENT_LEFT, CLIENT_TOP, CLIENT_WIDTH, CLIENT_HEIGHT))
        functions = motif_functions(window)
        self.assertEqual(functions & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE), 0,
                         f"the window offers minimise or maximise: functions {functions:#x}")
        self.assertTrue(functions & MWM_FUNC_CLOSE, f"the window cannot be closed: functions {functions:#x}")
        # The icon the window manager and the taskbar show: the executable's, as Wine gives
        # it to X (ARGB); its 32-pixel one is the picture itself.
        icons = window_icons(window)
        self.assertIn(32, icons, f"the window's icons are {sorted(icons)} pixels, none 32")
        self.assertEqual(icons[32], drawn_icon(32), "the window's 32-pixel icon is not Lumora's")

    def wait_for_comets(self, what, timeout):
        wait_for(lambda: brightest_in_client() > LIT, what, timeout, interval=0.1)

    def pause_until_black(self, back_end):
        """Presses Space and waits for the trails to fade out; returns the seconds it took."""
        self.key("space")
        started = time.monotonic()
        wait_for(lambda: brightest_in_client() == 0, "the paused picture to fade to black",
                 TIMEOUTS.fade[back_end], interval=0.1)
        fade = time.monotonic() - started
        print(f"\n  {back_end}: paused picture black after {fade:.2f} s (50 frames: at least "
              f"{50 / fade:.1f} frames/s)", end=" ", flush=True)
        return fade



class ProgramTest(WindowedProgram):
    def test_each_back_end_draws_pauses_resumes_and_ends_on_escape(self):
        for back_end, env in BACK_ENDS:
            with self.subTest(back_end):
                program = self.start(env)
                try:
                    self.check_window(program.window)
                    self.wait_for_comets(f"comets drawn by the {back_end} back-end", TIMEOUTS.comets[back_end])
                    self.pause_until_black(back_end)
                    self.assertIsNone(program.process.poll(), "Space ended the program")
                    self.key("space")
                    self.wait_for_comets("comets again after the second Space", TIMEOUTS.fade[back_end])
                    self.key("Escape")
                    self.assertEqual(program.wait_end(TIMEOUTS.end), 0)
                finally:
                    program.stop()  # the next back-end's window must be the only one

    def test_close_request_ends_with_status_0(self):
        program = self.start(dict(BACK_ENDS)["cpu"])
        self.wait_for_comets("comets in the window", TIMEOUTS.comets["cpu"])
        # The window manager's close, as its close box sends it.
        close = subprocess.run(["wmctrl", "-v", "-i", "-c", program.window], env=SERVER.env,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=10)
        self.assertEqual(close.returncode, 0, f"wmctrl failed: {close.stdout}")
        self.assertEqual(program.wait_end(TIMEOUTS.end), 0)


class FatalErrorTest(unittest.TestCase):
    """A windowed program's fatal error, forced by asking SDL for a video driver it does
    not have: lumora.exe shows one message box captioned "Lumora" (a screenshot of it is
    kept in the test output folder), writes the same reason on standard error, and ends
    with status 1 once the box is dismissed, not before."""

    def test_a_display_that_cannot_open_shows_one_message_box(self):
        status, lines, (width, height) = answer_message_box(self, [os.path.join(ARGS.exe_dir, "lumora.exe")],
                                                            {"SDL_VIDEODRIVER": "nosuchdriver"}, "fatal-error-box.png")
        self.assertLess((width, height), (CLIENT_WIDTH, CLIENT_HEIGHT), "not a message box's size")
        self.assertEqual(status, 1)
        self.assertEqual([line for line in lines if line.startswith("lumora:")],
                         ["lumora: cannot open the display: nosuchdriver not available"])


def answer_message_box(test, command, env, screenshot_name):
    """Starts a Windows program that is to show one message box captioned "Lumora" and wait
    for it: checks there is one and the program waits, keeps its picture in the test output
    folder, dismisses it with Return; (the status, standard error's lines, the box's size)."""
    boxes = lambda: windows_named("Lumora")
    with tempfile.TemporaryFile() as errors:
        process = subprocess.Popen([ARGS.wine, *command], env=wine_env(env), stdout=subprocess.DEVNULL, stderr=errors)
        try:
            box = wait_for(lambda: (boxes() or [None])[0], "the message box", TIMEOUTS.start)
            time.sleep(1)  # a second box, or the program's end, would show by now
            test.assertEqual(boxes(), [box], "more than one window captioned Lumora")
            test.assertIsNone(process.poll(), "the program ended without waiting for the box")
            _, _, width, height = client_geometry(SERVER, box)
            os.makedirs(ARGS.output_dir, exist_ok=True)
            shot = os.path.join(ARGS.output_dir, screenshot_name)
            run(["import", "-window", box, shot], env=SERVER.env, timeout=20)
            print(f"\n  message box {width} x {height}, screenshot {shot}", end=" ", flush=True)
            run(["xdotool", "windowactivate", "--sync", box], env=SERVER.env, check=False)
            run(["xdotool", "key", "Return"], env=SERVER.env)
            status = process.wait(TIMEOUTS.end)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        errors.seek(0)
        return status, program_output(errors.read().decode(errors="replace")).splitlines(), (width, height)


def set_log_pixels(dpi):
    """Wine's display DPI (LogPixels in this run's own prefix), read by each program as
    it starts; None goes back to Wine's 96."""
    key = r"HKCU\Control Panel\Desktop"
    args = (["reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"] if dpi is not None
            else ["reg", "delete", key, "/v", "LogPixels", "/f"])
    status, _, errors = wine(*args, timeout=TIMEOUTS.start)
    if status != 0 and dpi is not None:
        raise AssertionError(f"wine reg add LogPixels failed with status {status}: {errors}")


class HighDpiTest(WindowedProgram):
    """Wine at 144 DPI (150 %): the program declares per-monitor DPI awareness, so its
    client area is 800 x 600 at (32, 32) in 96-DPI units, 1200 x 900 pixels at (48, 48),
    and each back-end draws the scene into all of those pixels itself (sprites and
    positions scaled by 1.5), not into an 800 x 600 corner nor stretched by the system."""
    DPI = 144
    SCALE = DPI / 96

    @classmethod
    def setUpClass(cls):
        set_log_pixels(cls.DPI)

    @classmethod
    def tearDownClass(cls):
        set_log_pixels(None)

    def client(self, window):
        left, top, width, height = client_geometry(SERVER, window)
        return lambda: screenshot(SERVER, left, top, width, height)

    def test_each_back_end_draws_a_1200_by_900_client_area(self):
        scaled = lambda value: round(value * self.SCALE)
        for back_end, env in BACK_ENDS:
            with self.subTest(back_end):
                program = self.start(env)
                try:
                    self.assertEqual(client_geometry(SERVER, program.window),
                                     (scaled(CLIENT_LEFT), scaled(CLIENT_TOP), scaled(CLIENT_WIDTH), scaled(CLIENT_HEIGHT)))
                    shot = self.client(program.window)
                    # The comets start together at the scene's centre, (402, 302), and each
                    # trail keeps its first points there for 51 frames: the first lit picture
                    # is lit around the centre scaled, (603, 453). Drawn unscaled into the
                    # client area's corner, the centre would be at (402, 302) instead.
                    first = wait_for(lambda: (lambda p: p if p.brightest() > LIT else None)(shot()),
                                     f"comets drawn by the {back_end} back-end", TIMEOUTS.comets[back_end],
                                     interval=0.05)
                    centre = (scaled(402), scaled(302))
                    near = max(max(first.pixel(centre[0] + dx, centre[1] + dy)) for dx in range(-12, 13)
                               for dy in range(-12, 13))
                    print(f"\n  {back_end} at {self.DPI} DPI: first comets, brightest near {centre}: {near}",
                          end=" ", flush=True)
                    self.assertGreater(near, LIT, f"no comet near the scaled centre {centre}")
                    # Later the trails reach the client area's right and bottom thirds, which
                    # an 800 x 600 picture in the corner never fills.
                    wait_for(lambda: any(x >= CLIENT_WIDTH + 10 or y >= CLIENT_HEIGHT + 10
                                         for x, y, _ in shot().lit_pixels(LIT)),
                             "comets beyond the 800 x 600 corner", 3 * TIMEOUTS.comets[back_end], interval=0.2)
                    self.key("Escape")
                    self.assertEqual(program.wait_end(TIMEOUTS.end), 0)
                finally:
                    program.stop()


RT_ICON, RT_STRING, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 6, 14, 16, 24
CREATEPROCESS_MANIFEST_RESOURCE_ID = 1  # the manifest Windows reads when the program starts
VS_VERSION_INFO = 1
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD
EXECUTABLES = {  # file name: its description and internal name in the version information
    "lumora.exe": ("Lumora", "lumora"),
    "lumora-render.exe": ("Lumora renderer", "lumora-render"),
    "lumora.scr": ("Lumora screensaver", "lumora-scr"),
}
SCREENSAVER_NAME_ID = 1  # the string the Screen Saver settings list a screensaver by
WINDOWS_ICON_SIZES = [16, 24, 32, 48, 64, 256]


def resource(exe, kind, number):
    """The bytes of resource `number` of type `kind` (any language) in a PE file's .rsrc
    section; None when there is none."""
    with open(exe, "rb") as f:
        data = f.read()
    header = struct.unpack_from("<I", data, 0x3C)[0]
    sections, optional_size = struct.unpack_from("<H12xH", data, header + 6)
    table = header + 24 + optional_size
    for i in range(sections):
        name, _, rva, _, offset = struct.unpack_from("<8sIIII", data, table + 40 * i)
        if name.rstrip(b"\0") == b".rsrc":
            break
    else:
        return None

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", data, offset + directory + 12)
        for j in range(named + numbered):
            ident, target = struct.unpack_from("<II", data, offset + directory + 16 + 8 * j)
            yield ident, target

    def find(directory, wanted):
        return next((target & 0x7FFFFFFF for ident, target in entries(directory) if ident == wanted), None)
    names = find(0, kind)
    languages = find(names, number) if names is not None else None
    if languages is None:
        return None
    leaf = next(target for _, target in entries(languages))
    data_rva, size = struct.unpack_from("<II", data, offset + leaf)
    return data[offset + data_rva - rva:offset + data_rva - rva + size]


def version_block(data, start=0):
    """One block of a version resource: (key, value bytes, children, end). Each block is
    its length, its value's length and type (1: text, counted in UTF-16 units), its key
    in UTF-16 up to a 0, then its value and its children, each on a 4-byte boundary."""
    length, value_length, text = struct.unpack_from("<HHH", data, start)
    end, at = start + length, start + 6
    while data[at:at + 2] != b"\0\0":
        at += 2
    key = data[start + 6:at].decode("utf-16-le")
    at = (at + 2 + 3) & ~3
    value = data[at:at + value_length * (2 if text else 1)]
    at = (at + len(value) + 3) & ~3
    children = []
    while at < end:
        child = version_block(data, at)
        children.append(child)
        at = (child[3] + 3) & ~3
    return key, value, children, end


def version_info(exe):
    """(file version, product version, file OS, file type) of the fixed part, and the
    strings of the first string table, of an executable's version resource."""
    data = resource(exe, RT_VERSION, VS_VERSION_INFO)
    if data is None:
        raise AssertionError(f"{os.path.basename(exe)} has no version resource")
    key, fixed, children, _ = version_block(data)
    if key != "VS_VERSION_INFO":
        raise AssertionError(f"the version resource starts with {key!r}")
    signature, _, file_ms, file_ls, product_ms, product_ls, _, _, file_os, file_type = \
        struct.unpack_from("<10I", fixed)
    if signature != FIXED_FILE_INFO_SIGNATURE:
        raise AssertionError(f"the version resource's fixed part has signature {signature:#x}")
    numbers = lambda ms, ls: (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    tables = next(grand for name, _, grand, _ in children if name == "StringFileInfo")
    strings = {name: value.decode("utf-16-le").rstrip("\0") for name, value, _, _ in tables[0][2]}
    return (numbers(file_ms, file_ls), numbers(product_ms, product_ls), file_os, file_type), strings


def icon_group(exe):
    """{side: image bytes} of an executable's first icon group, the icon Explorer shows."""
    group = resource(exe, RT_GROUP_ICON, 1)
    if group is None:
        raise AssertionError(f"{os.path.basename(exe)} has no icon")
    count = struct.unpack_from("<H", group, 4)[0]
    images = {}
    for i in range(count):
        width, _, _, _, _, _, _, ident = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        images[width or 256] = resource(exe, RT_ICON, ident)
    return images


DRAWN_ICONS = {}  # side: rows of lumora-make-icon's picture


def drawn_icon(side):
    """The RGBA rows of the icon the Linux lumora-make-icon draws at `side` pixels."""
    if side not in DRAWN_ICONS:
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, f"{side}.png")
            subprocess.run([ARGS.linux_make_icon, str(side), path], check=True, timeout=60)
            DRAWN_ICONS[side] = png.read(path).rows
    return DRAWN_ICONS[side]


class ResourcesTest(unittest.TestCase):
    """What Explorer shows of each executable: its icon, the one the desktop has, at every
    usual size, and its version information, with the build's one version. And what
    Windows reads as each starts: lumora.exe declares awareness of each monitor's DPI
    (PerMonitorV2 for Windows 10, per-monitor for older ones), lumora-render.exe UTF-8
    as its code page."""

    @classmethod
    def setUpClass(cls):
        output = subprocess.run([ARGS.linux_render, "--version"], capture_output=True, text=True, check=True)
        cls.version = output.stdout.splitlines()[0].split()[-1]  # "lumora-render VERSION", then the licence

    def exe(self, name):
        return os.path.join(ARGS.exe_dir, name)

    def manifest(self, name):
        manifest = resource(self.exe(name), RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID)
        self.assertIsNotNone(manifest, f"{name} has no manifest resource")
        return manifest.decode("utf-8")

    def test_program_manifest_declares_per_monitor_dpi_awareness(self):
        for name in ("lumora.exe", "lumora.scr"):
            with self.subTest(name):
                text = self.manifest(name)
                self.assertRegex(text, r"<dpiAwareness[^>]*>\s*PerMonitorV2,\s*PerMonitor\s*</dpiAwareness>")
                self.assertRegex(text, r"<dpiAware[^>]*>\s*true/pm\s*</dpiAware>")

    def test_screensaver_is_listed_as_lumora(self):
        """String 1 of the .scr, which the Screen Saver settings show in their list."""
        block = resource(self.exe("lumora.scr"), RT_STRING, SCREENSAVER_NAME_ID // 16 + 1)
        self.assertIsNotNone(block, "lumora.scr has no string table")
        strings, at = [], 0
        while at < len(block) and len(strings) < 16:  # a block holds 16 counted UTF-16 strings
            length = struct.unpack_from("<H", block, at)[0]
            strings.append(block[at + 2:at + 2 + 2 * length].decode("utf-16-le"))
            at += 2 + 2 * length
        self.assertEqual(strings[SCREENSAVER_NAME_ID % 16], "Lumora")

    def test_render_manifest_asks_for_the_utf8_code_page(self):
        self.assertRegex(self.manifest("lumora-render.exe"),
                         r'<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">'
                         r"UTF-8</activeCodePage>")

    def test_version_information_names_the_product_and_the_build_version(self):
        numbers = tuple(int(part) for part in self.version.split(".")) + (0,) * (4 - len(self.version.split(".")))
        for name, (description, internal) in EXECUTABLES.items():
            with self.subTest(name):
                (file_version, product_version, file_os, file_type), strings = version_info(self.exe(name))
                self.assertEqual((file_version, product_version), (numbers, numbers))
                self.assertEqual((file_os, file_type), (0x40004, 1))  # Windows NT, 32-bit API; an application
                self.assertEqual(strings, {
                    "CompanyName": "the Lumora authors",
                    "FileDescription": description,
                    "FileVersion": self.version,
                    "InternalName": internal,
                    "LegalCopyright": "Copyright (c) 2026 the Lumora authors",
                    "Comments": "MIT License",
                    "OriginalFilename": name,
                    "ProductName": "Lumora",
                    "ProductVersion": self.version,
                })

    def test_icon_is_the_desktop_icon_at_every_size(self):
        for name in EXECUTABLES:
            images = icon_group(self.exe(name))
            self.assertEqual(sorted(images), WINDOWS_ICON_SIZES, f"{name}'s icon sizes")
            for side, image in images.items():
                with self.subTest(name, size=side):
                    self.assertIsNotNone(image, "the group names an icon image that is not there")
                    picture, _ = ico.decode(image)
                    self.assertEqual(picture.rows, drawn_icon(side), "not the picture lumora-make-icon draws")


class RenderAgreementTest(unittest.TestCase):
    """The same seed and pauses give the same points, counts and picture bytes as Linux,
    with each of the rasteriser's kernels."""
    CASES = [  # (name, options)
        ("seed 1, 200 frames", ["--seed", "1", "--frames", "200"]),
        ("seed 4294967295 (state 4660), pauses", ["--seed", "4294967295", "--frames", "300",
                                                  "--toggle", "90,150,151,240"]),
        ("seed 2024061501, 700 frames, paused at the end", ["--seed", "2024061501", "--frames", "700",
                                                            "--toggle", "640"]),
    ]
    OUTPUTS = [("--trace", "trace.csv"), ("--counts", "counts.csv"), ("--png", "last.png")]
    # (name, lumora-render options, environment). Under qemu-i386 the emulated processor
    # decides what the automatic choice finds: "max" has AVX2, Nehalem only up to SSE4.2.
    KERNELS = {
        "native": [("best", [], {}), ("avx2", ["--kernel", "avx2"], {}), ("sse2", ["--kernel", "sse2"], {}),
                   ("scalar", ["--kernel", "scalar"], {})],
        "emulated": [("avx2", ["--kernel", "avx2"], {"QEMU_CPU": "max"}),
                     ("best without AVX2 (sse2)", [], {"QEMU_CPU": "Nehalem"}),
                     ("scalar", ["--kernel", "scalar"], {"QEMU_CPU": "max"})],
    }

    def render(self, command, folder, env=None):
        """Runs a lumora-render with every output into `folder`; returns their bytes."""
        os.makedirs(folder)
        for option, name in self.OUTPUTS:
            command = command + [option, os.path.join(folder, name)]
        if command[0] == ARGS.wine:
            status, _, errors = wine(*command[1:], env=env, timeout=TIMEOUTS.render)
        else:
            result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                    timeout=TIMEOUTS.render)
            status, errors = result.returncode, result.stderr
        self.assertEqual(status, 0, f"{' '.join(command)} failed: {errors}")
        contents = {}
        for _, name in self.OUTPUTS:
            with open(os.path.join(folder, name), "rb") as output:
                contents[name] = output.read()
        return contents

    def test_same_outputs_as_linux_with_every_kernel(self):
        exe = os.path.join(ARGS.exe_dir, "lumora-render.exe")
        with tempfile.TemporaryDirectory() as folder:
            linux = [self.render([ARGS.linux_render] + options, os.path.join(folder, f"linux-{index}"))
                     for index, (_, options) in enumerate(self.CASES)]
            for kernel, kernel_options, env in self.KERNELS["emulated" if ARGS.emulated else "native"]:
                for index, (case, options) in enumerate(self.CASES):
                    with self.subTest(kernel=kernel, case=case):
                        started = time.monotonic()
                        windows = self.render([ARGS.wine, exe] + kernel_options + options,
                                              os.path.join(folder, f"{kernel}-{index}"), wine_env(env))
                        seconds = time.monotonic() - started
                        differing = [name for _, name in self.OUTPUTS if windows[name] != linux[index][name]]
                        print(f"\n  {ARGS.arch:6} {kernel:26} {case:48} {seconds:6.1f} s  "
                              + ("identical" if not differing else "DIFFERS: " + ", ".join(differing)),
                              end=" ", flush=True)
                        self.assertEqual(differing, [], "differs from Linux")


    def test_standard_output_gets_the_bytes_a_file_gets(self):
        # Line ends included: standard output must not turn them into CR LF.
        options = ["--seed", "3", "--frames", "40", "--trace", "-"]
        status, windows, errors = wine(os.path.join(ARGS.exe_dir, "lumora-render.exe"), *options,
                                       timeout=TIMEOUTS.render)
        linux = subprocess.run([ARGS.linux_render] + options, capture_output=True, timeout=120, check=True)
        self.assertEqual(status, 0, errors)
        self.assertNotIn(b"\r", windows)
        self.assertEqual(windows, linux.stdout)

    def test_the_processor_without_avx2_is_what_the_program_sees(self):
        """The automatic choice above is SSE2 only if the emulated processor really hides AVX2."""
        status, _, errors = wine(os.path.join(ARGS.exe_dir, "lumora-render.exe"), "--kernel", "avx2", "--frames", "1",
                                 env=wine_env({"QEMU_CPU": "Nehalem"}), timeout=TIMEOUTS.start)
        self.assertEqual(status, 2, errors)
        self.assertIn("cannot run the avx2 kernel", errors)


class FileNamesTest(unittest.TestCase):
    """Every file lumora-render.exe reads or writes may be named in any script: names in
    Greek and with accents, in a folder named so too, give the same bytes as plain ones
    for --png, --video, --frames-dir, --trace, --counts and --toggle @FILE; an error
    names such a file as it was given."""
    WORDS = [("Greek", "Λουμόρα_κομήτες"), ("accents", "Lumóra_çà_été_Ñandú")]
    OPTIONS = ["--seed", "7", "--frames", "12", "--kernel", "sse2"]
    TOGGLES = "4, 6\n9\n"

    def render(self, folder, word):
        """Runs lumora-render.exe with every input and output named after `word` in a folder
        of that name; returns {output: bytes}, the frames folder's files by name."""
        os.makedirs(folder)
        toggles = os.path.join(folder, f"{word}-toggles.txt")
        with open(toggles, "w", encoding="utf-8") as file:
            file.write(self.TOGGLES)
        named = {option: os.path.join(folder, f"{word}{suffix}") for option, suffix in
                 (("--png", ".png"), ("--video", ".y4m"), ("--frames-dir", "-frames"),
                  ("--trace", "-trace.csv"), ("--counts", "-counts.csv"))}
        # A file of the user's in the frames folder, which the run must leave alone.
        os.makedirs(named["--frames-dir"])
        note = os.path.join(named["--frames-dir"], f"{word}-σημειώσεις.txt")
        with open(note, "w", encoding="utf-8") as file:
            file.write("mine")
        command = [os.path.join(ARGS.exe_dir, "lumora-render.exe"), *self.OPTIONS, "--toggle", "@" + toggles]
        for option, path in named.items():
            command += [option, path]
        status, _, errors = wine(*command, env=wine_env({"LC_ALL": "C.UTF-8"}), timeout=TIMEOUTS.render)
        self.assertEqual(status, 0, errors)
        outputs = {}
        for option, path in named.items():
            if option == "--frames-dir":
                for name in sorted(os.listdir(path)):
                    with open(os.path.join(path, name), "rb") as frame:
                        outputs[name.replace(word, "WORD")] = frame.read()
            else:
                with open(path, "rb") as file:
                    outputs[option] = file.read()
        return outputs

    def test_names_in_any_script_give_the_same_files(self):
        with tempfile.TemporaryDirectory() as root:
            plain = self.render(os.path.join(root, "plain"), "plain")
            self.assertEqual(len([name for name in plain if name.startswith("frame-")]), 12)
            for language, word in self.WORDS:
                with self.subTest(language):
                    named = self.render(os.path.join(root, word), word)
                    self.assertEqual(sorted(named), sorted(plain))
                    self.assertEqual([name for name in plain if named[name] != plain[name]], [])

    def test_an_error_names_the_file_as_given(self):
        with tempfile.TemporaryDirectory() as root:
            path = os.path.join(root, "Λείπει", "εικόνα.png")
            status, _, errors = wine(os.path.join(ARGS.exe_dir, "lumora-render.exe"), "--frames", "1",
                                     "--png", path, env=wine_env({"LC_ALL": "C.UTF-8"}), timeout=TIMEOUTS.render)
        self.assertEqual(status, 2, errors)
        self.assertIn(f"cannot write '{path}'", errors)


class RenderFilesTest(unittest.TestCase):
    """lumora-render.exe's own file code: the longest path Windows allows a file is
    written, its temporary file then getting a name no longer than the target's."""
    MAX_PATH = 260  # characters, the terminating NUL included

    def test_a_path_as_long_as_windows_allows(self):
        with tempfile.TemporaryDirectory() as folder:
            prefix = "Z:" + folder.replace("/", "\\") + "\\"
            name = "p" * (self.MAX_PATH - 1 - len(prefix) - len(".png")) + ".png"
            self.assertEqual(len(prefix + name), self.MAX_PATH - 1)
            status, _, errors = wine(os.path.join(ARGS.exe_dir, "lumora-render.exe"), "--seed", "1", "--frames", "2",
                                     "--png", prefix + name, timeout=TIMEOUTS.render)
            self.assertEqual(status, 0, errors)
            self.assertEqual(os.listdir(folder), [name])
            with open(os.path.join(folder, name), "rb") as picture:
                self.assertEqual(picture.read(8), b"\x89PNG\r\n\x1a\n")


class FullDiskTest(unittest.TestCase):
    """A disk that fills up under lumora-render.exe is named as the cause, with nothing left
    on it: the runtime calls a write cut short by a full disk EINVAL, which must not reach
    the user as "Invalid argument"."""
    DISK = "64k"  # a tmpfs this small fills within each run below

    def setUp(self):
        if os.geteuid() != 0:
            self.fail("a full disk is a tmpfs mounted for the test, which needs root")
        self.folder = tempfile.mkdtemp(prefix="lumora-full-disk-")
        self.addCleanup(os.rmdir, self.folder)
        subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={self.DISK}", "tmpfs", self.folder], check=True)
        self.addCleanup(subprocess.run, ["umount", self.folder], check=True)

    def test_each_stream_on_a_full_disk_says_no_space_is_left(self):
        target = "Z:" + self.folder.replace("/", "\\") + "\\out"
        for option, frames in (("--video", "3"), ("--counts", "20000"), ("--trace", "5000")):
            with self.subTest(option=option):
                status, _, errors = wine(os.path.join(ARGS.exe_dir, "lumora-render.exe"), "--seed", "1", "--frames",
                                         frames, option, target, timeout=TIMEOUTS.render)
                self.assertEqual((status, errors.strip()),
                                 (2, f"lumora-render: {option}: cannot write '{target}': No space left on device"))
                self.assertEqual(os.listdir(self.folder), [])


class WineTrace:
    """Lines of a Wine trace channel in the program's error output, each with the moment
    it arrived, read while the program runs."""

    def __init__(self, stream, pattern):
        self.lines = []  # (monotonic seconds, match)
        self.pattern = re.compile(pattern)
        self.thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self.thread.start()

    def _read(self, stream):
        for line in stream:
            found = self.pattern.search(line)
            if found:
                self.lines.append((time.monotonic(), found))

    def between(self, start, end):
        return [(moment, found) for moment, found in self.lines if start <= moment < end]


def direct3d_rate(trace, start, end):
    """Frames per second from wined3d's fps channel, which reports the rate of the presents
    since its previous report every 1.5 s or so: each report's rate times the time since
    the previous one gives its frames."""
    reports = trace.between(start, end)
    if len(reports) < 2:
        raise AssertionError(f"{len(reports)} frame rate reports in {end - start:.0f} s")
    frames = sum(float(found.group(1)) * (moment - previous)
                 for (previous, _), (moment, found) in zip(reports, reports[1:]))
    return frames / (reports[-1][0] - reports[0][0])


def cpu_rate(trace, start, end):
    """Frames per second from the window-surface copies: a frame copies each changed
    rectangle, top to bottom, within a fraction of a millisecond, so a copy that starts
    higher up than the one before it, or comes more than half a frame period after it,
    begins a new frame."""
    frames, previous_moment, previous_top = 0, float("-inf"), -1
    for moment, found in trace.between(start, end):
        top = int(found.group(1))
        if top < previous_top or moment - previous_moment > 0.5 / FRAME_RATE:
            frames += 1
        previous_moment, previous_top = moment, top
    return frames / (end - start)


# How each back-end's presents show in Wine's traces: WINEDEBUG, the line, the rate, and
# whether the rate measures the program's pacing rather than the machine's drawing speed.
# Without a graphics device Wine's Direct3D draws with llvmpipe, whose 306 blended
# sprites a frame can cost a 2-core machine as much time as a frame has; the CPU back-end
# draws a frame in half a millisecond, so its rate is the frame timer's.
PRESENT_TRACES = {
    "direct3d": ("-all,trace+fps", r"trace:fps:.* @ approx ([0-9.]+)fps", direct3d_rate, False),
    "cpu": ("-all,trace+bitblt", r"trace:bitblt:NtGdiStretchBlt .* log=\d+,(\d+) ", cpu_rate, True),
}


class FramePacingTest(unittest.TestCase):
    """The frame rate of each back-end over 20 s, from Wine's own traces of the presents.
    A build Wine runs natively (the 64-bit one here) must keep the program's 62.5 frames/s
    on the CPU back-end; Direct3D's rate, and every rate of a build under qemu-i386, are
    reported."""
    WARM_UP = 3.0  # seconds after the window shows, before counting

    def test_frame_rate(self):
        rates = {}
        for back_end, env in BACK_ENDS:
            with self.subTest(back_end):
                rates[back_end] = self.measure(back_end, env)
                print(f"\n  {ARGS.arch} {back_end}: {rates[back_end]:.3f} frames/s over {PACING_SECONDS:.0f} s",
                      end=" ", flush=True)
                if not ARGS.emulated and PRESENT_TRACES[back_end][3]:
                    self.assertAlmostEqual(rates[back_end], FRAME_RATE, delta=PACING_TOLERANCE)

    def measure(self, back_end, env):
        debug, pattern, rate, _ = PRESENT_TRACES[back_end]
        program = Program(SERVER, extra_env=dict(env, WINEDEBUG=debug),
                          command=[ARGS.wine, os.path.join(ARGS.exe_dir, "lumora.exe")])
        try:
            trace = WineTrace(program.process.stderr, pattern)
            program.find_window(TIMEOUTS.start)
            time.sleep(self.WARM_UP)
            start = time.monotonic()
            time.sleep(PACING_SECONDS)
            end = time.monotonic()
            run(["xdotool", "key", "Escape"], env=SERVER.env)
            self.assertEqual(program.wait_end(TIMEOUTS.end), 0)
            return rate(trace, start, end)
        finally:
            program.stop()


SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 1024  # the test X server's screen
SCENE_WIDTH, SCENE_HEIGHT = 800, 600
SETTINGS_CAPTION = "Lumora Screensaver Settings"
SETTINGS_KEY = r"HKCU\Software\Lumora"
KEY_RETRY_S = 5.0  # a dialog that has not ended this long after a key is given the key again


def scr_path():
    return os.path.join(ARGS.exe_dir, "lumora.scr")


def windows_named(caption):
    return run(["xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(caption)}$"], env=SERVER.env,
               check=False).split()


def keep_screenshot(window, name):
    """Keeps a picture of `window` in the test output folder; returns its path."""
    os.makedirs(ARGS.output_dir, exist_ok=True)
    path = os.path.join(ARGS.output_dir, name)
    run(["import", "-window", window, path], env=SERVER.env, timeout=20)
    return path


class CursorImage(ctypes.Structure):
    """XFixes' picture of the pointer as the X server shows it now."""
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


def pointer_is_invisible():
    """Whether every pixel of the pointer the X server shows now is transparent."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    xfixes = ctypes.CDLL(ctypes.util.find_library("Xfixes"))
    x11.XOpenDisplay.restype, x11.XOpenDisplay.argtypes = ctypes.c_void_p, [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(SERVER.display.encode())
    if not display:
        raise AssertionError(f"cannot open {SERVER.display}")
    try:
        image = xfixes.XFixesGetCursorImage(display)
        if not image:
            raise AssertionError("no pointer image from XFixes")
        picture = image.contents
        alphas = {picture.pixels[i] >> 24 & 255 for i in range(picture.width * picture.height)}
        x11.XFree(image)
        return alphas <= {0}
    finally:
        x11.XCloseDisplay(display)


def scr_settings():
    """{value name: number} under HKCU\Software\Lumora, as Wine's reg prints them."""
    status, output, _ = wine("reg", "query", SETTINGS_KEY, timeout=TIMEOUTS.start)
    if status != 0:
        return {}
    return {name: int(value, 16) for name, value in
            re.findall(r"^\s+(\w+)\s+REG_DWORD\s+0x([0-9a-fA-F]+)", output.decode(errors="replace"), re.M)}


def forget_scr_settings():
    wine("reg", "delete", SETTINGS_KEY, "/f", timeout=TIMEOUTS.start)


class ScreensaverFullScreenTest(unittest.TestCase):
    """lumora.scr /s, as Windows starts it when the screen has been idle: one window over
    the whole screen without the pointer, the scene letterboxed in it at the largest scale (1.6 on 1280 x 1024:
    black bars of 32 pixels above and below), which ends with status 0 at a key, a mouse
    button or a move of the mouse, but not at a bump of a pixel."""
    BAR = (SCREEN_HEIGHT - round(SCENE_HEIGHT * SCREEN_WIDTH / SCENE_WIDTH)) // 2
    ENDINGS = [  # (what, xdotool command)
        ("a key", ["key", "a"]),
        ("a mouse button", ["click", "1"]),
        ("the mouse moved 40 pixels", ["mousemove_relative", "--", "40", "30"]),
    ]

    def test_covers_the_screen_and_ends_on_input_but_not_on_a_bump(self):
        for what, command in self.ENDINGS:
            with self.subTest(what):
                run(["xdotool", "mousemove", "600", "500"], env=SERVER.env)
                program = Program(SERVER, extra_env=dict(BACK_ENDS)["cpu"], command=[ARGS.wine, scr_path(), "/s"])
                try:
                    window = program.find_window(TIMEOUTS.start)
                    self.assertEqual(client_geometry(SERVER, window), (0, 0, SCREEN_WIDTH, SCREEN_HEIGHT))
                    whole = lambda: screenshot(SERVER, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT)
                    picture = wait_for(lambda: (lambda p: p if p.brightest() > LIT else None)(whole()),
                                       "comets on the screen", TIMEOUTS.comets["cpu"], interval=0.1)
                    self.assertTrue(pointer_is_invisible(), "the pointer shows over the screensaver")
                    rows = {y for _, y, _ in picture.lit_pixels(LIT)}
                    self.assertGreaterEqual(min(rows), self.BAR, "drawn into the black bar above the scene")
                    self.assertLess(max(rows), SCREEN_HEIGHT - self.BAR, "drawn into the black bar below the scene")
                    if what.startswith("the mouse"):
                        keep_screenshot(window, "screensaver-full-screen.png")
                        for step in (["1", "0"], ["0", "1"], ["--", "-1", "0"]):
                            run(["xdotool", "mousemove_relative", *step], env=SERVER.env)
                        time.sleep(1.5)  # ended by now, if a bump ends it
                        self.assertIsNone(program.process.poll(), "a one-pixel bump ended the screensaver")
                    started = time.monotonic()
                    run(["xdotool", *command], env=SERVER.env)
                    self.assertEqual(program.wait_end(TIMEOUTS.end), 0, f"{what} did not end it")
                    print(f"\n  /s ended {time.monotonic() - started:.2f} s after {what}", end=" ", flush=True)
                finally:
                    program.stop()


class ScreensaverPreviewTest(unittest.TestCase):
    """lumora.scr /p HWND inside a window a small Windows program of the tests makes (a
    320 x 240 preview area, as the Screen Saver settings have, in another process): a child
    window of the area's size inside it, the scene's frames drawn at that size, and the
    saver gone within a second of the area's end, with status 0.

    Wine shows nothing that a process paints into a window of another process without an
    X window of its own (the area here), so the frames are read from Wine's GDI traces of
    the CPU back-end's copies, not from the screen; on Windows the same copies fill the
    preview."""
    PROMPT_END = 1.0  # seconds
    COPY = re.compile(r"trace:bitblt:NtGdiStretchBlt .* dst \S+ .* vis=\((\d+),(\d+)\)-\((\d+),(\d+)\)")

    def start_host(self):
        host = subprocess.Popen([ARGS.wine, ARGS.preview_host], env=wine_env(), stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(self.stop_host, host)
        line = host.stdout.readline()
        fields = line.split()
        if len(fields) != 5:
            raise AssertionError(f"the preview host said {line!r}")
        return host, fields[0], tuple(int(field) for field in fields[1:])

    @staticmethod
    def stop_host(host):
        if host.poll() is None:
            host.kill()
            host.wait()
        host.stdin.close()
        host.stdout.close()

    def test_draws_at_the_area_size_inside_it_and_ends_when_it_goes(self):
        host, handle, (_, _, width, height) = self.start_host()
        program = Program(SERVER, extra_env=dict(dict(BACK_ENDS)["cpu"], WINEDEBUG="-all,trace+bitblt"),
                          command=[ARGS.wine, scr_path(), "/p", handle])
        try:
            trace = WineTrace(program.process.stderr, self.COPY.pattern)
            # The first frame is copied whole; later ones only where the comets changed it.
            reach = lambda: (max((int(found.group(3)) for _, found in trace.lines), default=0),
                             max((int(found.group(4)) for _, found in trace.lines), default=0))
            wait_for(lambda: reach() == (width, height) and len(trace.lines) > 50,
                     "frames copied into the preview area", TIMEOUTS.comets["cpu"] * 3, interval=0.2)
            self.assertIsNone(program.process.poll(), "the preview ended on its own")
            self.assertEqual(reach(), (width, height), "frames beyond the preview area")
            print(f"\n  /p: {len(trace.lines)} copies into the {width} x {height} area", end=" ", flush=True)

            host.stdin.write("destroy the area\n")
            host.stdin.flush()
            self.assertEqual(host.stdout.readline().split(), ["child", str(width), str(height)])
            self.assertEqual(host.stdout.readline().strip(), "destroyed")
            destroyed = time.monotonic()
            status = program.wait_end(TIMEOUTS.end)
            ended = time.monotonic() - destroyed
            print(f"ended {ended:.2f} s after its window went", end=" ", flush=True)
            self.assertEqual(status, 0)
            self.assertLess(ended, self.PROMPT_END)
        finally:
            program.stop()


class ScreensaverSettingsTest(unittest.TestCase):
    """lumora.scr /c, and with no argument, as Explorer opens it: the settings dialog (its
    picture kept in the test output folder) with the version and a row for each of the
    animation's settings and the saver's own; OK keeps every row under
    HKCU\Software\Lumora (speed in hundredths), Cancel keeps nothing; the full screen
    saver then draws as set."""
    # Every row as OK keeps it when only the comets and the speed were changed.
    SET_IN_DIALOG = {"Comets": 60, "Speed": 150, "Trail": 51, "Fps": 0, "DrawWithProcessor": 0}

    def open_dialog(self, *args):
        process = subprocess.Popen([ARGS.wine, scr_path(), *args], env=wine_env(), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (process.kill(), process.wait()) if process.poll() is None else None)
        dialog = wait_for(lambda: (windows_named(SETTINGS_CAPTION) or [None])[0], "the settings dialog",
                          TIMEOUTS.start)
        run(["xdotool", "windowactivate", "--sync", dialog], env=SERVER.env, check=False)
        return process, dialog

    def close_dialog_with(self, process, key):
        """Presses `key` (Return: OK, Escape: Cancel) until the dialog's process ends, and
        gives its status. Under emulation a dialog may show before it takes keys, and a
        key sent then is lost; pressed again, it finds the dialog as it was."""
        deadline = time.monotonic() + TIMEOUTS.end
        while True:
            run(["xdotool", "key", key], env=SERVER.env)
            try:
                return process.wait(KEY_RETRY_S)
            except subprocess.TimeoutExpired:
                if time.monotonic() > deadline:
                    raise

    def set_in_dialog(self, process):
        """Types 60 comets into the first row, which has the focus, and speed 1.5 into the
        next, then OK with Return."""
        for text in ("60", "1.5"):
            run(["xdotool", "key", "End", "shift+Home"], env=SERVER.env)
            run(["xdotool", "type", "--delay", "50", text], env=SERVER.env)
            run(["xdotool", "key", "Tab"], env=SERVER.env)
        self.assertEqual(self.close_dialog_with(process, "Return"), 0)

    def test_ok_keeps_the_settings_and_cancel_keeps_nothing(self):
        forget_scr_settings()
        for args in ([], ["/c"], ["/C:65548"]):
            with self.subTest(" ".join(args) or "no argument"):
                process, _ = self.open_dialog(*args)
                run(["xdotool", "type", "9"], env=SERVER.env)  # a change, then Cancel
                self.assertEqual(self.close_dialog_with(process, "Escape"), 0)
                self.assertEqual(scr_settings(), {})

        process, dialog = self.open_dialog()
        _, _, width, height = client_geometry(SERVER, dialog)
        shot = keep_screenshot(dialog, "screensaver-settings.png")
        print(f"\n  settings dialog {width} x {height}, screenshot {shot}", end=" ", flush=True)
        self.set_in_dialog(process)
        self.assertEqual(scr_settings(), self.SET_IN_DIALOG)

        # Opened again, it shows what was kept: OK at once keeps the same.
        process, _ = self.open_dialog("/c")
        self.assertEqual(self.close_dialog_with(process, "Return"), 0)
        self.assertEqual(scr_settings(), self.SET_IN_DIALOG)
        forget_scr_settings()

    def test_comets_set_in_the_dialog_reach_the_full_screen_saver(self):
        """60 comets at speed 1.5 light several times the area that the usual 6 do (about
        4 times on this screen, where they cover most of the scene). The comets spread
        out from where they start frame by frame, and 60 of them drawn by the processor
        come slower than 6, so each run's area is its largest once it stops growing."""
        def lit_area():
            program = Program(SERVER, extra_env=dict(BACK_ENDS)["cpu"], command=[ARGS.wine, scr_path(), "/s"])
            try:
                program.find_window(TIMEOUTS.start)
                whole = lambda: screenshot(SERVER, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT)
                wait_for(lambda: whole().brightest() > LIT, "comets on the screen", TIMEOUTS.comets["cpu"],
                         interval=0.1)
                areas = []
                deadline = time.monotonic() + 3 * TIMEOUTS.comets["cpu"]
                # Grown: no more than 5 % above the largest of three seconds before.
                while time.monotonic() < deadline and (len(areas) < 6 or max(areas[-3:]) > 1.05 * max(areas[:-3])):
                    time.sleep(1)
                    areas.append(len(whole().lit_pixels(LIT)))
                return max(areas)
            finally:
                program.stop()

        forget_scr_settings()
        usual = lit_area()
        process, _ = self.open_dialog()
        self.set_in_dialog(process)
        self.assertEqual(scr_settings(), self.SET_IN_DIALOG)
        try:
            many = lit_area()
        finally:
            forget_scr_settings()
        print(f"\n  lit pixels: {usual} with the usual settings, {many} with 60 comets", end=" ", flush=True)
        self.assertGreater(usual, 0)
        self.assertGreater(many, 2 * usual)

    def test_full_screen_draws_with_the_processor_when_set(self):
        """Wine's GDI traces show the CPU back-end's presents, which copy each frame's
        changed rectangles; SDL's Direct3D renderer makes none."""
        def copies(setting):
            forget_scr_settings()
            if setting is not None:
                status, _, errors = wine("reg", "add", SETTINGS_KEY, "/v", "DrawWithProcessor", "/t", "REG_DWORD",
                                         "/d", str(setting), "/f", timeout=TIMEOUTS.start)
                self.assertEqual(status, 0, errors)
            program = Program(SERVER, extra_env={"WINEDEBUG": "-all,trace+bitblt"},
                              command=[ARGS.wine, scr_path(), "/s"])
            try:
                trace = WineTrace(program.process.stderr, PRESENT_TRACES["cpu"][1])
                program.find_window(TIMEOUTS.start)
                time.sleep(3)
                start = time.monotonic()
                time.sleep(2)
                # Stopped, not ended by a key: emulated, Direct3D may still be compiling its
                # shaders, and how the saver ends is checked elsewhere.
                return len(trace.between(start, time.monotonic()))
            finally:
                program.stop()
                forget_scr_settings()
        on, off = copies(1), copies(None)
        print(f"\n  copies in 2 s: {on} with DrawWithProcessor, {off} without", end=" ", flush=True)
        self.assertGreater(on, 30)
        self.assertLess(off, on / 10)


class ScreensaverErrorTest(unittest.TestCase):
    """A bad command line, and a fatal error, as lumora.scr shows them: one message box
    captioned "Lumora", the same line on standard error, the status once it is dismissed."""
    CASES = [  # (arguments, environment, status, the line on standard error)
        (["/p"], {}, 2, "lumora.scr: '/p' needs the handle of the window to preview in. "
                        "Use /s to run it, /p WINDOW to preview it or /c to set it up."),
        (["/x"], {}, 2, "lumora.scr: Unknown option '/x'. Use /s to run it, /p WINDOW to preview it or /c to set it up."),
        (["/s"], {"SDL_VIDEODRIVER": "nosuchdriver"}, 1, "lumora.scr: cannot open the display: nosuchdriver not available"),
    ]

    def test_one_message_box_then_the_status(self):
        for index, (args, env, expected, line) in enumerate(self.CASES):
            with self.subTest(" ".join(args)):
                status, lines, _ = answer_message_box(self, [scr_path(), *args], env, f"screensaver-box-{index}.png")
                self.assertEqual(status, expected)
                self.assertEqual([text for text in lines if text.startswith("lumora.scr:")], [line])


class PackageTest(unittest.TestCase):
    """lumora-VERSION-winNN.zip: the programs and the screensaver, a README, the licences,
    and nothing a fresh Windows lacks."""

    def setUp(self):
        bits = "32" if ARGS.arch == "i686" else "64"
        zips = glob.glob(os.path.join(ARGS.exe_dir, f"lumora-*-win{bits}.zip"))
        self.assertEqual(len(zips), 1, f"expected one release zip in {ARGS.exe_dir}: {zips}")
        self.zip_path = zips[0]
        self.folder = os.path.basename(self.zip_path).removesuffix(".zip")
        self.version = re.fullmatch(r"lumora-(.+)-win\d\d", self.folder).group(1)
        self.triple = f"{ARGS.arch}-w64-mingw32"

    def test_holds_the_built_programs_a_readme_and_the_licences(self):
        with zipfile.ZipFile(self.zip_path) as archive:
            self.assertIsNone(archive.testzip())
            self.assertEqual(sorted(archive.namelist()),
                             [f"{self.folder}/{name}" for name in
                              ("LICENSE.txt", "README.txt", "lumora-render.exe", "lumora.exe", "lumora.scr")])
            for exe in EXECUTABLES:
                with open(os.path.join(ARGS.exe_dir, exe), "rb") as built:
                    self.assertEqual(archive.read(f"{self.folder}/{exe}"), built.read(), f"{exe} is not the built one")
            readme = archive.read(f"{self.folder}/README.txt").decode("utf-8")
            licence = archive.read(f"{self.folder}/LICENSE.txt").decode("utf-8")
        self.assertNotIn("\n", readme.replace("\r\n", ""), "README.txt has bare line feeds")
        self.assertTrue(licence.startswith("MIT License\r\n"), licence[:80])
        for what in (f"Lumora {self.version}", "Space", "Escape", "lumora-render.exe --seed", "Licence",
                     'right-click lumora.scr and choose\r\n"Install"', "System32", r"HKEY_CURRENT_USER\Software\Lumora"):
            self.assertIn(what, readme)
        # Every option lumora-render's usage names, the README explains.
        usage = subprocess.run([ARGS.linux_render, "--help"], capture_output=True, text=True, check=True).stdout
        options = {option for pair in re.findall(r"^  (?:(-[a-z]), )?(--[a-z][a-z-]*)", usage, re.M)
                   for option in pair if option}
        self.assertIn("--video", options)
        explained = lambda option: re.search(rf"(?<![\w-]){option}(?![\w-])", readme)
        self.assertEqual(sorted(option for option in options if not explained(option)), [],
                         "options missing from README.txt")

    def test_programs_import_only_system_dlls(self):
        with tempfile.TemporaryDirectory() as folder:
            with zipfile.ZipFile(self.zip_path) as archive:
                archive.extractall(folder)
            for exe in EXECUTABLES:
                with self.subTest(exe):
                    headers = run([f"{self.triple}-objdump", "-p", os.path.join(folder, self.folder, exe)])
                    dlls = {name.lower() for name in re.findall(r"DLL Name: (\S+)", headers)}
                    self.assertTrue(dlls, "no import table found")
                    self.assertEqual(dlls - SYSTEM_DLLS, set(), "imports DLLs that Windows does not have")

    def test_unpacked_render_tool_runs_on_its_own(self):
        with tempfile.TemporaryDirectory() as folder:
            with zipfile.ZipFile(self.zip_path) as archive:
                archive.extractall(folder)
            status, output, errors = wine(os.path.join(folder, self.folder, "lumora-render.exe"), "--version",
                                          timeout=TIMEOUTS.start)
        self.assertEqual(status, 0, errors)
        self.assertEqual(output.decode().splitlines()[0], f"lumora-render {self.version}")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--arch", required=True, choices=["x86_64", "i686"])
    parser.add_argument("--wine", required=True, help="the Wine loader to run .exe files with")
    parser.add_argument("--exe-dir", required=True, help="folder of lumora.exe, lumora-render.exe and the zip")
    parser.add_argument("--linux-render", required=True, help="the Linux build's lumora-render")
    parser.add_argument("--linux-make-icon", required=True, help="the Linux build's lumora-make-icon")
    parser.add_argument("--output-dir", required=True, help="where screenshots the tests take are kept")
    parser.add_argument("--preview-host", required=True, help="the tests' Windows program with a preview area")
    parser.add_argument("--emulated", action="store_true", help="Wine runs under qemu-i386 (QEMU_CPU applies)")
    parser.add_argument("unittest_args", nargs="*")
    ARGS = parser.parse_args()
    if not ARGS.emulated:
        # Only an emulated processor can be told to hide AVX2: natively this check does not
        # exist, rather than being skipped.
        del RenderAgreementTest.test_the_processor_without_avx2_is_what_the_program_sees
    unittest.main(argv=[sys.argv[0], "-v"] + ARGS.unittest_args)


if __name__ == "__main__":
    main()
