#!/usr/bin/python3
"""The browser's game measured beside baselines taken in the same run, in
headless Chromium on the loopback:

- size: the page's files as a server sends them gzipped (gzip -9);
- the first title frame: from the start of the navigation to the first
  frame painted, in fresh tabs with the cache off; then offline, from the
  service worker's cache with the server stopped;
- CPU: two browsers side by side for the same seconds, one with the game
  on its title against one with an empty page, then the game playing a
  stage against the floor page (bench/web/floor.html: a 540 x 321 canvas
  painted every 51 ms). The renderer processes' CPU time (utime + stime from
  /proc) of each browser, and the ratio of the game to its baseline.

Usage: bench/web.py [WEBDIR]   (default build/web/web; build it with
       cmake --preset web && cmake --build --preset web --target mirelvon_web)
"""
import gzip
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "tests", "web"))
import browser  # noqa: E402

web = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "web", "web")
seconds = float(os.environ.get("MIRELVON_CPU_SECONDS", "10"))
TICK = os.sysconf("SC_CLK_TCK")


def renderer_cpu(browser_pid):
    """CPU seconds used so far by the renderer processes under a browser."""
    total = 0.0
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            stat = open("/proc/%s/stat" % pid).read()
            cmdline = open("/proc/%s/cmdline" % pid, "rb").read()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        if b"--type=renderer" not in cmdline:
            continue
        # A renderer of this browser: its user-data-dir is the browser's.
        if b"--user-data-dir" in cmdline and browser_pid[1].encode() not in cmdline:
            continue
        if not _descends(int(pid), browser_pid[0]):
            continue
        total += (int(fields[11]) + int(fields[12])) / TICK
    return total


def _descends(pid, ancestor):
    for _ in range(10):
        if pid == ancestor:
            return True
        try:
            stat = open("/proc/%d/stat" % pid).read()
        except OSError:
            return False
        pid = int(stat[stat.rindex(")") + 2:].split()[1])
        if pid <= 1:
            return False
    return False


def side_by_side(a, b):
    """CPU seconds of each browser's renderers over the same seconds."""
    time.sleep(2)  # past the pages' start
    start = [renderer_cpu(a), renderer_cpu(b)]
    time.sleep(seconds)
    end = [renderer_cpu(a), renderer_cpu(b)]
    return [(end[i] - start[i]) / seconds for i in range(2)]


def ratio(a, b):
    if b > 0:
        return "%.2f" % (a / b)
    return "1.00 (neither used a clock tick)" if a == 0 else "infinite (the baseline used nothing)"


def main():
    files = sorted(os.path.relpath(os.path.join(d, f), web) for d, _, names in os.walk(web)
                   for f in names if not f.startswith("."))
    raw = sum(os.path.getsize(os.path.join(web, f)) for f in files)
    packed = {f: len(gzip.compress(open(os.path.join(web, f), "rb").read(), 9)) for f in files}
    print("size: %d bytes, %d gzipped (%s)" % (raw, sum(packed.values()),
          ", ".join("%s %d" % (f, n) for f, n in packed.items())))

    floor_dir = tempfile.mkdtemp(prefix="mirelvon-floor-")
    shutil.copy(os.path.join(root, "bench", "web", "floor.html"), floor_dir)
    open(os.path.join(floor_dir, "empty.html"), "w").write(
        "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Empty</title>"
        "</head><body></body></html>")
    game_server, floor_server = browser.Server(web), browser.Server(floor_dir)
    game, base = browser.Browser(), browser.Browser()
    try:
        tab = game.tab()
        tab.send("Network.enable")
        tab.send("Network.setCacheDisabled", {"cacheDisabled": True})
        firsts = []
        for _ in range(5):
            tab.go(game_server.url + "index.html?n=%d" % len(firsts))
            tab.wait_for("window.mirelvonFirstFrameMs !== undefined")
            firsts.append(tab.js("window.mirelvonFirstFrameMs"))
        print("first title frame: median %.0f ms (%s ms), cache off, loopback" %
              (statistics.median(firsts), ", ".join("%.0f" % f for f in firsts)))
        # Offline: the service worker's cache with the server stopped.
        gone = browser.Server(web)
        tab.go(gone.url + "index.html")
        tab.wait_for("navigator.serviceWorker.controller !== null")
        gone.close()
        offline = []
        for _ in range(5):
            tab.go(gone.url + "index.html?n=%d" % len(offline))
            tab.wait_for("window.mirelvonFirstFrameMs !== undefined")
            offline.append(tab.js("window.mirelvonFirstFrameMs"))
        print("first title frame offline: median %.0f ms (%s ms), from the service worker's cache" %
              (statistics.median(offline), ", ".join("%.0f" % f for f in offline)))

        pids = [(game.pid, game.profile), (base.pid, base.profile)]
        other = base.tab(floor_server.url + "empty.html")
        title, empty = side_by_side(*pids)
        print("CPU on the title: game %.4f of a core, empty page %.4f; ratio %s" %
              (title, empty, ratio(title, empty)))

        other.go(floor_server.url + "floor.html")
        tab.key("Return")
        time.sleep(2.5)  # Ready and Go!
        tab.key("Left")  # the dot stands still: the stage ticks to its time limit
        playing, floor = side_by_side(*pids)
        state = tab.js("mirelvonTest.state()")
        print("CPU in a stage: game %.4f of a core, floor page %.4f; ratio %s%s" %
              (playing, floor, ratio(playing, floor),
               "" if state == 2 else " (the stage ended early: state %d)" % state))
    finally:
        game.close()
        base.close()
        game_server.close()
        floor_server.close()
        shutil.rmtree(floor_dir, ignore_errors=True)


main()
