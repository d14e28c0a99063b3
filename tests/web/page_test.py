"""The game's page in headless Chromium, played as the desktop window tests
play the Linux game (tests/window/screens.sh): the same settings files, the
same seed, the same clock steps, and every screen compared pixel for pixel
with the Linux game's screenshot of the same moment.

Usage: page_test.py WEBDIR REFDIR OUTDIR
  WEBDIR  the page's folder (build/web/web)
  REFDIR  screens.sh's output for the Linux game (PNGs, NAME-laid.ini,
          NAME-saved.ini, NAME-replays/)
  OUTDIR  where the browser's screens go (and a picture of each difference)
MIRELVON_LINUX=PROGRAM lets the Linux program check the page's links
(--verify LINK); without it those checks are left out.
"""
import base64
import glob
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

WEB, REF, OUT = sys.argv[1], sys.argv[2], sys.argv[3]
os.makedirs(OUT, exist_ok=True)
passed, failed = 0, 0

FIELD_TOP, FIELD_HEIGHT = 41, 280  # the playfield's rows in the 540 x 321 picture


def check(name, ok, detail=""):
    global passed, failed
    if ok:
        passed += 1
        print("ok - " + name)
    else:
        failed += 1
        print("FAIL - %s%s" % (name, ": " + detail if detail else ""))


def read_png(path):
    """A PNG's pixels as (width, height, RGB bytes), through ImageMagick."""
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          capture_output=True, text=True).stdout.split()
    rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                         capture_output=True).stdout
    return int(size[0]), int(size[1]), rgb


def differences(a, b):
    """Pixels that differ between two pictures of one size, and their box."""
    (w, h, pa), (_, _, pb) = a, b
    n, box = 0, None
    for i in range(0, len(pa), 3):
        if pa[i:i + 3] != pb[i:i + 3]:
            n += 1
            x, y = (i // 3) % w, (i // 3) // w
            box = [x, y, x, y] if box is None else [min(box[0], x), min(box[1], y),
                                                     max(box[2], x), max(box[3], y)]
    return n, box


def count(picture, colour, top=FIELD_TOP, height=FIELD_HEIGHT):
    w, h, rgb = picture
    return sum(1 for y in range(top, top + height) for x in range(w)
               if rgb[(y * w + x) * 3:(y * w + x) * 3 + 3] == colour)


RED, BLUE, BLACK = b"\xff\x00\x00", b"\x00\x00\xff", b"\x00\x00\x00"


class Game:
    """One tab playing with the test clock, as screens.sh does."""

    def __init__(self, tab, server, laid, extra=""):
        self.tab, self.clock = tab, 1000
        self.tab.send("Page.bringToFront")
        # The settings file is laid into the page's storage before the game
        # starts: bytes one character per byte, as the page keeps them, or
        # the stored text itself.
        tab.go(server.url + "no-such-page")
        text = laid if isinstance(laid, str) else laid.decode("latin-1")
        tab.js("localStorage.setItem('Mirelvon.ini', %s)" % browser.json.dumps(text))
        self.url = server.url + "index.html?seed=38&clock=1000" + extra
        tab.go(self.url)
        tab.wait_for("window.mirelvonFirstFrameMs !== undefined")

    def key(self, *names):
        for n in names:
            self.tab.key(n)

    def advance(self, ms):
        self.clock += ms
        self.tab.js("mirelvonTest.setClock(%d)" % self.clock)

    def tick(self):
        self.advance(51)

    def through_start(self):
        self.advance(1000)
        self.advance(500)

    def tick_until_message(self, most):
        for _ in range(most):
            self.tick()
            if count(self.tab.pixels(), BLUE) > 0:
                return True
        return False

    def stored(self):
        return self.tab.js("localStorage.getItem('Mirelvon.ini')").encode("latin-1")

    def shot(self, name):
        """The screen now, kept and compared with the Linux game's."""
        picture = self.tab.pixels()
        browser.write_png(os.path.join(OUT, name + ".png"), *picture)
        ref_path = os.path.join(REF, name + ".png")
        if not os.path.exists(ref_path):
            check("screen %s like the Linux game's" % name, False, "no Linux screenshot")
            return picture
        ref = read_png(ref_path)
        if ref[:2] != picture[:2]:
            check("screen %s like the Linux game's" % name, False,
                  "size %dx%d, Linux %dx%d" % (picture[0], picture[1], ref[0], ref[1]))
            return picture
        n, box = differences(picture, ref)
        check("screen %s pixel for pixel like the Linux game's" % name, n == 0,
              "%d pixels differ in x %d-%d, y %d-%d" % (n, box[0], box[2], box[1], box[3]) if n else "")
        check("screen %s: every letter from the atlas" % name,
              not self.tab.js("window.mirelvonGlyphsDrawnByPage || 0"))
        return picture


def laid(name):
    with open(os.path.join(REF, name + "-laid.ini"), "rb") as f:
        return f.read()


def saved(name):
    with open(os.path.join(REF, name + "-saved.ini"), "rb") as f:
        return f.read()


def crop(picture, left, top, width, height):
    w, _, rgb = picture
    return width, height, b"".join(rgb[((top + y) * w + left) * 3:((top + y) * w + left + width) * 3]
                                   for y in range(height))


def entries(ini):
    """The ranking in a settings file: (score, name) from best to worst."""
    out, score = [], None
    for line in ini.split(b"\r\n"):
        if line.startswith(b"Score="):
            score = line[6:]
        elif line.startswith(b"Name=") and score is not None:
            out.append((score, line[5:]))
            score = None
    return out


def download(b, tab):
    """The file the page's Download button gives."""
    b.send("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": b.downloads})
    path = os.path.join(b.downloads, "Mirelvon.ini")
    if os.path.exists(path):
        os.remove(path)
    tab.js("document.getElementById('download').click()")
    for _ in range(100):
        if os.path.exists(path):
            break
        time.sleep(0.05)
    return open(path, "rb").read() if os.path.exists(path) else b""


def red_box(picture):
    w, h, rgb = picture
    xs, ys = [], []
    for y in range(h):
        for x in range(w):
            if rgb[(y * w + x) * 3:(y * w + x) * 3 + 3] == RED:
                xs.append(x)
                ys.append(y)
    return (max(xs) - min(xs) + 1, max(ys) - min(ys) + 1, min(ys)) if xs else (0, 0, 0)


def run_of_thirty(b, server):
    g = Game(b.tab(), server, laid("run"))
    tab = g.tab
    dpr = tab.js("devicePixelRatio")
    css = tab.js("[document.getElementById('screen').clientWidth, "
                 "document.getElementById('screen').clientHeight]")
    check("the canvas shows the 540 x 321 picture at a whole factor",
          css[0] * dpr % 540 == 0 and css[1] * dpr == 321 * (css[0] * dpr // 540),
          "%r CSS pixels at ratio %r" % (css, dpr))
    check("the title needs no timer", not tab.js("mirelvonTest.timerPending()"))
    g.shot("01-title")
    g.key("Return")
    ready = g.shot("02-ready")
    width, height, top = red_box(ready)
    check("a stage's red frame is exactly 540 x 280 at scale 1", (width, height, top) == (540, 280, 41),
          "%d x %d from row %d" % (width, height, top))
    g.advance(1000)
    g.shot("03-go")
    g.advance(500)
    # The trail grows with each tick and not between ticks: 51 ms make a
    # tick at Interval=50, 50 do not.
    trail = [count(tab.pixels(), BLACK)]
    grew_between = False
    for _ in range(12):
        g.advance(50)
        grew_between = grew_between or count(tab.pixels(), BLACK) != trail[-1]
        g.advance(1)
        trail.append(count(tab.pixels(), BLACK))
    check("the trail grows at each tick and only then",
          not grew_between and all(b > a for a, b in zip(trail, trail[1:])), repr(trail))
    check("a stage's ticks run on a timer", tab.js("mirelvonTest.timerPending()"))
    g.shot("04-trail")
    g.key(*["Up"] * 8)
    check("the dot hits a wall", g.tick_until_message(40))
    g.shot("05-failed")
    g.key("Return")
    retry = g.shot("06-retry-ready")
    check("the retry shows the stage pixel for pixel as its first try", retry == ready,
          "%d pixels differ" % differences(retry, ready)[0])
    g.through_start()
    g.key(*["Right"] * 29)
    check("holding Right clears the stage", g.tick_until_message(40))
    g.shot("07-cleared")
    # Leaving the page saves, as the desktop game saves when it is ended.
    tab.go(server.url + "no-such-page")
    check("leaving the page saves the desktop's bytes", g.stored() == saved("run"))
    tab.close()


def spoken(tab):
    """What the page's live region says, as the accessibility tree holds it:
    the text under the node of #words, which must be a polite live region."""
    tab.send("Accessibility.enable")
    root = tab.send("DOM.getDocument")["root"]["nodeId"]
    node = tab.send("DOM.querySelector", {"nodeId": root, "selector": "#words"})["nodeId"]
    backend = tab.send("DOM.describeNode", {"nodeId": node})["node"]["backendNodeId"]
    nodes = tab.send("Accessibility.getFullAXTree")["nodes"]
    by_id = {n["nodeId"]: n for n in nodes}
    region = [n for n in nodes if n.get("backendDOMNodeId") == backend]
    if not region:
        return None
    live = {p["name"]: p["value"].get("value") for p in region[0].get("properties", [])}
    if live.get("live") != "polite":
        return None
    texts, todo = [], list(region[0].get("childIds", []))
    while todo:
        n = by_id.get(todo.pop(0))
        if n is None:
            continue
        if n.get("role", {}).get("value") in ("StaticText", "text"):
            texts.append(n.get("name", {}).get("value", ""))
        todo[:0] = n.get("childIds", [])
    return "".join(texts)


def run_of_one(b, server):
    g = Game(b.tab(), server, laid("last"))
    # The words a screen reader hears through the run, in the order the
    # picture shows them.
    heard = [spoken(g.tab)]
    g.key("Return")
    heard.append(spoken(g.tab))
    g.through_start()
    heard.append(spoken(g.tab))
    g.key(*["Right"] * 29)
    check("the last stage is cleared", g.tick_until_message(40))
    heard.append(spoken(g.tab))
    g.shot("08-all-cleared")
    g.key("Return")
    heard.append(spoken(g.tab))
    g.shot("09-name-entry")
    g.key("Right")
    g.key("Down")
    heard.append(spoken(g.tab))
    g.shot("10-name-edited")
    g.key("Return")
    heard.append(spoken(g.tab))
    title = g.shot("11-title-new-entry")
    wanted = (("Title: mode ", ", start stage ", ". Return starts."), (": Ready.",), ("Go!",),
              ("Last stage cleared! Time ", ", Score ", "Return: the ranking."),
              (" in the ranking. Name: ", "Letter 1 is "),
              (" in the ranking. Name: ", "Letter 2 is "),
              (" in the ranking is yours. Title: mode ",))
    check("words: the live region says the run from the title to the ranking",
          len(heard) == len(wanted) and all(h and all(w in h for w in ws) for h, ws in zip(heard, wanted)),
          repr(heard))
    check("words: the live region is out of sight", g.tab.js(
        "(() => { const r = document.getElementById('words').getBoundingClientRect();"
        " return r.width <= 1 && r.height <= 1; })()"))
    check("the end of a run saves the desktop's bytes at once", g.stored() == saved("last"))
    # The download: the very file the desktop game writes.
    got = download(b, g.tab)
    check("the download is Mirelvon.ini with the desktop's bytes", got == saved("last"),
          "%d bytes, desktop %d" % (len(got), len(saved("last"))))
    # A reload keeps the ranking.
    g.tab.go(g.url)
    g.tab.wait_for("window.mirelvonFirstFrameMs !== undefined")
    again = g.tab.pixels()
    _, box = differences(again, title)
    check("a reload keeps the ranking", count(again, RED, 0, 321) == count(title, RED, 0, 321)
          and g.stored() == saved("last"),
          "after the reload %r differs" % (box,))
    g.tab.close()
    return title


def key_presets(b, server):
    """F2 on the title chooses W A S D, found by their place: a French
    keyboard's Z Q S D steer the title; the choice is kept in the file."""
    g = Game(b.tab(), server, laid("run"))
    g.key("F2")
    check("presets: F2 on the title chooses WASD, and says so", "keys WASD" in (spoken(g.tab) or ""),
          repr(spoken(g.tab)))
    g.key("KeyS")  # Down: the next mode
    said = spoken(g.tab) or ""
    check("presets: the key at S's place is Down on the title", "mode Cross" in said, said)
    g.key("KeyA")  # Left: the stage before the first is the last
    said = spoken(g.tab) or ""
    check("presets: the key at A's place is Left on the title", "start stage 30" in said, said)
    g.key("Escape")  # on the title: the save
    check("presets: kept as [Window] Keys=WASD", b"Keys=WASD" in g.stored(), repr(g.stored()[-60:]))
    g.tab.close()


def touch_keys(b, server):
    g = Game(b.tab(), server, laid("last"), "&touch=1")
    g.tab.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 1})
    check("the touch keys show", g.tab.js("getComputedStyle(document.getElementById('touch')).display")
          != "none")
    g.tab.tap("#touch [data-key='13']")
    check("the Return key under the picture starts a stage", g.tab.js("mirelvonTest.state()") == 2)
    g.through_start()
    for _ in range(29):
        g.tab.tap("#touch [data-key='39']")
    g.tab.tap("#touch [data-key='80']")
    paused = g.tab.pixels()
    g.advance(5000)
    check("the Pause key under the picture pauses the stage", count(paused, RED) == 0
          and g.tab.pixels() == paused)
    g.tab.tap("#touch [data-key='80']")
    check("the Right key under the picture steers the dot to the goal", g.tick_until_message(40))
    g.shot("08-all-cleared")
    # Ranked (fourth, as in the links' test), its run is a tap away on the
    # title, and so is the key card.
    for _ in range(2):
        g.tab.tap("#touch [data-key='13']")
    title = g.tab.pixels()
    g.tab.tap("#touch [data-key='112']")
    card = g.tab.pixels()
    g.tab.tap("#touch [data-key='112']")
    check("the Keys key under the picture shows the key card and takes it away",
          card != title and g.tab.pixels() == title)
    g.tab.tap("#touch [data-key='52']")
    check("the 4 key under the picture watches the fourth entry's run", g.tab.js("mirelvonTest.watching()"))
    g.tab.close()


def two_tabs(b, server):
    """Two tabs at once merge their rankings as two desktop copies do."""
    a = Game(b.tab(), server, laid("last"))
    other = b.tab(a.url)
    other.wait_for("window.mirelvonFirstFrameMs !== undefined")
    a.tab.send("Page.bringToFront")
    a.key("Return")
    a.through_start()
    a.key(*["Right"] * 29)
    a.tick_until_message(40)
    a.key("Return", "Return")  # all cleared, then the name as it stands
    first = a.stored()
    # The other tab, on its title, shows the new entry once told.
    other.send("Page.bringToFront")
    other.wait_for("document.visibilityState === 'visible' && mirelvonTest.state() === 1")
    # The ranking panel (the head line keeps each tab's own last run).
    panel_a, panel_b = crop(a.tab.pixels(), 340, 41, 200, 280), crop(other.pixels(), 340, 41, 200, 280)
    check("a tab on its title shows the ranking another tab saved",
          differences(panel_a, panel_b)[0] == 0, "%d pixels differ" % differences(panel_a, panel_b)[0])
    # The other tab's own run, its name edited: both entries are kept.
    b2 = Game.__new__(Game)
    b2.tab, b2.clock = other, 1000
    b2.key("Return")
    b2.through_start()
    b2.key(*["Right"] * 29)
    check("the other tab clears its stage too",
          b2.tick_until_message(40) and other.js("mirelvonTest.state()") == 5,
          "state %d" % other.js("mirelvonTest.state()"))
    states = []
    for k in ("Return", "Right", "Down", "Return"):
        b2.key(k)
        states.append(other.js("[mirelvonTest.state(), document.visibilityState]"))
    # Read where the last write was made: a hidden tab's copy of the storage
    # may lag behind.
    before, after = entries(first), entries(other.js("localStorage.getItem('Mirelvon.ini')")
                                            .encode("latin-1"))
    new = [e for e in after if e not in before]
    check("two tabs' runs are both kept in the ranking",
          len(new) == 1 and new[0][0] == before[3][0] and before[3] in after,
          "first tab's save %r, then %r; the other tab's states %r, its messages %r" %
          (before, after, states, messages(other)))
    # Another page writes an older file over it (a tab whose copy of the
    # storage lagged): the tab on its title hears of it and saves its entry
    # again.
    a.tab.js("localStorage.removeItem('Mirelvon.ini');"
             " localStorage.setItem('Mirelvon.ini', %s)" % browser.json.dumps(first.decode("latin-1")))
    healed = False
    for _ in range(100):
        # Between the removal and the new text the other tab may see no file
        # at all: not healed yet.
        seen = other.js("localStorage.getItem('Mirelvon.ini')")
        if seen is not None and entries(seen.encode("latin-1")) == after:
            healed = True
            break
        time.sleep(0.02)
    check("a tab puts back its entry that another page's write lost", healed)
    a.tab.close()
    other.close()


def messages(tab):
    return tab.js("document.getElementById('messages').innerText")


def load_file(tab, path):
    root = tab.send("DOM.getDocument")["root"]["nodeId"]
    node = tab.send("DOM.querySelector", {"nodeId": root, "selector": "#load"})["nodeId"]
    tab.send("DOM.setFileInputFiles", {"files": [path], "nodeId": node})
    time.sleep(0.3)  # the file is read by a promise


def hidden_tab(b, server):
    """A hidden tab cannot tick: the stage pauses, loses no time, and P resumes it."""
    g = Game(b.tab(), server, laid("run"))
    g.key("Return")
    g.through_start()
    for _ in range(5):
        g.tick()
    before = g.tab.pixels()
    check("a stage runs a timer", g.tab.js("mirelvonTest.timerPending()"))
    other = b.tab(server.url + "no-such-page")
    other.send("Page.bringToFront")
    g.tab.wait_for("document.visibilityState === 'hidden'")
    check("a hidden tab has no timer", not g.tab.js("mirelvonTest.timerPending()"))
    g.advance(30000)  # the clock runs on meanwhile
    other.close()
    g.tab.send("Page.bringToFront")
    g.tab.wait_for("document.visibilityState === 'visible'")
    paused = g.tab.pixels()
    check("back, the stage waits paused under its cover for the player's key",
          not g.tab.js("mirelvonTest.timerPending()") and count(paused, RED) == 0
          and count(paused, BLUE) > 0 and crop(paused, 220, 5, 110, 30) == crop(before, 220, 5, 110, 30))
    g.key("Up", "Return", "Escape")
    check("the game's keys do nothing while paused", g.tab.pixels() == paused)
    g.key("P")
    check("P resumes the stage as it was, with no time taken off",
          g.tab.pixels() == before and g.tab.js("mirelvonTest.timerPending()"))
    g.tick()
    check("and it ticks on", g.tab.pixels() != before)
    g.tab.close()


def palette(b, server):
    """The palette for colour-blind players: chosen on the page, kept in the stored settings."""
    g = Game(b.tab(), server, laid("run"))
    box = "document.getElementById('palette')"
    check("the page offers the palette, off by default", g.tab.js(box + ".checked") is False)
    g.key("Return")
    game = g.tab.pixels()
    g.tab.js(box + ".click()", gesture=True)
    safe = g.tab.pixels()
    vermilion, blue = b"\xd5\x5e\x00", b"\x00\x72\xb2"
    walls = [i for i in range(0, len(game[2]), 3) if game[2][i:i + 3] == RED]
    check("the walls take the palette's colour, pixel for pixel where they were",
          count(safe, RED) == 0 and len(walls) > 1000 and count(safe, vermilion) == len(walls)
          and all(safe[2][i:i + 3] == vermilion for i in walls))
    check("the goal is blue", count(safe, blue) > 50 and count(safe, b"\x00\xff\x00") == 0)
    stored = g.stored().decode("latin-1")
    check("the choice is in the stored settings", "[Window]\r\nPalette=1\r\n" in stored, stored[-60:])
    g.tab.go(g.url)
    g.tab.wait_for("window.mirelvonFirstFrameMs !== undefined")
    check("and is there on the next visit", g.tab.js(box + ".checked") is True)
    g.tab.js(box + ".click()", gesture=True)
    check("taken back, no trace of it is stored", "Palette" not in g.stored().decode("latin-1"))
    g.tab.close()


def sound(b, server):
    """Sound: silent by default; the page's audio starts at the player's
    first key; M turns the sound on at 6 and off, the volume control follows
    and sets it, the stored settings keep it, and the game's sounds reach
    Web Audio."""
    tab = b.tab()
    tab.send("Page.addScriptToEvaluateOnNewDocument", {"source": """
        window.audioMade = 0;
        window.soundsStarted = 0;
        const Made = window.AudioContext;
        window.AudioContext = class extends Made {
          constructor(o) { super(o); window.audioMade++; }
        };
        const start = AudioBufferSourceNode.prototype.start;
        AudioBufferSourceNode.prototype.start = function (...a) {
          window.soundsStarted++;
          return start.apply(this, a);
        };"""})
    g = Game(tab, server, laid("run"))
    volume = "document.getElementById('volume')"
    check("the volume control is there, at 0, and no audio before a key",
          g.tab.js(volume + ".value") == "0" and g.tab.js("audioMade") == 0)
    g.key("Down", "Up")
    check("silent by default: a key starts the audio, nothing sounds",
          g.tab.js("audioMade") == 1 and g.tab.js("soundsStarted") == 0)
    g.key("M")
    stored = g.stored().decode("latin-1")
    check("M: volume 6, shown and stored, and a blip says so",
          g.tab.js(volume + ".value") == "6" and "[Window]\r\nSound=6\r\n" in stored
          and g.tab.js("soundsStarted") == 1, stored[-60:])
    g.key("Return")
    g.through_start()
    check("the stage's \"Go!\" sounds", g.tab.js("soundsStarted") == 2)
    g.key("M")
    check("M again mutes, the volume kept",
          g.tab.js(volume + ".value") == "0" and "Sound=6\r\nSoundOff=1\r\n" in g.stored().decode("latin-1"))
    g.tab.js(volume + ".value = '3'; " + volume + ".dispatchEvent(new Event('input'))")
    stored = g.stored().decode("latin-1")
    check("the volume control sets the volume and unmutes",
          "[Window]\r\nSound=3\r\n" in stored and "SoundOff" not in stored, stored[-60:])
    g.tab.close()


def controller(b, server):
    """A controller through the Gamepad API (a stand-in pad on the standard
    layout, as the browser hands one over): A starts a stage, the stick
    steers, B gives up after a failure."""
    tab = b.tab()
    tab.send("Page.addScriptToEvaluateOnNewDocument", {"source": """
        window.fakePad = { index: 0, connected: true, mapping: "standard", axes: [0, 0, 0, 0],
                           buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
        window.fakePadOn = false;
        navigator.getGamepads = () => [window.fakePadOn ? window.fakePad : null];"""})
    g = Game.__new__(Game)
    g.tab, g.clock = tab, 1000
    tab.go(server.url + "no-such-page")
    tab.js("localStorage.setItem('Mirelvon.ini', %s)" % browser.json.dumps(laid("last").decode("latin-1")))
    tab.go(server.url + "index.html?seed=38&clock=1000")
    tab.wait_for("window.mirelvonFirstFrameMs !== undefined")
    tab.js("fakePadOn = true; window.dispatchEvent(new Event('gamepadconnected'))")
    g.advance(20)
    check("a plugged-in controller is read on the title", tab.js("mirelvonTest.timerPending()"))
    tab.js("fakePad.buttons[0].pressed = true")
    g.advance(20)
    tab.js("fakePad.buttons[0].pressed = false")
    check("A on a controller starts a stage", tab.js("mirelvonTest.state()") == 2)
    g.through_start()
    tab.js("fakePad.axes[1] = -1")  # the stick up, held: the dot into the wall
    hit = False
    for _ in range(60):
        g.tick()
        if tab.js("mirelvonTest.state()") == 4:
            hit = True
            break
    tab.js("fakePad.axes[1] = 0")
    check("the stick steers the dot", hit)
    g.advance(20)
    tab.js("fakePad.buttons[1].pressed = true")
    g.advance(20)
    check("B on a controller gives up after a failure (the title again)",
          tab.js("mirelvonTest.state()") == 1, "state %d" % tab.js("mirelvonTest.state()"))
    tab.close()


def carrying_files(b, server):
    """The desktop's file loaded into a browser that has none gives the very
    same bytes; a file that is no settings file changes nothing."""
    g = Game(b.tab(), server, b"")
    g.tab.js("localStorage.removeItem('Mirelvon.ini')")
    load_file(g.tab, os.path.join(REF, "last-saved.ini"))
    check("a desktop file loaded into the browser is kept byte for byte", g.stored() == saved("last"),
          messages(g.tab))
    g.tab.go(g.url)
    g.tab.wait_for("window.mirelvonFirstFrameMs !== undefined")
    # The ranking the file brought, as the desktop shows it.
    panel = crop(g.tab.pixels(), 340, 41, 200, 280)
    check("the loaded ranking shows as on the desktop",
          panel == crop(read_png(os.path.join(REF, "11-title-new-entry.png")), 340, 41, 200, 280))
    junk = os.path.join(OUT, "not-settings.ini")
    with open(junk, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n not a settings file \x00\xff")
    load_file(g.tab, junk)
    check("a file that is not a settings file changes nothing and says so",
          g.stored() == saved("last") and "nothing was changed" in messages(g.tab), messages(g.tab))
    # A file loaded during a run waits for the title.
    g.key("Return")
    load_file(g.tab, os.path.join(REF, "run-laid.ini"))
    check("a file is loaded only on the title", g.stored() == saved("last")
          and "title screen" in messages(g.tab), messages(g.tab))
    g.tab.close()


def lines_kept_as_stored(b, server):
    """Lines the game does not own come through a save as the page keeps
    them: the desktop's bytes one character per byte, every value of them,
    and a text above U+00FF (typed into the storage by hand) as UTF-8; the
    download gives the bytes the game sees."""
    note = "[Other]\r\nnote=\u20ac\u4e2d\r\n"
    for name, text, form in (
            ("every byte value 0-255", (b"[Other]\r\nbytes=" + bytes(range(256)) + b"\r\n" + laid("run"))
             .decode("latin-1"), "latin-1"),
            ("note=\u20ac\u4e2d, above U+00FF", note + laid("run").decode("latin-1"), "utf-8")):
        g = Game(b.tab(), server, text)
        g.key("Down", "Escape")  # another stage, saved on the title
        g.tab.js("mirelvonTest.setClock(1000)")
        stored = g.tab.js("localStorage.getItem('Mirelvon.ini')")
        foreign = text[:text.index("[Head]")]
        # The laid file ends in a bare CR, a line end like any other: the
        # save has nothing to mend in it, so it is told by its message.
        check("a save keeps a line the game does not own: " + name,
              "Saved" in messages(g.tab) and foreign in stored, repr(stored[:300]))
        got = download(b, g.tab)
        check("the download gives the game's bytes: " + name,
              got == stored.encode(form) and foreign.encode(form) in got, repr(got[:300]))
        g.tab.close()
    # A file loaded over a store read as UTF-8: kept as UTF-8 only while its
    # bytes are UTF-8 that needs it, else one character per byte, so the
    # next read gives the same bytes.
    g = Game(b.tab(), server, note)
    for name, line, form in (("Shift-JIS bytes", b"note=\x83\x7e\x92\x86\r\n", "latin-1"),
                             ("UTF-8 below U+0100", b"note=caf\xc3\xa9\r\n", "latin-1"),
                             ("UTF-8 above U+00FF", note[9:].encode("utf-8"), "utf-8")):
        g.tab.js("localStorage.setItem('Mirelvon.ini', %s)" % browser.json.dumps(note))
        path, file = os.path.join(OUT, "foreign-line.ini"), b"[Other]\r\n" + line + saved("last")
        with open(path, "wb") as f:
            f.write(file)
        load_file(g.tab, path)
        stored = g.tab.js("localStorage.getItem('Mirelvon.ini')")
        check("a file loaded over a UTF-8 store keeps its bytes: " + name, stored == file.decode(form),
              "%r; %s" % (stored[:40], messages(g.tab)))
    g.tab.close()


def keys_and_scale(b, server):
    g = Game(b.tab(), server, laid("run"))
    cancelled = g.tab.js("!window.dispatchEvent(new KeyboardEvent('keydown', {key: 'ArrowDown', "
                         "cancelable: true}))")
    check("the arrows do not scroll the page", cancelled)
    first = g.tab.pixels()
    g.tab.key("Down")
    once = g.tab.pixels()
    g.tab.key("Down", repeat=True)
    check("an auto-repeated key counts as a press", g.tab.pixels() not in (first, once))
    g.tab.key("Up")
    g.tab.key("Up", repeat=True)
    check("and counts once", g.tab.pixels() == first)
    g.tab.key("Down")
    g.tab.key("Escape")
    g.tab.js("mirelvonTest.setClock(1000)")
    check("Esc on the title saves and shows the title again",
          g.tab.js("mirelvonTest.state()") == 1 and "Saved" in messages(g.tab)
          and g.stored() == laid("run"),
          "state %d" % g.tab.js("mirelvonTest.state()"))
    # A dense screen: the largest whole factor in device pixels.
    g.tab.send("Emulation.setDeviceMetricsOverride",
               {"width": 1300, "height": 1000, "deviceScaleFactor": 2, "mobile": False})
    g.tab.go(g.url)
    g.tab.wait_for("window.mirelvonFirstFrameMs !== undefined")
    shown = g.tab.js("[devicePixelRatio, document.getElementById('screen').getBoundingClientRect().width,"
                     " document.getElementById('screen').getBoundingClientRect().height,"
                     " document.documentElement.clientWidth, innerHeight]")
    dpr, w, h, room_w, room_h = shown
    factor = round(w * dpr) // 540
    check("on a dense screen the picture takes the largest whole factor of device pixels",
          dpr == 2 and round(w * dpr) == 540 * factor and round(h * dpr) == 321 * factor and factor >= 2
          and (540 * (factor + 1) / dpr > room_w or 321 * (factor + 1) / dpr > room_h), repr(shown))
    g.tab.send("Emulation.clearDeviceMetricsOverride")
    g.tab.js("document.getElementById('fullscreen').click()", gesture=True)
    g.tab.wait_for("!!document.fullscreenElement", 5)
    time.sleep(0.3)  # the new size reaches the page
    full = g.tab.js("[innerWidth, innerHeight, devicePixelRatio,"
                    " document.getElementById('screen').getBoundingClientRect().width]")
    factor = max(1, int(min(full[0] * full[2] / 540, full[1] * full[2] / 321)))
    check("fullscreen shows the largest whole factor that fits",
          round(full[3] * full[2]) == 540 * factor, repr(full))
    g.tab.key("Escape")  # the browser leaves fullscreen; the game is told
    g.tab.js("document.exitFullscreen().catch(() => {})")
    g.tab.wait_for("!document.fullscreenElement", 5)
    g.tab.close()


def without_storage(b, server):
    """No localStorage (a private window, storage off): the game plays on and
    says the ranking is not kept; a full storage says so at the save."""
    tab = b.tab()
    script = tab.send("Page.addScriptToEvaluateOnNewDocument", {"source":
                      "Object.defineProperty(window, 'localStorage', {get() {"
                      " throw new DOMException('denied', 'SecurityError'); }});"})["identifier"]
    tab.go(server.url + "index.html?seed=38&clock=1000")
    tab.wait_for("window.mirelvonFirstFrameMs !== undefined")
    check("without storage the page says the ranking will not be kept",
          "will not be kept" in messages(tab), messages(tab))
    tab.key("Return")
    check("without storage the game plays on", tab.js("mirelvonTest.state()") == 2)
    tab.send("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script})
    tab.send("Page.addScriptToEvaluateOnNewDocument", {"source":
             "Storage.prototype.setItem = function () {"
             " throw new DOMException('full', 'QuotaExceededError'); };"})
    tab.go(server.url + "index.html?seed=38&clock=1000")
    tab.wait_for("window.mirelvonFirstFrameMs !== undefined")
    tab.key("Escape")  # on the title: the save, then the title again
    tab.js("mirelvonTest.setClock(1000)")
    check("a full storage is reported on the page, and no save is claimed",
          "is full" in messages(tab) and "Saved" not in messages(tab), messages(tab))
    check("the title shows again after Esc", tab.js("mirelvonTest.state()") == 1)
    tab.close()


def failed_load(b, server):
    """A page whose WebAssembly does not arrive says so."""
    broken = os.path.join(OUT, "broken")
    os.makedirs(broken, exist_ok=True)
    for f in ("index.html", "page.js", "page.css", "mirelvon.js", "glyphs.bin"):
        with open(os.path.join(WEB, f), "rb") as src, open(os.path.join(broken, f), "wb") as dst:
            dst.write(src.read())
    tab = b.tab()
    s2 = browser.Server(broken)
    try:
        tab.go(s2.url + "index.html")
        tab.wait_for("document.getElementById('messages').innerText.length > 0")
        check("a missing .wasm is reported on the page", "could not be loaded" in messages(tab),
              messages(tab))
    finally:
        s2.close()
        tab.close()


def failed_requests(b, tab):
    """The requests of a tab that failed or were answered with an error, as
    the browser's network events tell them."""
    bad = []
    for e in b.events:
        if e.get("sessionId") != tab.session:
            continue
        if e.get("method") == "Network.responseReceived" and e["params"]["response"]["status"] >= 400:
            bad.append("%d %s" % (e["params"]["response"]["status"], e["params"]["response"]["url"]))
        elif e.get("method") == "Network.loadingFailed" and not e["params"].get("canceled"):
            bad.append("%s %s" % (e["params"]["errorText"], e["params"]["requestId"]))
    return bad


def the_page(b, server):
    """What a new player reads around the picture, a load without a failed
    request, the manifest that makes the page installable, the service worker
    and the note after Esc on the title."""
    tab = b.tab()
    tab.send("Network.enable")
    del b.events[:]
    tab.go(server.url + "index.html?seed=38&clock=1000")
    tab.wait_for("window.mirelvonFirstFrameMs !== undefined")
    text = tab.js("[document.title, document.querySelector('h1').innerText,"
                  " document.getElementById('how').innerText, document.getElementById('keys').innerText]")
    check("the page is titled and headed Mirelvon", text[0] == "Mirelvon" and text[1].strip() == "Mirelvon",
          repr(text[:2]))
    how = text[2].lower()
    check("the page says how to play",
          all(w in how for w in ("never stops", "each arrow press adds speed", "lime goal", "red")), text[2])
    check("the page lists the keys", all(w in text[3] for w in ("Return", "Esc", "F11")), text[3])
    tab.wait_for("navigator.serviceWorker.controller !== null")
    check("no request fails on load", not failed_requests(b, tab), repr(failed_requests(b, tab)))
    manifest = tab.send("Page.getAppManifest")
    data = browser.json.loads(manifest.get("data") or "{}")
    check("the web app manifest is read without errors and names the game",
          not manifest["errors"] and data.get("name") == "Mirelvon" and data.get("display") == "standalone"
          and data.get("icons") and data.get("background_color") and data.get("theme_color"),
          repr(manifest["errors"]) + " " + repr(data))
    errors = tab.send("Page.getInstallabilityErrors")["installabilityErrors"]
    check("the page can be installed", not errors, repr(errors))
    worker = tab.js("navigator.serviceWorker.ready.then(async (r) => {"
                    " const names = await caches.keys(); const mine = names.filter((n) => n.startsWith('mirelvon-'));"
                    " const kept = mine.length ? (await (await caches.open(mine[0])).keys()).length : 0;"
                    " return [r.active.state, r.active.scriptURL, mine, kept]; })")
    check("an active service worker keeps the build's files in one cache named after it",
          worker[0] == "activated" and worker[1].endswith("/worker.js") and len(worker[2]) == 1
          and worker[2][0].startswith("mirelvon-") and worker[3] >= 12, repr(worker))
    tab.key("Escape")
    tab.js("mirelvonTest.setClock(1000)")
    note = tab.js("Array.from(document.querySelectorAll('#messages p.note')).map((p) => p.innerText).join()")
    check("Esc on the title says beside the picture that the ranking was saved",
          "Saved" in note and "ranking" in note and tab.js("mirelvonTest.state()") == 1, note)
    tab.close()


def saved_note(b, server):
    """The note after Esc on the title, in a browser of its own (a fresh
    profile, nothing stored): not on the first visit, said after Esc on the
    title (the save, then the title again), and not on a reload after it."""
    fresh = browser.Browser()
    try:
        tab = fresh.tab()
        url = server.url + "index.html?seed=38&clock=1000"
        tab.go(url)
        tab.wait_for("window.mirelvonFirstFrameMs !== undefined")
        first = messages(tab)
        nothing_stored = tab.js("localStorage.getItem('Mirelvon.ini')") is None
        tab.key("Escape")
        tab.js("mirelvonTest.setClock(1000)")
        after_esc = messages(tab)
        stored = tab.js("localStorage.getItem('Mirelvon.ini')") is not None
        tab.go(url)
        tab.wait_for("window.mirelvonFirstFrameMs !== undefined")
        reloaded = messages(tab)
        check("the saved note: none on a fresh profile's first visit, said after Esc on the title,"
              " none on the reload after that save",
              nothing_stored and "Saved:" not in first and stored and "Saved:" in after_esc
              and tab.js("mirelvonTest.state()") == 1 and "Saved:" not in reloaded,
              repr((first, after_esc, reloaded)))
    finally:
        fresh.close()


def offline(b, server):
    """After one visit the page opens and plays with its server stopped, and
    its screens are still the Linux game's."""
    own = browser.Server(WEB)  # an origin of its own: a worker of its own
    g = Game.__new__(Game)
    g.tab, g.clock = b.tab(), 1000
    try:
        g.tab.go(own.url + "index.html")
        g.tab.wait_for("navigator.serviceWorker.controller !== null")
        g.tab.js("localStorage.setItem('Mirelvon.ini', %s)" % browser.json.dumps(laid("run").decode("latin-1")))
    finally:
        own.close()
    g.tab.go(own.url + "index.html?seed=38&clock=1000")
    g.tab.wait_for("window.mirelvonFirstFrameMs !== undefined")
    print("# the first title frame offline after %.0f ms" % g.tab.js("mirelvonFirstFrameMs"))
    g.shot("01-title")
    g.key("Return")
    g.through_start()
    g.key(*["Right"] * 29)
    check("offline, a stage is played to its goal", g.tick_until_message(40) and g.tab.js("mirelvonTest.state()") == 3,
          "state %d" % g.tab.js("mirelvonTest.state()"))
    g.shot("07-cleared")
    g.tab.close()


PHONE_BOXES = ("(() => { const box = (s) => { const r = document.querySelector(s).getBoundingClientRect();"
               " return [r.left, r.top, r.right, r.bottom]; };"
               " return { up: box('[data-key=\"38\"]'), left: box('[data-key=\"37\"]'),"
               " right: box('[data-key=\"39\"]'), down: box('[data-key=\"40\"]'),"
               " enter: box('[data-key=\"13\"]'), esc: box('[data-key=\"27\"]'),"
               " screen: box('#screen'), touch: box('#touch'), dpr: devicePixelRatio,"
               " w: innerWidth, h: innerHeight, scrollW: document.documentElement.scrollWidth,"
               " scrollH: document.documentElement.scrollHeight,"
               " touchAction: getComputedStyle(document.body).touchAction }; })()")


def phones(b, server):
    """A phone (390 x 844 CSS pixels at three device pixels each), upright and
    turned: the touch keys as a cross with Return and Esc beside it, under
    the picture or beside it, the picture at the largest whole factor, and
    nothing to scroll."""
    tab = b.tab()
    tab.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    g = None
    sizes = {}
    for name, width, height, angle in (("portrait", 390, 844, 0), ("landscape", 844, 390, 90)):
        tab.send("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 3, "mobile": True,
            "screenOrientation": {"type": name + "Primary", "angle": angle}})
        if g is None:
            g = Game(tab, server, laid("run"))  # then turned, not loaded again
        tab.wait_for("innerWidth === %d && innerHeight === %d" % (width, height))
        time.sleep(0.2)  # the page lays itself out again
        tab.screenshot(os.path.join(OUT, "phone-%s.png" % name))
        k = tab.js(PHONE_BOXES)
        mid = lambda r: ((r[0] + r[2]) / 2, (r[1] + r[3]) / 2)  # noqa: E731
        up, left, right, down = (mid(k[n]) for n in ("up", "left", "right", "down"))
        check("%s: the arrows form a cross" % name,
              abs(up[0] - down[0]) < 1 and abs(left[1] - right[1]) < 1 and left[0] < up[0] < right[0]
              and up[1] < left[1] < down[1] and abs((left[0] + right[0]) / 2 - up[0]) < 1, repr(k))
        keys = [k[n] for n in ("up", "left", "right", "down", "enter", "esc")]
        check("%s: every touch key is at least 48 pixels square, Return and Esc beside the cross" % name,
              all(r[2] - r[0] >= 48 and r[3] - r[1] >= 48 for r in keys)
              and min(k["enter"][0], k["esc"][0]) >= k["right"][2], repr(keys))
        where = k["touch"][1] >= k["screen"][3] if name == "portrait" else k["touch"][0] >= k["screen"][2]
        check("%s: the touch keys are %s the picture" % (name, "under" if name == "portrait" else "beside"),
              where, repr(k))
        shown = round((k["screen"][2] - k["screen"][0]) * k["dpr"])
        sizes[name] = shown // 540
        check("%s: the picture at a whole factor of device pixels" % name,
              shown % 540 == 0 and round((k["screen"][3] - k["screen"][1]) * k["dpr"]) == 321 * sizes[name],
              "%d device pixels wide" % shown)
        check("%s: the page fits the screen: nothing to scroll or zoom" % name,
              k["scrollW"] <= k["w"] and k["scrollH"] <= k["h"] and k["touchAction"] == "none", repr(k))
        heading = tab.js("(() => { const h = document.querySelector('#about h1');"
                         " const r = h.getBoundingClientRect(); return getComputedStyle(h).display === 'none' ||"
                         " getComputedStyle(document.getElementById('about')).display === 'none' ? null :"
                         " [r.top, r.bottom]; })()")
        check("%s: the heading shows whole or not at all" % name,
              heading is None or (heading[0] >= 0 and heading[1] <= height), repr(heading))
    check("turned to landscape, the phone shows a larger picture (factor %d, upright %d)"
          % (sizes.get("landscape", 0), sizes.get("portrait", 0)),
          sizes.get("landscape", 0) > sizes.get("portrait", 0) >= 2)
    g.shot("01-title")
    tab.tap("#touch [data-key='13']")
    check("a tap on Return starts a stage on the phone", tab.js("mirelvonTest.state()") == 2)
    tab.close()

# --- the replays ------------------------------------------------------------
REPLAYS_KEY = "Mirelvon.replays"
CORPUS = sorted(glob.glob(os.path.join(os.path.dirname(os.path.realpath(__file__)),
                                       os.pardir, "replays", "*.mrv")))
CORPUS = [os.path.realpath(p) for p in CORPUS]


def corpus_bytes(i):
    with open(CORPUS[i % len(CORPUS)], "rb") as f:
        return f.read()


def shelf_text(runs):
    """The replays' key as the page keeps it: (number, bytes) a line each."""
    return "Mirelvon replays 1\n" + "".join(
        "%d %s\n" % (n, base64.b64encode(r).decode()) for n, r in runs)


def shelf_runs(text):
    lines = (text or "").split("\n")
    if lines[0] != "Mirelvon replays 1":
        return []
    return [(int(n), base64.b64decode(r)) for n, r in
            (line.split(" ") for line in lines[1:] if line)]


def open_replay(tab, path):
    tab.js("document.getElementById('verdict').hidden = true")
    root = tab.send("DOM.getDocument")["root"]["nodeId"]
    node = tab.send("DOM.querySelector", {"nodeId": root, "selector": "#replay"})["nodeId"]
    tab.send("DOM.setFileInputFiles", {"files": [path], "nodeId": node})
    tab.wait_for("!document.getElementById('verdict').hidden")
    return tab.js("document.getElementById('verdict').innerText")


def first_hour(b, server):
    """What a new player meets on the page: the palette control shows its
    state (to a screen reader and on screen), a watch keeps the palette and
    says beside the picture that it is one and which key acts at its end,
    one notice of each kind stands through a link, a file and a challenge and
    none once the player's own run starts, and a kept run's Copy puts its
    link where it can be pasted."""
    g = Game(b.tab(), server, laid("last"))
    tab = g.tab
    # One kept run, to copy its link.
    tab.js("localStorage.setItem(%r, %s)" % (REPLAYS_KEY, browser.json.dumps(shelf_text([(1, corpus_bytes(4))]))))
    tab.go(g.url)
    tab.wait_for("window.mirelvonFirstFrameMs !== undefined")
    box = "document.getElementById('palette')"

    def checked_to_a_reader():
        tree = tab.send("Accessibility.getFullAXTree")["nodes"]
        for node in tree:
            name = node.get("name", {}).get("value", "")
            if node.get("role", {}).get("value") == "checkbox" and "colour blindness" in name:
                return {p["name"]: p.get("value", {}).get("value") for p in node.get("properties", [])}.get("checked")
        return None

    looks = "getComputedStyle(%s.parentElement).backgroundColor" % box
    off_look, off_reader = tab.js(looks), checked_to_a_reader()
    tab.screenshot(os.path.join(OUT, "palette-off.png"))
    tab.js(box + ".click()", gesture=True)
    tab.screenshot(os.path.join(OUT, "palette-on.png"))
    check("the palette control: its state reaches a screen reader, off then on",
          off_reader == "false" and checked_to_a_reader() == "true", repr((off_reader, checked_to_a_reader())))
    check("the palette control: its state shows on screen",
          tab.js(looks) != off_look and tab.js(box + ".offsetWidth") > 0, repr((off_look, tab.js(looks))))

    # A file watched: the player's palette, and the page says it is a watch.
    path = next(p for p in CORPUS if p.endswith("normal-retry-clear.mrv"))
    open_replay(tab, path)
    g.advance(1600)
    picture = tab.pixels()
    line = "document.getElementById('watching')"
    check("a watch on the page shows the player's palette",
          tab.js("mirelvonTest.watching()") and count(picture, RED) == 0
          and count(picture, b"\xd5\x5e\x00") > 1000)
    check("a watch says so beside the picture", tab.js("!%s.hidden && %s.innerText.includes('Watching')"
                                                       % (line, line)), tab.js(line + ".innerText"))
    for _ in range(400):  # a few seconds of the run at a time, to its end
        g.advance(3000)
        if tab.js("%s.innerText.includes('Esc goes back')" % line):
            break
    check("at the watched run's end, the page says Esc goes back",
          tab.js("%s.innerText.includes('Esc goes back')" % line), tab.js(line + ".innerText"))
    g.key("Escape")
    check("back on the title, the watch line is gone", tab.js(line + ".hidden") and
          tab.js("mirelvonTest.state()") == 1)

    # A damaged link, then a file, then a challenge: each replaces what the
    # one before said, and nothing piles up.
    kinds = "Array.from(document.querySelectorAll('#messages p')).map((p) => p.dataset.kind)"
    tab.js("location.hash = '#run=zAAAA'")
    tab.wait_for("document.getElementById('messages').innerText.includes(\"link cannot be played\")")
    open_replay(tab, path)
    check("a file opened after a damaged link: the link's notice is gone",
          "link cannot be played" not in messages(tab), messages(tab))
    g.key("Escape")
    tab.js("location.hash = %s" % browser.json.dumps(challenge_fragment(38, 0, 1, 30, 60, 50)))
    tab.wait_for("mirelvonTest.state() === 1")
    check("a challenge opened after a file: the file's finding is put away",
          tab.js("document.getElementById('verdict').hidden && document.getElementById('linked').hidden"))
    said = tab.js(kinds)
    check("one notice of each kind at most", len(said) == len(set(said)), repr(said))
    g.key("Return")
    g.through_start()
    check("the player's run starts: no notice of an earlier file, link or challenge stays",
          not set(tab.js(kinds)) & {"replay", "link", "challenge"}, messages(tab))

    # Copy: the clipboard where the browser allows it, else the link
    # selected under the run.
    tab.send("Browser.grantPermissions", {"permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    runs = open_runs(tab)
    if runs:
        tab.js("document.querySelector('#runs-list li button.copy').click()", gesture=True)
        tab.wait_for("document.getElementById('messages').innerText.includes('link')")
        pasted = tab.js("navigator.clipboard.readText().catch(() => '')", gesture=True)
        selected = tab.js("(() => { const f = document.querySelector('#runs-list input.copy');"
                          " return f && document.activeElement === f && f.selectionStart === 0"
                          " && f.selectionEnd === f.value.length ? f.value : ''; })()")
        check("Copy puts the run's link where it can be pasted",
              runs[0]["link"] in (pasted, selected) and "#run=" in runs[0]["link"], repr((pasted, selected)))
    else:
        check("the challenge's run is kept to copy", False, "no run listed")
    tab.close()


def replay_of_a_run(b, server):
    """A run played on the page is kept under its own key, the settings file
    still the desktop's bytes; the page keeps the last 20 runs and the
    ranking's, and verifies the run it kept."""
    g = Game(b.tab(), server, laid("last"))
    older = [(n, corpus_bytes(n)) for n in range(1, 22)]
    g.tab.js("localStorage.setItem(%r, %s)" % (REPLAYS_KEY, browser.json.dumps(shelf_text(older))))
    g.key("Return")
    g.through_start()
    g.key(*["Right"] * 29)
    check("replays: the last stage is cleared", g.tick_until_message(40))
    g.key("Return", "Right", "Down", "Return")
    check("replays: the settings file is the desktop's, byte for byte", g.stored() == saved("last"))
    runs = shelf_runs(g.tab.js("localStorage.getItem(%r)" % REPLAYS_KEY))
    numbers = [n for n, _ in runs]
    check("replays: the run is kept after the last 20 before it, the oldest gone",
          numbers == list(range(3, 23)), repr(numbers))
    mine = runs[-1][1] if runs else b""
    check("replays: the kept run is a replay file", mine[:8] == b"MRVNRUN\x1a", repr(mine[:8]))
    path = os.path.join(OUT, "page-run.mrv")
    with open(path, "wb") as f:
        f.write(mine)
    text = open_replay(g.tab, path)
    check("replays: the page verifies the run it kept",
          text.strip().endswith("verified") and "Normal" in text, text)
    g.tab.close()


def replays_give_way(b, server):
    """A full storage: the settings file's save drops replays, the oldest
    first, and never the settings."""
    tab = b.tab()
    tab.go(server.url + "no-such-page")
    tab.js("localStorage.clear()")
    tab.go(server.url + "index.html?seed=38&clock=1000")
    tab.wait_for("window.mirelvonFirstFrameMs !== undefined")
    tab.key("Escape")  # the save of a fresh file, for its size
    ini = tab.js("localStorage.getItem('Mirelvon.ini')")
    tab.js("localStorage.clear()")
    runs = [(n, corpus_bytes(n)) for n in (4, 5, 6)]
    # Room for the settings and one run: the save must give up two.
    room = len("Mirelvon.ini") + len(ini) + len(REPLAYS_KEY) + len(shelf_text(runs[2:])) + 8
    tab.send("Page.addScriptToEvaluateOnNewDocument", {"source":
             "const set = Storage.prototype.setItem; Storage.prototype.layItem = set;"
             " Storage.prototype.setItem = function (k, v) {"
             "  let used = k.length + String(v).length;"
             "  for (let i = 0; i < this.length; i++) { const o = this.key(i);"
             "    if (o !== k) used += o.length + this.getItem(o).length; }"
             "  if (used > %d) throw new DOMException('full', 'QuotaExceededError');"
             "  set.call(this, k, v); };" % room})
    tab.go(server.url + "no-such-page")
    tab.js("localStorage.layItem(%r, %s)" % (REPLAYS_KEY, browser.json.dumps(shelf_text(runs))))
    tab.go(server.url + "index.html?seed=38&clock=1000")
    tab.wait_for("window.mirelvonFirstFrameMs !== undefined")
    tab.key("Escape")
    kept = [n for n, _ in shelf_runs(tab.js("localStorage.getItem(%r)" % REPLAYS_KEY))]
    check("replays: a full storage keeps the settings file whole",
          tab.js("localStorage.getItem('Mirelvon.ini')") == ini and "is full" not in messages(tab),
          messages(tab))
    check("replays: a full storage drops the oldest replays", kept == [6], repr(kept))
    tab.close()


def opening_replays(b, server):
    """The desktop's replays open on the page: verified by the same check,
    then watched on the canvas until Esc; a damaged one is refused."""
    g = Game(b.tab(), server, laid("last"))
    g.key("Escape")  # the title's save, as watching begins with
    before = g.stored()
    for path in CORPUS:
        text = open_replay(g.tab, path)
        check("replays: %s verified on the page" % os.path.basename(path),
              text.strip().endswith("verified") and text.startswith("claimed:"), text)
        # Where the desktop programs' verdict is committed, the page's is it
        # letter for letter.
        verdict = os.path.splitext(path)[0] + ".verdict"
        if os.path.exists(verdict):
            with open(verdict, encoding="utf-8") as f:
                want = f.read()
            shown = g.tab.js("document.getElementById('verdict').textContent")
            check("replays: %s: the page's verdict is the desktop programs'" %
                  os.path.basename(path), shown == want, repr(shown))
        # Watching starts from the title after a moment, and Esc stops it.
        check("replays: %s is watched" % os.path.basename(path), g.tab.js("mirelvonTest.watching()"))
        g.advance(1600)
        started = g.tab.js("mirelvonTest.state()") == 2
        g.key("Escape")
        check("replays: %s plays on the canvas, Esc back to the title" % os.path.basename(path),
              started and not g.tab.js("mirelvonTest.watching()") and
              g.tab.js("mirelvonTest.state()") == 1)
    check("replays: watching wrote nothing", g.stored() == before)
    damaged = bytearray(corpus_bytes(0))
    damaged[len(damaged) // 2] ^= 0x40
    path = os.path.join(OUT, "damaged.mrv")
    with open(path, "wb") as f:
        f.write(damaged)
    text = open_replay(g.tab, path)
    check("replays: a damaged file is not played", text.startswith("not played:") and
          not g.tab.js("mirelvonTest.watching()"), text)
    g.tab.close()


def table_of_replays(b, server):
    """Several replays opened at once make a table, as the desktop's --verify
    does: checked on the page's worker, a table for each category and one for
    what was not played, each played run with Watch, the table as CSV; a
    name holding '<' and '&' is shown as text."""
    g = Game(b.tab(), server, laid("last"))
    g.key("Escape")  # the title's save, as watching begins with
    named = corpus_bytes(CORPUS.index(next(p for p in CORPUS if p.endswith("normal-retry-clear.mrv"))))
    named = named.replace(b"\x31\x03AAA\x00", b"\x31\x03<&b\x00")
    named = named[:-4] + fnv1a(named[:-4]).to_bytes(4, "little")
    paths = list(CORPUS)
    for name, data in (("named.mrv", named), ("settings.mrv", b"[Basic]\r\nLastStage=30\r\n")):
        paths.append(os.path.join(OUT, name))
        with open(paths[-1], "wb") as f:
            f.write(data)
    root = g.tab.send("DOM.getDocument")["root"]["nodeId"]
    node = g.tab.send("DOM.querySelector", {"nodeId": root, "selector": "#replay"})["nodeId"]
    g.tab.send("DOM.setFileInputFiles", {"files": paths, "nodeId": node})
    g.tab.wait_for("!document.getElementById('table-csv').hidden", 60)
    status = g.tab.js("document.getElementById('table-status').textContent")
    check("table: the runs are counted as the desktop counts them",
          status == "%d verified, 0 differ, 0 damaged; counted apart: 1 not replays" % (len(CORPUS) + 1),
          status)
    tables = g.tab.js("document.querySelectorAll('#table-body table').length")
    check("table: a table for each category and one for what was not played", tables == len(CORPUS) + 1,
          repr(tables))
    cells = g.tab.js("Array.from(document.querySelectorAll('#table-body td')).map((td) => td.innerHTML)")
    check("table: the name is shown as text", "&lt;&amp;b" in cells and not any("<&" in c for c in cells))
    csv_text = g.tab.js("fetch(document.getElementById('table-csv').href).then((r) => r.text())")
    check("table: the CSV holds a row each",
          csv_text.startswith("row,file,sha256,") and csv_text.count("\r\n") == len(paths) + 1, csv_text[:200])
    watch = g.tab.js("document.querySelectorAll('#table-body td button').length")
    check("table: each played run can be watched", watch == len(CORPUS) + 1, repr(watch))
    g.tab.js("document.querySelector('#table-body td button').click()")
    g.tab.wait_for("mirelvonTest.watching()")
    g.key("Escape")
    check("table: a run of the table is watched, Esc back to the title",
          not g.tab.js("mirelvonTest.watching()") and g.tab.js("mirelvonTest.state()") == 1)
    g.tab.close()


# --- runs and challenges as links --------------------------------------------
LINUX = os.environ.get("MIRELVON_LINUX", "")


def ini_basic(ini):
    """LastStage, GameTime and Interval of a settings file's [Basic], with the
    game's defaults."""
    values = {b"LastStage": 30, b"GameTime": 60, b"Interval": 50}
    section = None
    for line in ini.split(b"\r\n"):
        if line.startswith(b"["):
            section = line
        elif section == b"[Basic]" and b"=" in line:
            k, v = line.split(b"=", 1)
            if k in values:
                values[k] = int(v)
    return values[b"LastStage"], values[b"GameTime"], values[b"Interval"]


def fnv1a(data):
    h = 0x811C9DC5
    for byte in data:
        h = ((h ^ byte) * 0x01000193) & 0xFFFFFFFF
    return h


def challenge_fragment(seed, mode, start, last, game_time, interval, version=1, rules=1):
    """A challenge's fragment made here, not by the game: its bytes as the
    game's format describes them."""
    import struct
    body = struct.pack("<BHBBBHiQ", version, rules, mode, start, last, game_time, interval, seed)
    return "#challenge=" + base64.urlsafe_b64encode(body + struct.pack("<I", fnv1a(body))).decode().rstrip("=")


def linked_text(tab):
    return tab.js("document.getElementById('linked').hidden ? '' : "
                  "document.getElementById('linked-text').innerText")


def open_runs(tab):
    """Opens "Your runs" and waits until every run listed is worked out."""
    tab.js("document.getElementById('runs').open = true")
    tab.wait_for("Array.from(document.querySelectorAll('#runs-list li')).every((li) => li.dataset.done)")
    return tab.js("Array.from(document.querySelectorAll('#runs-list li')).map((li) => ({"
                  " run: li.querySelector('.run').innerText, check: li.querySelector('.check').innerText,"
                  " link: li.querySelector('.link').href, file: li.querySelector('.file').href,"
                  " challenge: li.querySelector('.challenge').href }))")


def desktop_verify(link):
    if not LINUX:
        return None
    r = subprocess.run([LINUX, "--verify", link], capture_output=True, text=True, timeout=60)
    return r.returncode, r.stdout + r.stderr


def run_links(b, server):
    """A run finished on the page is listed under Your runs (verified, with
    its file, its link and its challenge); its link, opened in a fresh
    browser, plays the run and says its result and that it verified, keeps
    nothing until Keep; the Linux program verifies the same link."""
    g = Game(b.tab(), server, laid("last"))
    tab = g.tab
    tab.js("localStorage.removeItem(%r)" % REPLAYS_KEY)
    check("links: nothing is worked out at page load", tab.js(
        "!document.getElementById('runs').open && "
        "!Array.from(document.querySelectorAll('#runs-list li')).some((li) => li.dataset.done)"))
    g.key("Return")
    g.through_start()
    g.key(*["Right"] * 29)
    check("links: the last stage is cleared", g.tick_until_message(40))
    g.key("Return", "Right", "Down", "Return")
    runs = open_runs(tab)
    check("links: Your runs lists the run with its place in the ranking, verified",
          len(runs) == 1 and runs[0]["run"].startswith("Normal 1-1 ") and "rank 4" in runs[0]["run"]
          and runs[0]["check"] == "verifies", repr(runs))
    if not runs:
        tab.close()
        return
    run = runs[0]
    score = run["run"].split(" ")[2]
    link = run["link"]
    print("# the link of a one-stage run: %d characters" % len(link))
    check("links: the whole link of a one-stage run is under 1,000 characters",
          len(link) < 1000 and link.startswith(server.url + "index.html#run="), "%d: %s" % (len(link), link))
    kept = shelf_runs(tab.js("localStorage.getItem(%r)" % REPLAYS_KEY))
    file_bytes = base64.b64decode(run["file"].split(",", 1)[1])
    check("links: the run's file is the replay kept", kept and file_bytes == kept[-1][1])
    tab.close()

    fresh = browser.Browser()
    try:
        other = fresh.tab(link)
        other.wait_for("document.getElementById('linked-text').innerText.includes('verified')", 60)
        text = linked_text(other)
        verdict = other.js("document.getElementById('verdict').innerText")
        check("links: a fresh browser plays the link and says the run verified",
              text.startswith("The run sent as a link verified") and verdict.strip().endswith("verified")
              and ("claimed:      Normal 1-1 %s (all cleared)" % score) in verdict, text + "\n" + verdict)
        check("links: the run from a link is neither ranked nor kept",
              other.js("localStorage.getItem(%r)" % REPLAYS_KEY) is None
              and score.encode() not in (other.js("localStorage.getItem('Mirelvon.ini')") or "").encode())
        other.js("document.getElementById('keep').click()")
        again = shelf_runs(other.js("localStorage.getItem(%r)" % REPLAYS_KEY))
        check("links: Keep keeps it", len(again) == 1 and again[0][1] == file_bytes, repr(again))
        other.close()
    finally:
        fresh.close()

    answer = desktop_verify(link)
    if answer is not None:
        check("links: the Linux program verifies the page's link (--verify LINK)",
              answer[0] == 0 and answer[1] == verdict, repr(answer))

    # The length of a 30-stage run's link, packed by the page: a run made
    # here in the replay format (a key every 3 to 14 ticks over 500 ticks a
    # stage, about 60 a stage, as a player steers), since no script clears
    # 30 stages.
    data = thirty_stage_run()
    tab = b.tab(server.url + "index.html?clock=1000")
    tab.wait_for("window.mirelvonFirstFrameMs !== undefined")
    size = tab.js("mirelvonTest.runLink(Uint8Array.from(atob(%r), (c) => c.charCodeAt(0)))"
                  ".then((l) => l.length)" % base64.b64encode(data).decode())
    print("# the link of a 30-stage run (%d bytes of replay): %d characters" % (len(data), size))
    tab.close()


def named(data, name):
    """A committed run named AAA under another name, sealed again."""
    import struct
    body = data[:-5]
    assert body[-5:] == b"\x31\x03AAA", body[-5:]
    out = body[:-5] + bytes([0x31, len(name)]) + name + b"\x00"
    return out + struct.pack("<I", fnv1a(out))


def kept_runs(b, server):
    """Your runs lists every kept run, each name as the ranking shows it (a
    NUL in one hides no other, Shift-JIS shows as its characters, also after
    a reload); Keep on the last screen of a run sent as a link trims the
    kept runs by the player's ranking, not the watched run's: the player's
    ranked run, the oldest of 22, stays."""
    g = Game(b.tab(), server, laid("last"))
    tab = g.tab
    tab.js("localStorage.removeItem(%r)" % REPLAYS_KEY)
    g.key("Return")
    g.through_start()
    g.key(*["Right"] * 29)
    check("kept runs: the last stage is cleared", g.tick_until_message(40))
    g.key("Return", "Right", "Down", "Return")
    mine = shelf_runs(tab.js("localStorage.getItem(%r)" % REPLAYS_KEY))
    check("kept runs: the ranked run is kept", len(mine) == 1, repr(mine))
    if len(mine) != 1:
        tab.close()
        return
    clear = open(next(p for p in CORPUS if p.endswith("normal-retry-clear.mrv")), "rb").read()
    runs = [(1, mine[0][1])] + [(n, corpus_bytes(n)) for n in range(2, 21)]
    runs += [(21, named(clear, b"A\x00B")), (22, named(clear, b"\x82\xa0"))]
    tab.js("localStorage.setItem(%r, %s)" % (REPLAYS_KEY, browser.json.dumps(shelf_text(runs))))
    tab.go(g.url)
    tab.wait_for("window.mirelvonFirstFrameMs !== undefined")
    listed = [r["run"] for r in open_runs(tab)]
    check("kept runs: a NUL in a name hides no run; a Shift-JIS name shows as in the ranking",
          len(listed) == 11 and "rank 4" in listed[0] and listed[1].endswith("\u2013 \u3042")
          and listed[2].endswith("\u2013 A\ufffdB"), repr(listed))

    good = open(os.path.join(os.path.dirname(os.path.realpath(__file__)), os.pardir, "links",
                             "normal-retry-clear.txt")).read().strip()
    tab.go(server.url + "index.html?clock=1000" + good[good.index("#"):])
    tab.wait_for("window.mirelvonFirstFrameMs !== undefined && mirelvonTest.watching()")
    g.clock = 1000
    for _ in range(100):  # the run's own pace, two seconds at a time, to its last screen
        g.advance(2000)
        if tab.js("!document.getElementById('keep').hidden"):
            break
    watching = tab.js("mirelvonTest.watching()")
    tab.js("document.getElementById('keep').click()")
    numbers = [n for n, _ in shelf_runs(tab.js("localStorage.getItem(%r)" % REPLAYS_KEY))]
    check("kept runs: Keep on a linked run's last screen keeps the player's ranked run",
          watching and numbers == [1] + list(range(4, 24)), "watching %r, kept %r" % (watching, numbers))
    # The link's run was checked once, on opening: not again at its end,
    # nor when Your runs lists it kept (equal runs are checked once).
    listed = open_runs(tab)
    distinct = len(set(r["file"] for r in listed))
    checks = tab.js("mirelvonTest.checks()")
    check("kept runs: a link's run is checked once", checks == distinct and
          any(r["check"] == "verifies" and r["run"].startswith("Normal 1-1 655") for r in listed),
          "%d checks for %d different runs listed" % (checks, distinct))
    tab.close()


def thirty_stage_run():
    """A 30-stage run's replay bytes, its keys drawn as a player's might be."""
    import random
    import struct
    rnd = random.Random(30)

    def var(v):
        out = b""
        while v >= 0x80:
            out += bytes([(v & 0x7F) | 0x80])
            v >>= 7
        return out + bytes([v])

    def zig(v):
        return var((v << 1) ^ (v >> 63))

    out = b"MRVNRUN\x1a" + struct.pack("<HH", 1, 1) + bytes([4]) + b"1.03"
    out += bytes([0, 1, 30]) + struct.pack("<HiQ", 60, 50, rnd.getrandbits(64))
    tick = score = 0
    for stage in range(1, 31):
        last = tick
        end = tick + 500
        while True:
            tick += rnd.randint(3, 14)
            if tick >= end:
                break
            out += bytes([0x10 + rnd.choice((2, 3, 4, 5, 4, 4))]) + var(tick - last)
            last = tick
        score += 100 * stage + rnd.randint(0, 400)
        out += bytes([0x20]) + var(end - last) + bytes([3]) + zig(score) + struct.pack("<I", rnd.getrandbits(32))
        out += bytes([0x10]) + var(0)  # Return: the next stage
        tick = end
    out += bytes([0x30, 2]) + zig(score) + bytes([1, 30, 0]) + bytes([0x31, 3]) + b"AAA" + b"\x00"
    return out + struct.pack("<I", fnv1a(out))


def challenge_link(b, server):
    """A challenge's link starts its run on the page: the first frame of the
    stage pixel for pixel the Linux game's with --seed 38 under the same
    settings, though the page's own file says otherwise; the run is not
    ranked, its file is not written, and the kept run carries the
    challenge."""
    last, game_time, interval = ini_basic(laid("run"))
    fragment = challenge_fragment(38, 0, 1, last, game_time, interval)
    own = laid("last")  # the player's own settings: another LastStage
    g = Game(b.tab(), server, own, fragment)
    tab = g.tab
    tab.js("localStorage.removeItem(%r)" % REPLAYS_KEY)
    note = messages(tab)
    check("challenge: the page says what the challenge is", "A challenge: Normal, stages 1 to %d" % last in note,
          note)
    g.key("Down", "Right")  # the title's arrows wait
    g.key("Return")
    ready = tab.pixels()
    browser.write_png(os.path.join(OUT, "challenge-ready.png"), *ready)
    ref = read_png(os.path.join(REF, "02-ready.png"))
    n, box = differences(ready, ref) if ref[:2] == ready[:2] else (-1, None)
    check("challenge: the stage's first frame is the Linux game's with --seed 38, pixel for pixel", n == 0,
          "%d pixels differ in %r" % (n, box))
    # The Linux game given the same challenge as --seed LINK (screens.sh).
    desktop = read_png(os.path.join(REF, "12-challenge-ready.png"))
    n, box = differences(ready, desktop) if desktop[:2] == ready[:2] else (-1, None)
    check("challenge: the Linux game's --seed LINK shows the same first frame, pixel for pixel", n == 0,
          "%d pixels differ in %r" % (n, box))
    check("challenge: the Linux game, ended during the challenge's run, wrote no setting",
          saved("challenge") == laid("challenge"))
    g.through_start()
    g.key(*["Up"] * 8)
    g.tick_until_message(40)
    g.key("Escape")  # given up: the run is over
    check("challenge: after the run the title shows, no name asked", tab.js("mirelvonTest.state()") == 1)
    stored = g.stored()
    check("challenge: the settings file is not written", stored == own, "%d bytes" % len(stored))
    check("challenge: the page says the challenge is over, and leaves the address",
          "challenge's run is over" in messages(tab) and "#challenge=" not in tab.js("location.href"),
          messages(tab))
    runs = open_runs(tab)
    check("challenge: the kept run is listed with the very challenge",
          len(runs) == 1 and runs[0]["challenge"].endswith(fragment) and "rank" not in runs[0]["run"],
          repr(runs))
    # The next run is the player's own again: it is saved on the way out.
    tab.go(server.url + "no-such-page")
    check("challenge: the player's own settings come back and are what a save writes",
          ini_basic(g.stored()) == ini_basic(own), repr(ini_basic(g.stored())))
    tab.close()


def damaged_links(b, server):
    """Damaged links say what is wrong beside the picture; the title stays."""
    good = open(os.path.join(os.path.dirname(os.path.realpath(__file__)), os.pardir, "links",
                             "normal-retry-clear.txt")).read().strip()
    fragment = good[good.index("#"):]
    bad_byte = base64.urlsafe_b64decode(fragment[6:] + "=" * (-len(fragment[6:]) % 4))
    cases = (
        ("#run=zAAAA", "This run's link cannot be played: the link is damaged"),
        ("#run=" + fragment[5:-7], "This run's link cannot be played: the link is damaged"),
        ("#run=q" + fragment[6:], "the link is damaged: its run is marked neither packed nor plain"),
        ("#run=b" + base64.urlsafe_b64encode(b"MRVNRUN\x1a" + bad_byte[:40]).decode().rstrip("="),
         "it holds no run this game plays"),
        ("#challenge=" + "AQ", "This challenge's link cannot be played: the link is damaged"),
        (challenge_fragment(38, 0, 1, 30, 60, 50)[:-2] + "AA", "its check does not match"),
        (challenge_fragment(38, 0, 1, 30, 60, 50, version=9), "a newer game made it"),
    )
    tab = b.tab()
    for link, said in cases:
        tab.go(server.url + "index.html?clock=1000" + link)
        tab.wait_for("window.mirelvonFirstFrameMs !== undefined")
        tab.wait_for("document.getElementById('messages').innerText.length > 0")
        text = messages(tab)
        check("damaged link %s...: %s" % (link[:16], said), said in text and tab.js("mirelvonTest.state()") == 1
              and not tab.js("mirelvonTest.watching()"), text)
        tab.go("about:blank")
    tab.close()


def links_agree(b, server):
    """The committed link opens on the page with the desktop's verdict, and a
    replay the Linux program kept opens and verifies in the page."""
    good = open(os.path.join(os.path.dirname(os.path.realpath(__file__)), os.pardir, "links",
                             "normal-retry-clear.txt")).read().strip()
    tab = b.tab(server.url + "index.html?clock=1000" + good[good.index("#"):])
    tab.wait_for("window.mirelvonFirstFrameMs !== undefined && mirelvonTest.watching()")
    tab.js("mirelvonTest.setClock(1000000)")
    tab.key("Escape")
    tab.wait_for("!document.getElementById('verdict').hidden")
    verdict = tab.js("document.getElementById('verdict').innerText")
    want = ("claimed:      Normal 1-1 655 (gave up)\nplayed again: Normal 1-1 655 (gave up)\nverified\n")
    check("links: the committed link plays on the page with the desktop's verdict", verdict == want, verdict)
    answer = desktop_verify(good)
    if answer is not None:
        check("links: the Linux program gives the same verdict", answer == (0, want), repr(answer))
    kept = sorted(glob.glob(os.path.join(REF, "last-replays", "*.mrv")))
    check("a run the Linux program kept is there to open", bool(kept), REF)
    for path in kept[-1:]:
        text = open_replay(tab, path)
        check("a run the Linux program kept (%s) verifies in the page" % os.path.basename(path),
              text.strip().endswith("verified") and "Normal 1-1" in text, text)
    tab.close()


def main():
    server = browser.Server(WEB)
    b = browser.Browser()
    start = time.time()
    try:
        for test in (run_of_thirty, run_of_one, key_presets, touch_keys, two_tabs, hidden_tab, palette, sound,
                     controller,
                     carrying_files, lines_kept_as_stored,
                     keys_and_scale, without_storage, failed_load, the_page, saved_note, offline, phones,
                     first_hour,
                     replay_of_a_run, replays_give_way, opening_replays, table_of_replays, run_links, kept_runs,
                     challenge_link,
                     damaged_links, links_agree):
            # ONLY=name,name runs some of the tests.
            if os.environ.get("ONLY") and test.__name__ not in os.environ["ONLY"].split(","):
                continue
            try:
                test(b, server)
            except Exception as e:  # a broken step fails its test, the others still run
                check(test.__name__, False, "%s: %s" % (type(e).__name__, e))
    finally:
        b.close()
        server.close()
    print("browser tests: %.1f s" % (time.time() - start))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


sys.exit(main())
