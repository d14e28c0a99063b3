#!/usr/bin/env python3
"""--verify over a folder a moderator might be sent: the committed replays,
files changed, cut, forged and sent twice, a settings file, a pipe, a folder
and a link under a replay's name, one too large. The program's table is read
back by Python's own csv and json readers, which must find the same rows;
the HTML page must hold no script and escape a player's name; nothing may
hang. Usage: verify_table.py PROGRAM SOURCE_DIR WORK_DIR [EMULATOR...]"""
import csv
import io
import json
import os
import shutil
import subprocess
import sys

program, source, work = sys.argv[1], sys.argv[2], sys.argv[3]
emulator = sys.argv[4:]
replays = os.path.join(source, "tests", "replays")


def fnv1a(data):
    h = 0x811C9DC5
    for b in data:
        h = ((h ^ b) * 0x01000193) & 0xFFFFFFFF
    return h


def reseal(data):
    return data[:-4] + fnv1a(data[:-4]).to_bytes(4, "little")


def read(name):
    with open(os.path.join(replays, name), "rb") as f:
        return bytearray(f.read())


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


shutil.rmtree(work, ignore_errors=True)
runs = os.path.join(work, "runs")
os.makedirs(runs)
for name in sorted(os.listdir(replays)):
    if name.endswith(".mrv"):
        shutil.copy(os.path.join(replays, name), runs)
retry = read("normal-retry-clear.mrv")
# Its claim: 0x30, gave up, zigzag 655 (0x9e 0x0a), stages 1 and 1, Normal;
# then the name "AAA".
claim = bytes([0x30, 0x01, 0x9E, 0x0A, 0x01, 0x01, 0x00])
assert retry.count(claim) == 1
flipped = bytearray(retry)
flipped[45] ^= 0x04
write(os.path.join(runs, "x-flipped.mrv"), flipped)
write(os.path.join(runs, "x-cut.mrv"), retry[:-9])
write(os.path.join(runs, "x-forged.mrv"),
      reseal(bytearray(retry.replace(claim, bytes([0x30, 0x01, 0xA0, 0x0A, 0x01, 0x01, 0x00])))))
newer = bytearray(retry)
newer[10] += 1
write(os.path.join(runs, "x-newer.mrv"), reseal(newer))
write(os.path.join(runs, "x-same.mrv"), retry)
# The name a forger might give: '<', '&' and '"' in it.
named = retry.replace(b"\x31\x03AAA\x00", b"\x31\x05<&\"b>\x00")
write(os.path.join(runs, "x-named.mrv"), reseal(bytearray(named)))
write(os.path.join(runs, "x-settings.mrv"), b"[Basic]\r\nLastStage=30\r\n")
os.mkfifo(os.path.join(runs, "x-pipe.mrv"))
os.mkdir(os.path.join(runs, "x-folder.mrv"))
os.symlink(os.path.join(replays, "maze-retry.mrv"), os.path.join(runs, "x-link.mrv"))
with open(os.path.join(runs, "x-large.mrv"), "wb") as f:
    f.truncate(9 << 20)
write(os.path.join(runs, "notes.txt"), b"not a run's name: passed over")
# A name in no UTF-8, as a POSIX folder may hold: U+FFFD in the table.
write(os.path.join(os.fsencode(runs), b"x-bad\xff.mrv"), read("random-gave-up.mrv"))
# A link named on the command line is followed.
named_link = os.path.join(work, "named-link.mrv")
os.symlink(os.path.join(replays, "cross-gave-up.mrv"), named_link)

# The rows by file name: verdict, duplicate of (file), placed.
expected = {
    "cross-gave-up.mrv": ("verified", None, True),
    "maze-retry.mrv": ("verified", None, True),
    "normal-gave-up.mrv": ("verified", None, True),
    "normal-goal-as-time-ends.mrv": ("verified", None, True),
    "normal-retry-clear.mrv": ("verified", None, True),
    "random-gave-up.mrv": ("verified", None, True),
    "x-bad\ufffd.mrv": ("verified", "random-gave-up.mrv", False),
    "x-cut.mrv": ("damaged", None, False),
    "x-flipped.mrv": ("damaged", None, False),
    "x-folder.mrv": ("not a replay", None, False),
    "x-forged.mrv": ("differs", "normal-retry-clear.mrv", False),
    "x-large.mrv": ("not a replay", None, False),
    "x-link.mrv": ("not a replay", None, False),
    "x-named.mrv": ("verified", "normal-retry-clear.mrv", False),
    "x-newer.mrv": ("other rules version", None, False),
    "x-pipe.mrv": ("not a replay", None, False),
    "x-same.mrv": ("verified", "normal-retry-clear.mrv", False),
    "x-settings.mrv": ("not a replay", None, False),
    "named-link.mrv": ("verified", "cross-gave-up.mrv", False),
}
reasons = {
    "x-folder.mrv": "it is a folder",
    "x-large.mrv": "too large for a replay",
    "x-link.mrv": "link inside the folder, not followed",
    "x-pipe.mrv": "it is a pipe",
    "x-newer.mrv": "rules version 2",
    "x-flipped.mrv": "checksum does not match",
    "x-cut.mrv": "cut short",
}
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(fmt):
    command = emulator + [program, "--verify", runs, named_link, "--format", fmt,
                          "--page", "https://example.org/m/"]
    done = subprocess.run(command, capture_output=True, timeout=120)
    check(done.returncode == 2, "%s: status %d, not 2" % (fmt, done.returncode))
    # CSV, JSON and HTML promise UTF-8; text gives a file's name as its bytes.
    errors = "replace" if fmt == "text" else "strict"
    return done.stdout.decode("utf-8", errors), done.stderr.decode("utf-8")


SUMMARY = "10 verified, 1 differ, 2 damaged; counted apart: 1 of other rules versions, 5 not replays"

out, err = run("csv")
check(err.replace("\r", "") == SUMMARY + "\n", "csv: the summary on stderr is %r" % err)
rows = list(csv.DictReader(io.StringIO(out, newline="")))
out, err = run("json")
doc = json.loads(out)
check(doc["summary"]["line"] == SUMMARY, "json: summary %r" % doc["summary"])
check(len(rows) == len(doc["runs"]) == len(expected),
      "rows: %d in csv, %d in json, %d expected" % (len(rows), len(doc["runs"]), len(expected)))
by_file = {}
for row, run_ in zip(rows, doc["runs"]):
    again = {k: ("" if v is None else str(v)) for k, v in run_.items() if k != "stages"}
    check(row == again, "csv and json differ:\n%s\n%s" % (row, again))
    stages = " ".join("%d:%s:%d" % (s["stage"], "" if s["seconds"] is None else
                                    "%.2f" % s["seconds"], s["attempts"]) for s in run_["stages"])
    check(stages == row["stage_times"], "stages %r vs %r" % (stages, row["stage_times"]))
    by_file[os.path.basename(row["file"])] = row
names = [os.path.basename(r["file"]) for r in rows]
check(names == sorted(names[:-1]) + ["named-link.mrv"],
      "not in bytewise order, or the .txt taken: %s" % names)
for name, (verdict, duplicate, placed) in expected.items():
    row = by_file.get(name)
    if row is None:
        failures.append("no row for " + name)
        continue
    check(row["verdict"] == verdict, "%s: %s, not %s (%s)" % (name, row["verdict"], verdict,
                                                            row["detail"]))
    dup = by_file.get(duplicate, {}).get("row") if duplicate else ""
    check(row["duplicate_of"] == dup, "%s: duplicate of %r, not %r" % (name, row["duplicate_of"],
                                                                       dup))
    check(bool(row["place"]) == placed, "%s: place %r" % (name, row["place"]))
    if name in reasons:
        check(reasons[name] in row["detail"], "%s: %r" % (name, row["detail"]))
check(by_file["x-named.mrv"]["name"] == '<&"b>', "the name %r" % by_file["x-named.mrv"]["name"])
retry_row = by_file["normal-retry-clear.mrv"]
check(retry_row["stage_times"].startswith("1:") and retry_row["stage_times"].endswith(":2"),
      "stage times %r" % retry_row["stage_times"])
check(len(doc["categories"]) == 7, "%d categories" % len(doc["categories"]))

out, err = run("html")
check("<script" not in out.lower(), "the page holds a script")
check("&lt;&amp;&quot;b&gt;" in out and '<&"b>' not in out, "the name is not escaped")
check(out.count("<table>") == 8, "%d tables" % out.count("<table>"))
check('href="https://example.org/m/#run=' in out, "no run linked to the page")
check("http" not in out.replace("https://example.org/m/#run=", ""), "something from elsewhere")

out, err = run("text")
check(out.replace("\r", "").endswith(SUMMARY + "\n"), "text: last line %r" % out[-200:])
check(err == "", "text: stderr %r" % err)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("%d rows read back alike from CSV and JSON" % len(rows))
