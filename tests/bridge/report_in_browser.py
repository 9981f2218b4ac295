#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""report_in_browser.py <velmora-cli> <text> <work dir> [cli options...]

Writes velmora-cli's page for a text, loads it in headless Chromium, and checks what the
browser made of it against the program's JSON output: one band per chunk, one badge per
tag, nothing fetched from outside the page. Leaves the screenshot report.png in the work
directory, to be looked at. Exit 77 (skipped) when Chromium is not installed."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

cli, text, work = sys.argv[1], sys.argv[2], sys.argv[3]
options = sys.argv[4:]
browser = shutil.which("chromium")
if browser is None:
    print("chromium is not installed (scripts/setup.sh installs it)")
    sys.exit(77)
os.makedirs(work, exist_ok=True)
page = os.path.join(work, "report.html")
shot = os.path.join(work, "report.png")
for stale in (page, shot):
    if os.path.exists(stale):
        os.remove(stale)

failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


run = subprocess.run([cli, text, "--json", "--html", page] + options, capture_output=True)
if run.returncode != 0:
    print(run.stderr.decode(errors="replace"))
    sys.exit("velmora-cli failed: %d" % run.returncode)
messages = [json.loads(line) for line in run.stdout.decode().splitlines() if line.startswith("{")]
chunks = [m for m in messages if m.get("result") == 0]
tags = sum(len(m["tags"]) for m in chunks)
if not chunks:
    fail("the text gave no chunks")

html = open(page, encoding="utf-8").read()
# Self-contained: no address of anything outside the page.
for pattern in (r"\bsrc\s*=", r"\bhref\s*=", r"url\(", r"@import", r"<script", r"<link"):
    if re.search(pattern, html, re.I):
        fail("the page refers outside itself: " + pattern)


def chromium(*arguments):
    profile = tempfile.mkdtemp(prefix="velmora-chromium-")
    command = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--user-data-dir=" + profile, "--window-size=1200,1000"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")   # Chromium refuses to run its sandbox as root
    try:
        return subprocess.run(command + list(arguments) + ["file://" + os.path.abspath(page)],
                              capture_output=True, timeout=120)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


dom = chromium("--dump-dom").stdout.decode(errors="replace")
if "</html>" not in dom:
    fail("Chromium gave no document")
bands = len(re.findall(r'<section class="band"', dom))
badges = len(re.findall(r'<span class="badge [^"]*" data-type="', dom))
print("chunks %d, bands %d; tags %d, badges %d" % (len(chunks), bands, tags, badges))
if bands != len(chunks):
    fail("%d bands for %d chunks" % (bands, len(chunks)))
if badges != tags:
    fail("%d badges for %d tags" % (badges, tags))
for number, chunk in enumerate(chunks, 1):
    band = re.search(r'<section class="band" data-chunk="%d">(.*?)</section>' % number, dom, re.S)
    if band is None:
        fail("no band for chunk %d" % number)
        continue
    reason = {"sentence": "sentence end", "blank-line": "blank line", "read-mode": "read mode", "code": "code",
              "length": "length limit", "end-of-text": "end of text"}[chunk["end"]]
    if "ends: " + reason not in band.group(1):
        fail("band %d does not say it ends at: %s" % (number, reason))
    inside = len(re.findall(r'<span class="badge [^"]*" data-type="', band.group(1)))
    if inside != len(chunk["tags"]):
        fail("band %d has %d badges for %d tags" % (number, inside, len(chunk["tags"])))

chromium("--screenshot=" + shot)
if not os.path.exists(shot) or os.path.getsize(shot) < 10000:
    fail("no screenshot")
else:
    print("screenshot:", shot)
sys.exit(1 if failures else 0)
