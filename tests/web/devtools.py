"""A small client of the browser's DevTools protocol for the web tests: Debian's
chromium started headless with a private profile, one page driven over a WebSocket
(written here on the standard library, so any python3 runs the tests)."""
import base64
import contextlib
import json
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import time
import urllib.request


class WebSocket:
    """Text messages over one client WebSocket connection (no extensions)."""

    def __init__(self, url, timeout=120):
        assert url.startswith("ws://"), url
        host_port, _, path = url[len("ws://"):].partition("/")
        host, _, port = host_port.partition(":")
        self.sock = socket.create_connection((host, int(port)), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        request = (f"GET /{path} HTTP/1.1\r\nHost: {host_port}\r\nUpgrade: websocket\r\n"
                   f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n")
        self.sock.sendall(request.encode())
        response = b""
        while b"\r\n\r\n" not in response:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("the browser closed the DevTools connection")
            response += chunk
        head, _, self.pending = response.partition(b"\r\n\r\n")
        if not head.startswith(b"HTTP/1.1 101"):
            raise ConnectionError(f"DevTools refused the WebSocket: {head[:80]!r}")

    def send(self, text):
        payload = text.encode()
        header = bytes([0x81])  # final frame, text
        if len(payload) < 126:
            header += bytes([0x80 | len(payload)])
        elif len(payload) < 1 << 16:
            header += bytes([0x80 | 126]) + struct.pack(">H", len(payload))
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", len(payload))
        mask = os.urandom(4)  # clients must mask what they send
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(header + mask + masked)

    def _read(self, count):
        while len(self.pending) < count:
            chunk = self.sock.recv(max(65536, count - len(self.pending)))
            if not chunk:
                raise ConnectionError("the browser closed the DevTools connection")
            self.pending += chunk
        data, self.pending = self.pending[:count], self.pending[count:]
        return data

    def receive(self):
        """The next whole text message (fragments joined; pings answered)."""
        message = b""
        while True:
            first, second = self._read(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack(">H", self._read(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self._read(8))[0]
            payload = self._read(length)
            opcode = first & 0x0F
            if opcode == 0x8:
                raise ConnectionError("the browser closed the DevTools connection")
            if opcode == 0x9:
                self.sock.sendall(bytes([0x8A, 0x80 | len(payload)]) + b"\0\0\0\0" + payload)
                continue
            message += payload
            if first & 0x80:
                return message.decode()

    def close(self):
        self.sock.close()


class BrowserClient:
    """What both browsers' clients share: waiting on an expression of the page (needs
    evaluate(expression)) and ending the browser's process (`process`) and removing its
    private profile (`profile`)."""

    def end_browser(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        # The browser's helper processes may still write there for a moment.
        for _ in range(20):
            shutil.rmtree(self.profile, ignore_errors=True)
            if not os.path.exists(self.profile):
                break
            time.sleep(0.25)

    def wait_for(self, expression, timeout=30, interval=0.05):
        """Polls `expression` until it is truthy; returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise TimeoutError(f"not true after {timeout} s: {expression}")
            time.sleep(interval)


# Key codes of the keys the tests press: DOM code, key, Windows virtual key, and the text
# it types (none for Tab and Escape; Enter's carriage return presses a button).
KEYS = {"Space": ("Space", " ", 32, " "), "Tab": ("Tab", "Tab", 9, None), "KeyF": ("KeyF", "f", 70, "f"),
        "Escape": ("Escape", "Escape", 27, None), "Enter": ("Enter", "Enter", 13, "\r"),
        "ShiftTab": ("Tab", "Tab", 9, None)}
SHIFT = 8  # the DevTools protocol's modifier bit


class Browser(BrowserClient):
    """Headless chromium with one page, driven over the DevTools protocol. The viewport,
    its pixel ratio, a touch screen and a wish for reduced motion are emulated."""

    name = "chromium"

    def __init__(self, width=900, height=700, ratio=1.0, touch=False, reduced_motion=False, extra_flags=()):
        chromium = shutil.which("chromium")
        if chromium is None:
            raise RuntimeError("chromium is not installed (scripts/test-web.sh installs it)")
        self.profile = tempfile.mkdtemp(prefix="lumora-chromium-")
        # No traffic of the browser's own: the tests talk to 127.0.0.1 only.
        flags = ["--headless=new", "--remote-debugging-port=0", "--remote-debugging-address=127.0.0.1",
                 f"--user-data-dir={self.profile}", "--no-first-run", "--no-default-browser-check",
                 "--disable-extensions", "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--no-pings", "--hide-scrollbars", f"--window-size={width},{height}",
                 *extra_flags]
        # Chromium refuses to start as root unless its sandbox is turned off; the test
        # machine runs as root and loads only the page it serves itself.
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        self.process = subprocess.Popen([chromium, *flags, "about:blank"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.next_id = 0
        self.events = []
        self.touch = touch
        try:
            port = self._wait_for_port()
            self.ws = WebSocket(self._page_socket_url(port))
            self.set_viewport(width, height, ratio)
            if touch:
                self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
            if reduced_motion:
                self.call("Emulation.setEmulatedMedia",
                          features=[{"name": "prefers-reduced-motion", "value": "reduce"}])
        except BaseException:
            self.close()
            raise
    def _wait_for_port(self, timeout=30):
        path = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError(f"chromium ended at start-up with status {self.process.returncode}")
            try:
                with open(path) as f:
                    return int(f.readline())
            except (FileNotFoundError, ValueError):
                time.sleep(0.1)
        raise RuntimeError("chromium did not open its DevTools port")

    @staticmethod
    def _page_socket_url(port):
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=10) as response:
            targets = json.load(response)
        pages = [t for t in targets if t.get("type") == "page"]
        if not pages:
            raise RuntimeError("chromium has no page to drive")
        return pages[0]["webSocketDebuggerUrl"]

    def call(self, method, **params):
        """Sends one command and returns its result; events met meanwhile are kept."""
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.receive())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            self.events.append(message)

    def evaluate(self, expression, await_promise=False):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=await_promise)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression[:60]}...: {result['exceptionDetails'].get('text')}")
        return result["result"].get("value")

    def open(self, url):
        self.call("Page.enable")
        self.call("Page.navigate", url=url)
        self.wait_for("document.readyState === 'complete'")

    @contextlib.contextmanager
    def before_each_document(self, source):
        """Runs `source` in every page this tab opens while the block runs, before the
        page's own scripts."""
        self.call("Page.enable")
        script = self.call("Page.addScriptToEvaluateOnNewDocument", source=source)["identifier"]
        try:
            yield
        finally:
            self.call("Page.removeScriptToEvaluateOnNewDocument", identifier=script)

    def set_viewport(self, width, height, ratio=1.0):
        """The page's viewport in CSS pixels and its device pixel ratio; screenshots take
        the whole viewport at that ratio."""
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=ratio,
                  mobile=self.touch)

    def throttle_cpu(self, rate):
        """The page's processor `rate` times slower (1: as it is)."""
        self.call("Emulation.setCPUThrottlingRate", rate=rate)

    def press_key(self, code):
        dom_code, key, virtual_key, typed = KEYS[code]
        # A key that types nothing goes down "raw", as the browser's own input does.
        text = {"text": typed} if typed else {}
        modifiers = SHIFT if code.startswith("Shift") else 0
        self.call("Input.dispatchKeyEvent", type="keyDown" if text else "rawKeyDown", code=dom_code, key=key,
                  windowsVirtualKeyCode=virtual_key, nativeVirtualKeyCode=virtual_key, modifiers=modifiers, **text)
        self.call("Input.dispatchKeyEvent", type="keyUp", code=dom_code, key=key,
                  windowsVirtualKeyCode=virtual_key, nativeVirtualKeyCode=virtual_key, modifiers=modifiers)

    def click(self, x, y):
        self.call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", buttons=1, clickCount=1)

    def tap(self, x, y):
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    @contextlib.contextmanager
    def other_tab_in_front(self):
        """Another tab in front of this one while the block runs."""
        page = self.call("Target.getTargetInfo")["targetInfo"]["targetId"]
        other = self.call("Target.createTarget", url="about:blank", newWindow=False)["targetId"]
        try:
            self.call("Target.activateTarget", targetId=other)
            yield
            self.call("Target.activateTarget", targetId=page)
        finally:
            self.call("Target.closeTarget", targetId=other)

    def screenshot(self, path):
        with open(path, "wb") as f:
            f.write(self.screenshot_png())

    def screenshot_png(self, box=None):
        """What the viewport shows, as PNG bytes at its physical pixels; only `box` (left,
        top, width, height in CSS pixels) when given."""
        clip = {"clip": {"x": box[0], "y": box[1], "width": box[2], "height": box[3], "scale": 1}} if box else {}
        return base64.b64decode(self.call("Page.captureScreenshot", format="png", **clip)["data"])

    def close(self):
        if getattr(self, "ws", None) is not None:
            self.ws.close()
        self.end_browser()
