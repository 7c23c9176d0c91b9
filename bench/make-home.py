#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
# Makes a lived-in home for the start-up benchmark: a list of recently used files in the
# desktop's format (XBEL, as the toolkit's recent manager writes it) with ENTRIES entries, a
# settings file of vellit's, a full record of the character sets chosen by hand for files,
# and a 10 kB text file to open.
#   make-home.py HOME [ENTRIES]
import os
import sys
import time

home = sys.argv[1]
entries = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
data = os.path.join(home, ".local", "share")
config = os.path.join(home, ".config", "vellit")
docs = os.path.join(home, "Documents")
for d in (data, config, docs):
    os.makedirs(d, exist_ok=True)

apps = [("gedit", "'gedit %u'"), ("vellit", "'vellit %u'"),
        ("LibreOffice", "'soffice %U'"), ("Firefox", "'firefox %u'")]
types = [("text/plain", "txt"), ("text/x-csrc", "c"), ("application/pdf", "pdf"),
         ("text/markdown", "md"), ("image/png", "png")]
out = ['<?xml version="1.0" encoding="UTF-8"?>',
       '<xbel version="1.0"',
       '      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"',
       '      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info"',
       '>']
for i in range(entries):
    mime, ext = types[i % len(types)]
    name, exec_ = apps[i % len(apps)]
    # Within the last 20 days: the recent manager drops entries older than a month.
    when = time.gmtime(time.time() - 3600 * 24 * 20 * i / entries)
    stamp = time.strftime("%Y-%m-%dT%H:%M:%SZ", when)
    href = f"file://{home}/Documents/project-{i // 40:03d}/notes-{i:05d}.{ext}"
    out += [f'  <bookmark href="{href}" added="{stamp}" modified="{stamp}" visited="{stamp}">',
            '    <info>',
            '      <metadata owner="http://freedesktop.org">',
            f'        <mime:mime-type type="{mime}"/>',
            '        <bookmark:groups>',
            f'          <bookmark:group>{name}</bookmark:group>',
            '        </bookmark:groups>',
            '        <bookmark:applications>',
            f'          <bookmark:application name="{name}" exec="{exec_}" '
            f'modified="{stamp}" count="{1 + i % 9}"/>',
            '        </bookmark:applications>',
            '      </metadata>',
            '    </info>',
            '  </bookmark>']
out.append('</xbel>')
with open(os.path.join(data, "recently-used.xbel"), "w") as f:
    f.write("\n".join(out) + "\n")

# The most choices the record keeps, none of them for the file opened.
charsets = os.path.join(home, ".local", "state", "vellit", "charsets")
os.makedirs(charsets, mode=0o700, exist_ok=True)
os.chmod(os.path.dirname(charsets), 0o700)
with open(os.path.join(charsets, "chosen"), "w") as f:
    f.write("vellit chosen character sets 1\n")
    for i in range(1000):
        f.write(f"{['KOI8-R', 'CP1251', 'CP932', 'GB18030'][i % 4]} "
                f"{home}/Documents/project-{i // 40:03d}/old-{i:05d}.txt\n")

# Version, width, height, font, Word Wrap, Line Numbers, Auto Indent.
with open(os.path.join(config, "vellitrc"), "w") as f:
    f.write("0.8.18.1\n600\n400\nMonospace 10\n0\n0\n1\n")

line = "The quick brown fox jumps over the lazy dog, again and again, line %04d.\n"
text = "".join(line % n for n in range(10240 // len(line % 0) + 1))[:10240]
with open(os.path.join(docs, "letter.txt"), "w") as f:
    f.write(text)
