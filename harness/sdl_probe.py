#!/usr/bin/env python3
"""SDL as the programs find it (the libSDL2-2.0.so.0 the loader gives, which may be SDL3
underneath through sdl2-compat), asked from Python through ctypes: the tests ask it its
version rather than assume one, and open a window with SDL's defaults alone, as a
program that tells SDL nothing does, to show what SDL itself does on the machine.

From Python: sdl_version() is (major, minor, patch); sdl_revision() is SDL's revision
text; sdl3_underneath() is SDL3's version where SDL3 does SDL2's work (sdl2-compat), else
None. From a shell: `sdl_probe.py version` prints them ("on SDL3 3.2.10" for the last); `sdl_probe.py window SECONDS`
opens an 320 x 240 window with SDL's defaults, keeps it SECONDS, and ends with 0 (1, with
SDL's error, when no window could be made)."""
import ctypes
import functools
import sys
import time

LIBRARY = "libSDL2-2.0.so.0"
SDL_INIT_VIDEO = 0x20
SDL_WINDOWPOS_UNDEFINED = 0x1FFF0000
SDL_WINDOW_SHOWN = 0x4
PUMP_INTERVAL_S = 0.02


class _Version(ctypes.Structure):
    _fields_ = [("major", ctypes.c_uint8), ("minor", ctypes.c_uint8), ("patch", ctypes.c_uint8)]


@functools.cache
def _sdl():
    sdl = ctypes.CDLL(LIBRARY)
    sdl.SDL_GetVersion.argtypes = [ctypes.POINTER(_Version)]
    sdl.SDL_GetRevision.restype = ctypes.c_char_p
    sdl.SDL_GetError.restype = ctypes.c_char_p
    sdl.SDL_CreateWindow.restype = ctypes.c_void_p
    sdl.SDL_CreateWindow.argtypes = [ctypes.c_char_p] + [ctypes.c_int] * 4 + [ctypes.c_uint32]
    return sdl


def sdl_version():
    """The version of the SDL the programs load, as it reports itself at run time."""
    version = _Version()
    _sdl().SDL_GetVersion(ctypes.byref(version))
    return version.major, version.minor, version.patch


def sdl_revision():
    return _sdl().SDL_GetRevision().decode(errors="replace")


def sdl3_underneath():
    """"3.2.10" when the SDL2 library is SDL3's sdl2-compat, which loads SDL3; else None."""
    sdl_version()  # the library loaded, and sdl2-compat's SDL3 with it
    with open("/proc/self/maps") as maps:
        paths = {line.split()[-1] for line in maps if "libSDL3" in line}
    if not paths:
        return None
    number = ctypes.CDLL(sorted(paths)[0]).SDL_GetVersion()  # SDL3's: major * 1000000 + minor * 1000 + patch
    return f"{number // 1000000}.{number // 1000 % 1000}.{number % 1000}"


def open_window(seconds):
    sdl = _sdl()
    if sdl.SDL_Init(SDL_INIT_VIDEO) != 0:
        print(f"sdl_probe.py: SDL_Init failed: {sdl.SDL_GetError().decode()}", file=sys.stderr)
        return 1
    window = sdl.SDL_CreateWindow(b"SDL probe", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 320, 240,
                                  SDL_WINDOW_SHOWN)
    if not window:
        print(f"sdl_probe.py: no window: {sdl.SDL_GetError().decode()}", file=sys.stderr)
        return 1
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        sdl.SDL_PumpEvents()
        time.sleep(PUMP_INTERVAL_S)
    sdl.SDL_Quit()
    return 0


def main(argv):
    if argv == ["version"]:
        sdl3 = sdl3_underneath()
        print(".".join(map(str, sdl_version())), sdl_revision(), f"on SDL3 {sdl3}" if sdl3 else "")
        return 0
    if len(argv) == 2 and argv[0] == "window":
        return open_window(float(argv[1]))
    print("usage: sdl_probe.py version | window SECONDS", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
