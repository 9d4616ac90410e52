"""The include arrows between the rooms of the house: every #include of every source
file, checked against who may include whom. Front ends (app, tools, saver, web) use the
animation, its sprite, the drawing layer, the platform and the native front ends' host
of the loop, never each other; host/ joins the animation's loop to the platform's core
and display, the one room below the front ends to see both; anim/ uses assets/ and
gfx/; assets/ uses gfx/; gfx/ only itself. platform/ stands beside them: its core uses
nothing else, the display uses the core, the drawing layer and (in the browser build)
the page; the page uses the core. Nothing else below the front ends includes platform/,
and SDL is included only by the display's .cpp files and the GPU back-end's; emscripten's
and GL's headers only by the browser's side of the page and the WebGL back-end.
Usage: include_arrows_test.py SOURCE_DIR"""
import pathlib
import re
import sys

import house_check

FRONT_ENDS = {"app", "tools", "saver", "web"}
BELOW_FRONT_ENDS = {"host", "anim", "assets", "gfx", "platform/core", "platform/display", "platform/web"}
ALLOWED = {
    **{front: BELOW_FRONT_ENDS for front in FRONT_ENDS},
    "host": {"anim", "platform/core", "platform/display"},
    "anim": {"assets", "gfx"},
    "assets": {"gfx"},
    "gfx": set(),
    "platform/core": set(),
    "platform/display": {"platform/core", "platform/web", "gfx"},
    "platform/web": {"platform/core"},
}
def may_include_sdl(path):
    """The display's .cpp files and the GPU back-end's; their headers only name SDL's types."""
    return (path.startswith("platform/display/") and path.endswith(".cpp")) or path == "gfx/backends/gpu.cpp"

# The browser's own headers: emscripten's, and GL's (which in the browser are WebGL's).
BROWSER_HEADER = re.compile(r"^(emscripten[/.]|GL/|GLES\d*/|EGL/)")


def may_include_browser_headers(path):
    """The browser's side of the page (platform/web/, the web clock) and the WebGL back-end."""
    return ((path.startswith("platform/web/") and path.endswith(".cpp")) or
            (path.startswith("platform/core/") and path.endswith("_web.cpp")) or path == "gfx/backends/webgl.cpp")


SOURCE_SUFFIXES = {".h", ".cpp", ".c"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def room_of(path):
    """The room a path inside the tree belongs to, or None outside the rooms."""
    parts = pathlib.PurePosixPath(path).parts
    if not parts:
        return None
    if parts[0] == "platform" and len(parts) > 2:
        return f"platform/{parts[1]}"
    return parts[0] if parts[0] in ALLOWED else None


def wrong_arrows(source_dir):
    """One line per include that breaks the rules: file:line: what and why."""
    source_dir = pathlib.Path(source_dir)
    found = []
    for room in ALLOWED:
        for path in sorted((source_dir / room).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES:
                continue
            relative = path.relative_to(source_dir).as_posix()
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                match = INCLUDE.match(line)
                if match is None:
                    continue
                quoted, target = match.group(1) == '"', match.group(2)
                where = f"{relative}:{number}: {target}"
                if target.startswith("SDL") and not may_include_sdl(relative):
                    found.append(f"{where}: SDL outside the display and the GPU back-end")
                if BROWSER_HEADER.match(target) and not may_include_browser_headers(relative):
                    found.append(f"{where}: the browser's headers outside the page's side and the WebGL back-end")
                if not quoted:
                    continue
                to = room_of(target)
                if to is None or to == room:
                    continue
                if to not in ALLOWED[room]:
                    found.append(f"{where}: {room}/ may not include {to}/")
    return found


def check_the_checker():
    """A tree with an arrow running up, SDL and the browser's headers where they may not be
    must be caught, or a broken checker would let every tree pass."""
    found = house_check.findings_in_tree({"gfx/up.cpp": '#include "platform/core/clock.h"\n',
                                          "anim/sdl.cpp": "#include <SDL.h>\n",
                                          "gfx/backends/canvas.cpp": "#include <emscripten/html5.h>\n",
                                          "gfx/backends/webgl.cpp": "#include <emscripten/emscripten.h>\n",
                                          "platform/display/fine.cpp": '#include "gfx/backend.h"\n#include <SDL.h>\n'},
                                         wrong_arrows)
    expected = ("anim/sdl.cpp", "gfx/backends/canvas.cpp", "gfx/up.cpp")
    if len(found) != len(expected) or not all(line.startswith(path) for line, path in zip(found, expected)):
        sys.exit(f"the checker missed what it must catch: {found}")


if __name__ == "__main__":
    house_check.run(__doc__.splitlines()[-1], wrong_arrows, check_the_checker,
                    lambda count: f"{count} include(s) against the rooms' arrows",
                    "every include runs down or sideways as the rooms allow")
