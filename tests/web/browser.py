"""Headless Chromium driven through its DevTools protocol, and the page's
folder served on the loopback: what the browser tests and measurements
share. Needs Debian's chromium and python3-websocket (/usr/bin/python3)."""
import base64
import functools
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time

import websocket

CHROMIUM = os.environ.get("MIRELVON_CHROMIUM", "/usr/bin/chromium")


class Server:
    """A static server of one folder on 127.0.0.1 (a free port), gzip-free
    like python's own; run in a thread of this process."""

    def __init__(self, folder):
        handler = functools.partial(_QuietHandler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript"})

    def log_message(self, *args):
        pass


class Browser:
    """One headless Chromium with a fresh profile; tabs are Tab objects."""

    def __init__(self, width=800, height=600):
        self.profile = tempfile.mkdtemp(prefix="mirelvon-chromium-")
        self.downloads = os.path.join(self.profile, "downloads")
        os.makedirs(self.downloads)
        self.proc = subprocess.Popen(
            [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
             "--no-first-run", "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--disable-extensions", "--mute-audio",
             "--disable-features=Translate,MediaRouter",
             "--remote-debugging-port=0", "--user-data-dir=" + self.profile,
             "--window-size=%d,%d" % (width, height), "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        for _ in range(300):
            if os.path.exists(port_file):
                lines = open(port_file).read().split()
                if len(lines) >= 2:
                    break
            if self.proc.poll() is not None:
                raise RuntimeError("chromium ended at start (status %d)" % self.proc.returncode)
            time.sleep(0.1)
        else:
            raise RuntimeError("chromium did not open its DevTools port")
        self.ws = websocket.create_connection("ws://127.0.0.1:%s%s" % (lines[0], lines[1]),
                                              timeout=60)
        self.next_id = 0
        self.events = []
        self.lock = threading.Lock()
        self.pid = self.proc.pid

    def send(self, method, params=None, session=None):
        self.next_id += 1
        msg = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        self.ws.send(json.dumps(msg))
        while True:
            reply = json.loads(self.ws.recv())
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def tab(self, url="about:blank"):
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        t = Tab(self, target, session)
        t.send("Page.enable")
        t.send("Runtime.enable")
        if url != "about:blank":
            t.go(url)
        return t

    def close(self):
        try:
            self.send("Browser.close")
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


class Tab:
    def __init__(self, browser, target, session):
        self.browser, self.target, self.session = browser, target, session

    def send(self, method, params=None):
        return self.browser.send(method, params, self.session)

    def go(self, url):
        self.send("Page.navigate", {"url": url})
        self.wait_for("document.readyState === 'complete'")

    def js(self, expression, gesture=False):
        """The value of an expression in the page; with `gesture` run as if
        the user had clicked (as fullscreen needs)."""
        r = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                           "awaitPromise": True, "userGesture": gesture})
        if "exceptionDetails" in r:
            raise RuntimeError("%s: %s" % (expression, r["exceptionDetails"]))
        return r["result"].get("value")

    def wait_for(self, expression, seconds=30):
        end = time.time() + seconds
        while time.time() < end:
            if self.js(expression):
                return
            time.sleep(0.05)
        raise AssertionError("timed out waiting for: " + expression)

    def key(self, name, repeat=False, alt=False):
        codes = {"Return": ("Enter", "Enter", 13), "Escape": ("Escape", "Escape", 27),
                 "Left": ("ArrowLeft", "ArrowLeft", 37), "Up": ("ArrowUp", "ArrowUp", 38),
                 "Right": ("ArrowRight", "ArrowRight", 39), "Down": ("ArrowDown", "ArrowDown", 40),
                 "Shift": ("Shift", "ShiftLeft", 16), "P": ("p", "KeyP", 0x50),
                 "F1": ("F1", "F1", 0x70), "F2": ("F2", "F2", 0x71),
                 # W A S D's places on a French keyboard, which prints Z Q S D there.
                 "KeyW": ("z", "KeyW", 0x5A), "KeyA": ("q", "KeyA", 0x51),
                 "KeyS": ("s", "KeyS", 0x53), "KeyD": ("d", "KeyD", 0x44),
                 "M": ("m", "KeyM", 0x4D)}
        key, code, vk = codes[name]
        params = {"key": key, "code": code, "windowsVirtualKeyCode": vk,
                  "autoRepeat": repeat, "modifiers": 1 if alt else 0}
        self.send("Input.dispatchKeyEvent", dict(params, type="rawKeyDown"))
        self.send("Input.dispatchKeyEvent", dict(params, type="keyUp"))

    def tap(self, selector):
        """A finger on an element and off again."""
        box = self.js("(() => { const r = document.querySelector(%s).getBoundingClientRect();"
                      " return [r.x + r.width / 2, r.y + r.height / 2]; })()" % json.dumps(selector))
        point = [{"x": box[0], "y": box[1]}]
        self.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": point})
        self.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def pixels(self):
        """The canvas's pixels: (width, height, bytes RGB)."""
        data = self.js("(() => { const c = document.getElementById('screen');"
                       " const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
                       " let s = ''; for (let i = 0; i < d.length; i += 4)"
                       " s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);"
                       " return [c.width, c.height, btoa(s)]; })()")
        return data[0], data[1], base64.b64decode(data[2])

    def screenshot(self, path):
        png = self.send("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(png))

    def close(self):
        """Closes the tab and waits until it is gone: a page that lingers
        saves on its way out and would write into the next test's storage."""
        self.browser.send("Target.closeTarget", {"targetId": self.target})
        for _ in range(200):
            targets = self.browser.send("Target.getTargets")["targetInfos"]
            if all(t["targetId"] != self.target for t in targets):
                return
            time.sleep(0.025)
        raise RuntimeError("a closed tab did not go away")


def write_png(path, width, height, rgb):
    """A picture of RGB bytes as a PNG, without any imaging library."""
    import struct
    import zlib
    raw = b"".join(b"\x00" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))
