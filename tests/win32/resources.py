#!/usr/bin/env python3
"""Reads the resources back out of a built mirelvon.exe, as Explorer and the
loader would find them: the icon group (every size drawn in packaging/icons,
pixel for pixel), the version information (numbers and texts from the
project's version) and the manifest (DPI awareness, supported Windows
versions, no administrator). Uses wrestool and icotool (icoutils) and
ImageMagick's compare.

Usage: resources.py path/to/mirelvon.exe SOURCE-FOLDER VERSION
"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

exe, source, version = sys.argv[1:4]
failures = 0


def check(what, condition, detail=""):
    global failures
    print(("ok   - " if condition else "FAIL - ") + what + ("" if condition else f" ({detail})"))
    if not condition:
        failures += 1


def resource(kind):
    return subprocess.run(["wrestool", "-x", "--raw", f"--type={kind}", exe],
                          check=True, capture_output=True).stdout


work = tempfile.mkdtemp()

# --- the icon ----------------------------------------------------------------
ico = os.path.join(work, "group.ico")
with open(ico, "wb") as f:
    f.write(subprocess.run(["wrestool", "-x", "--type=group_icon", exe],
                           check=True, capture_output=True).stdout)
listing = subprocess.run(["icotool", "-l", ico], check=True, capture_output=True,
                         text=True).stdout
sizes = sorted(int(w) for w in re.findall(r"--width=(\d+)", listing))
drawn = sorted(px for px in (16, 24, 32, 48, 64, 256)
               if os.path.exists(os.path.join(source, "packaging/icons", f"mirelvon-{px}.png")))
check("icon group: one image for every size drawn", sizes == drawn, f"{sizes} against {drawn}")
check("icon group: at least 16, 32, 48 and 256 pixels",
      all(px in sizes for px in (16, 32, 48, 256)), sizes)
subprocess.run(["icotool", "-x", "-o", work, ico], check=True, capture_output=True)
for px in sizes:
    got = [n for n in os.listdir(work) if re.search(rf"_{px}x{px}x\d+\.png$", n)]
    want = os.path.join(source, "packaging/icons", f"mirelvon-{px}.png")
    same = len(got) == 1 and subprocess.run(
        ["compare", "-metric", "AE", os.path.join(work, got[0]), want, "null:"],
        capture_output=True, text=True).stderr.strip() == "0"
    check(f"icon {px} px: the drawing pixel for pixel", same, got)

# --- the version information -------------------------------------------------
info = resource(16)
fixed = info.find(struct.pack("<I", 0xFEEF04BD))
check("version: a fixed file information block", fixed >= 0)
if fixed >= 0:
    fms, fls, pms, pls = struct.unpack_from("<4I", info, fixed + 8)
    major, minor = (int(p) for p in version.split(".")[:2])
    want = ((major << 16) | minor, 0)
    check("version: file version numbers", (fms, fls) == want, f"{fms:#x},{fls:#x}")
    check("version: product version numbers", (pms, pls) == want, f"{pms:#x},{pls:#x}")
    (file_type,) = struct.unpack_from("<I", info, fixed + 36)
    check("version: an application", file_type == 1, file_type)


def string_value(name):
    """The text of a String entry: its key, padding to 32 bits, the value."""
    key = (name + "\0").encode("utf-16-le")
    at = info.find(key)
    if at < 0:
        return None
    at += len(key)
    at += (-at) % 4
    end = info.find(b"\0\0", at)
    while end >= 0 and (end - at) % 2:
        end = info.find(b"\0\0", end + 1)
    return info[at:end].decode("utf-16-le")


with open(os.path.join(source, "LICENSE"), encoding="utf-8") as f:
    copyright = next(line.strip() for line in f if line.startswith("Copyright"))
for name, want in (("FileVersion", version), ("ProductVersion", version),
                   ("ProductName", "Mirelvon"), ("FileDescription", "Mirelvon for Windows"),
                   ("OriginalFilename", "mirelvon.exe"), ("LegalCopyright", copyright)):
    got = string_value(name)
    check(f"version: {name} is {want!r}", got == want, got)

# --- the manifest --------------------------------------------------------------
manifest = resource(24)
try:
    root = ET.fromstring(manifest)
except ET.ParseError as e:
    root = None
    check("manifest: well-formed XML", False, e)
if root is not None:
    texts = {el.tag.split("}")[1]: (el.text or "").strip() for el in root.iter()}
    check("manifest: per-monitor DPI awareness, version 2 first",
          texts.get("dpiAwareness", "").split(",")[0].strip() == "PerMonitorV2",
          texts.get("dpiAwareness"))
    check("manifest: per-monitor on Windows 8.1 and 10 before 1703",
          texts.get("dpiAware") == "true/pm", texts.get("dpiAware"))
    oses = {el.get("Id").lower() for el in root.iter() if el.tag.endswith("supportedOS")}
    vista = "{e2011457-1546-43c5-a5fe-008deee3d3f0}"
    ten = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
    check("manifest: Windows Vista to 11 supported", vista in oses and ten in oses
          and len(oses) == 5, oses)
    levels = [el.get("level") for el in root.iter() if el.tag.endswith("requestedExecutionLevel")]
    check("manifest: runs as the player, no administrator prompt", levels == ["asInvoker"], levels)
    ident = [el.get("version") for el in root.iter() if el.tag.endswith("assemblyIdentity")]
    check("manifest: the program's version", ident == [f"{major}.{minor}.0.0"], ident)

if failures:
    print(f"{failures} resource check(s) failed")
    sys.exit(1)
print("all resource checks passed")
