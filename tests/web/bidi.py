"""A small WebDriver BiDi client for the web tests: Debian's firefox-esr started with a
private profile and driven through its built-in remote protocol (no separate driver), one
tab at a time, with the same calls as devtools.Browser. Headless, or in a window on an X
display of the caller's (where, unlike headless, it has WebGL: Mesa's renderer)."""
import base64
import contextlib
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time

from devtools import BrowserClient, WebSocket

# Preferences of the private profile: no first-run pages, and no traffic of the
# browser's own (updates, telemetry, safe browsing, captive portal, push): the tests
# talk to 127.0.0.1 only.
PROFILE_PREFS = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.startup.page": 0,
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.enabled": False,
    "toolkit.telemetry.unified": False,
    "toolkit.telemetry.server": "",
    "app.update.disabledForTesting": True,
    "app.normandy.enabled": False,
    "extensions.update.enabled": False,
    "extensions.getAddons.cache.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "browser.safebrowsing.blockedURIs.enabled": False,
    "browser.safebrowsing.provider.mozilla.updateURL": "",
    "browser.safebrowsing.provider.google4.updateURL": "",
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "network.dns.disablePrefetch": True,
    "network.prefetch-next": False,
    "network.http.speculative-parallel-limit": 0,
    "network.trr.mode": 5,
    "dom.push.connection.enabled": False,
    "services.settings.server": "http://127.0.0.1:9/",
    "browser.region.network.url": "",
    "browser.search.update": False,
    "browser.newtabpage.enabled": False,
    "browser.newtabpage.activity-stream.feeds.system.topsites": False,
    "browser.newtabpage.activity-stream.feeds.section.topstories": False,
    "media.gmp-manager.url": "",
    "geo.provider.network.url": "",
    "identity.fxaccounts.enabled": False,
}

# Virtual key values of WebDriver actions.
KEYS = {"Space": " ", "Tab": "\ue004", "KeyF": "f", "Escape": "\ue00c", "Enter": "\ue007"}
SHIFT = "\ue008"


class Browser(BrowserClient):
    """firefox-esr with one tab, driven over WebDriver BiDi: headless, or with `display_env`
    (an environment naming an X display with a window manager) in a window there."""

    name = "firefox"

    def __init__(self, width=900, height=700, ratio=1.0, touch=False, reduced_motion=False, display_env=None):
        firefox = shutil.which("firefox-esr")
        if firefox is None:
            raise RuntimeError("firefox-esr is not installed (scripts/test-web.sh installs it)")
        self.profile = tempfile.mkdtemp(prefix="lumora-firefox-")
        prefs = dict(PROFILE_PREFS)
        if touch:  # a touch screen, as the page's scripts see it
            prefs["dom.maxtouchpoints.testing.value"] = 5
        if reduced_motion:
            prefs["ui.prefersReducedMotion"] = 1
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for name, value in prefs.items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        self.display_env = display_env
        self.process = subprocess.Popen(
            [firefox, *([] if display_env else ["--headless"]), "--no-remote", "--profile", self.profile,
             "--remote-debugging-port=0", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
            env={**(display_env or os.environ), "MOZ_CRASHREPORTER_DISABLE": "1"})
        self.next_id = 0
        self.ws = None
        try:
            self.ws = WebSocket(self._wait_for_address() + "/session")
            self.call("session.new", capabilities={})
            self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]
            if display_env:
                self._focus_content()
            self.set_viewport(width, height, ratio)
        except BaseException:
            self.close()
            raise

    def _focus_content(self, timeout=30):
        """A new window's keyboard focus is in its address bar, and the page would see no
        keys (and get no user activation, which full screen needs) until someone clicks
        into it: one real click in the middle of the blank tab, as a person would."""
        deadline = time.monotonic() + timeout
        while True:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)],
                                   env=self.display_env, capture_output=True, text=True, timeout=10).stdout.split()
            if found:
                break
            if time.monotonic() > deadline:
                raise RuntimeError("firefox-esr showed no window")
            time.sleep(0.2)
        window = found[-1]
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=self.display_env,
                                  capture_output=True, text=True, check=True, timeout=10).stdout
        size = dict(line.split("=", 1) for line in geometry.split())
        subprocess.run(["xdotool", "mousemove", "--window", window, str(int(size["WIDTH"]) // 2),
                        str(int(size["HEIGHT"]) * 2 // 3), "click", "1"],
                       env=self.display_env, check=True, timeout=10)
        self.wait_for("document.hasFocus()", timeout=10)

    def _wait_for_address(self, timeout=60):
        """The WebSocket address the browser prints once it listens; its later output is drained."""
        found = {}
        ready = threading.Event()

        def read():
            for line in self.process.stderr:
                match = re.search(r"WebDriver BiDi listening on (ws://\S+)", line)
                if match and not ready.is_set():
                    found["address"] = match.group(1)
                    ready.set()
            ready.set()

        threading.Thread(target=read, daemon=True).start()
        if not ready.wait(timeout) or "address" not in found:
            status = self.process.poll()
            raise RuntimeError("firefox-esr did not open its WebDriver BiDi port"
                               + (f" (ended with status {status})" if status is not None else ""))
        return found["address"]

    def call(self, method, **params):
        """Sends one command and returns its result; events met meanwhile are dropped."""
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.receive())
            if message.get("id") != self.next_id:
                continue
            if message.get("type") == "error":
                raise RuntimeError(f"{method}: {message.get('error')}: {message.get('message')}")
            return message.get("result", {})

    def evaluate(self, expression, await_promise=False):
        """The expression's value, carried as JSON."""
        wrapped = f"(async () => JSON.stringify(await ({expression})))()" if await_promise else \
            f"JSON.stringify({expression})"
        result = self.call("script.evaluate", expression=wrapped, target={"context": self.context},
                           awaitPromise=await_promise, resultOwnership="none")
        if result.get("type") == "exception":
            details = result.get("exceptionDetails", {})
            raise RuntimeError(f"{expression[:60]}...: {details.get('text')}")
        value = result["result"]
        return json.loads(value["value"]) if value.get("type") == "string" else None

    def open(self, url):
        self.call("browsingContext.navigate", context=self.context, url=url, wait="complete")

    @contextlib.contextmanager
    def before_each_document(self, source):
        """Runs `source` in every page this tab opens while the block runs, before the
        page's own scripts."""
        script = self.call("script.addPreloadScript", functionDeclaration=f"() => {{ {source} }}")["script"]
        try:
            yield
        finally:
            self.call("script.removePreloadScript", script=script)

    def set_viewport(self, width, height, ratio=1.0):
        self.call("browsingContext.setViewport", context=self.context, viewport={"width": width, "height": height},
                  devicePixelRatio=ratio)

    def press_key(self, code):
        """A key by name; "ShiftTab" is Tab with Shift held."""
        shifted = code.startswith("Shift")
        key = KEYS[code[len("Shift"):] if shifted else code]
        strokes = [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]
        if shifted:
            strokes = [{"type": "keyDown", "value": SHIFT}, *strokes, {"type": "keyUp", "value": SHIFT}]
        self._actions({"type": "key", "id": "keyboard", "actions": strokes})

    def click(self, x, y):
        self._pointer("mouse", x, y)

    def tap(self, x, y):
        self._pointer("touch", x, y)

    def _pointer(self, kind, x, y):
        self._actions({"type": "pointer", "id": kind, "parameters": {"pointerType": kind},
                       "actions": [{"type": "pointerMove", "x": round(x), "y": round(y)},
                                   {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]})

    def _actions(self, source):
        self.call("input.performActions", context=self.context, actions=[source])
        self.call("input.releaseActions", context=self.context)

    @contextlib.contextmanager
    def other_tab_in_front(self):
        """Another tab in front of this one while the block runs."""
        other = self.call("browsingContext.create", type="tab")["context"]
        try:
            self.call("browsingContext.activate", context=other)
            yield
            self.call("browsingContext.activate", context=self.context)
        finally:
            self.call("browsingContext.close", context=other)

    def screenshot(self, path):
        with open(path, "wb") as f:
            f.write(self.screenshot_png())

    def screenshot_png(self, box=None):
        """What the viewport shows, as PNG bytes at its physical pixels; only `box` (left,
        top, width, height in CSS pixels) when given."""
        clip = {"clip": {"type": "box", "x": box[0], "y": box[1], "width": box[2], "height": box[3]}} if box else {}
        return base64.b64decode(self.call("browsingContext.captureScreenshot", context=self.context, **clip)["data"])

    def close(self):
        if self.ws is not None:
            try:
                self.call("session.end")
            except (OSError, RuntimeError, ConnectionError):
                pass
            self.ws.close()
            self.ws = None
        self.end_browser()
