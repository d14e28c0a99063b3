#!/usr/bin/env python3
"""Writes records/Cp932Table.cpp: every double-byte character of the Japanese
ANSI code page (CP932) as its Unicode code point, from Python's own codec, so
that the game shows a Shift-JIS name the same on every system without asking
the system (Windows' code-page API, iconv) at run time."""
import pathlib

LEADS = [b for b in range(0x81, 0xA0)] + [b for b in range(0xE0, 0xFD)]
TRAILS = [b for b in range(0x40, 0x7F)] + [b for b in range(0x80, 0xFD)]

values = []
for lead in LEADS:
    for trail in TRAILS:
        try:
            text = bytes([lead, trail]).decode("cp932")
            values.append(ord(text) if len(text) == 1 and ord(text) < 0x10000 else 0)
        except UnicodeDecodeError:
            values.append(0)

lines = []
for i in range(0, len(values), 12):
    lines.append("    " + ", ".join(f"0x{v:04X}" for v in values[i:i + 12]) + ",")
out = pathlib.Path(__file__).resolve().parent.parent / "records" / "Cp932Table.cpp"
out.write_text(
    "// Made by scripts/make-cp932-table.py: the double-byte characters of the\n"
    "// Japanese ANSI code page (CP932), lead bytes 0x81-0x9F and 0xE0-0xFC by\n"
    "// trail bytes 0x40-0x7E and 0x80-0xFC, as code points; 0 where there is none.\n"
    '#include "records/Cp932Table.h"\n\n'
    "namespace mirelvon {\n\n"
    f"const std::uint16_t Cp932DoubleByte[{len(values)}] = {{\n" + "\n".join(lines) + "\n};\n\n"
    "} // namespace mirelvon\n")
print(f"{out}: {len(values)} entries, {sum(1 for v in values if v)} characters")
