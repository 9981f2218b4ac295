#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""report_in_browser.py <velmora-cli> <text> <work dir> [cli options...]

Writes velmora-cli's page for a text, loads it in headless Chromium, and checks what the
browser made of it against the program's JSON output: one band per chunk, one badge per
tag, nothing fetched from outside the page. Then, pressing Tab in the browser (through
Chromium's DevTools protocol on a pipe), every badge and warning is reached and shows its
details (computed style). Then, in a copy of the page with a checking script added: every
badge and warning shows its details on focus and not before, the contrast of every badge's text is at
least 4.5:1, the page's words are English and the text Spanish, every summary link leads to
a band, and (with --speak among the options) the play button of band 3 puts the audio at
that chunk's time. Leaves the screenshots report.png and report-focus.png (a badge focused)
in the work directory, to be looked at. Exit 77 (skipped) when Chromium is not installed."""
import json
import os
import time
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


options = [os.path.join(work, "report.wav") if o == "WAV" else o for o in options]
run = subprocess.run([cli, text, "--json", "--html", page] + options, capture_output=True)
if run.returncode != 0:
    print(run.stderr.decode(errors="replace"))
    sys.exit("velmora-cli failed: %d" % run.returncode)
messages = [json.loads(line) for line in run.stdout.decode().splitlines() if line.startswith("{")]
chunks = [m for m in messages if "result" in m and m.get("result") == 0]
tags = sum(len(m["tags"]) for m in chunks)
if not chunks:
    fail("the text gave no chunks")

html = open(page, encoding="utf-8").read()
# Self-contained: no address of anything outside the page (links within it, data:
# addresses and inline scripts are its own).
for address in re.findall(r"\b(?:src|href)\s*=\s*\"([^\"]*)\"", html, re.I):
    if not (address.startswith("#") or address.startswith("data:")):
        fail("the page refers outside itself: " + address[:80])
for pattern in (r"url\(", r"@import", r"<script[^>]*\bsrc", r"<link"):
    if re.search(pattern, html, re.I):
        fail("the page refers outside itself: " + pattern)


def chromium(*arguments, target=None):
    profile = tempfile.mkdtemp(prefix="velmora-chromium-")
    command = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--user-data-dir=" + profile, "--window-size=1200,1000", "--autoplay-policy=no-user-gesture-required",
               "--mute-audio"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")   # Chromium refuses to run its sandbox as root
    try:
        return subprocess.run(command + list(arguments) + ["file://" + os.path.abspath(target or page)],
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
    band = re.search(r'<section class="band" data-chunk="%d"[^>]*>(.*?)</section>' % number, dom, re.S)
    if band is None:
        fail("no band for chunk %d" % number)
        continue
    reason = {"sentence": "sentence end", "blank-line": "blank line", "read-mode": "read mode", "code": "code",
              "line-end": "line end", "length": "length limit", "end-of-text": "end of text"}[chunk["end"]]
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

def tab_through():
    """Presses Tab through the page in Chromium, driven over its DevTools protocol (on a
    pipe: no port, no network), and returns how many badges and warnings there are and, for
    each one the focus reached, the computed display of its details."""
    commands_read, commands_write = os.pipe()
    answers_read, answers_write = os.pipe()

    def pipes_at_3_and_4():
        read, write = os.dup(commands_read), os.dup(answers_write)
        os.dup2(read, 3)
        os.dup2(write, 4)

    profile = tempfile.mkdtemp(prefix="velmora-chromium-")
    command = [browser, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", "--remote-debugging-pipe",
               "--user-data-dir=" + profile, "--window-size=1200,1000", "file://" + os.path.abspath(page)]
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    process = subprocess.Popen(command, preexec_fn=pipes_at_3_and_4, close_fds=False,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(commands_read)
    os.close(answers_write)
    commands, answers = os.fdopen(commands_write, "wb"), os.fdopen(answers_read, "rb")
    pending = [b"", 0]

    def send(method, params=None, session=None):
        pending[1] += 1
        message = {"id": pending[1], "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        commands.write(json.dumps(message).encode() + b"\0")
        commands.flush()
        while True:
            while b"\0" not in pending[0]:
                data = answers.read1(65536)
                if not data:
                    raise RuntimeError("Chromium closed its pipe")
                pending[0] += data
            answer, pending[0] = pending[0].split(b"\0", 1)
            answer = json.loads(answer)
            if answer.get("id") == pending[1]:
                return answer

    try:
        targets = send("Target.getTargets")["result"]["targetInfos"]
        target = [t for t in targets if t["type"] == "page"][0]["targetId"]
        session = send("Target.attachToTarget", {"targetId": target, "flatten": True})["result"]["sessionId"]

        def evaluate(expression):
            answer = send("Runtime.evaluate", {"expression": expression, "returnByValue": True}, session)
            return answer["result"]["result"].get("value")

        for _ in range(200):
            if evaluate("document.readyState") == "complete":
                break
            time.sleep(0.05)
        send("Emulation.setFocusEmulationEnabled", {"enabled": True}, session)
        total = evaluate("document.querySelectorAll('.badge, .warning').length")
        reached = {}
        # The audio's controls and the play buttons take some of the presses too.
        for _ in range(total + 3 * len(chunks) + 40):
            for kind in ("keyDown", "keyUp"):
                send("Input.dispatchKeyEvent", {"type": kind, "key": "Tab", "code": "Tab",
                                                "windowsVirtualKeyCode": 9, "nativeVirtualKeyCode": 9}, session)
            focused = json.loads(evaluate("""(function () {
                var item = document.activeElement, all = document.querySelectorAll('.badge, .warning');
                var tip = item && item.querySelector ? item.querySelector('.tip') : null;
                return JSON.stringify({index: [].indexOf.call(all, item), display: tip ? getComputedStyle(tip).display : ''});
            })()"""))
            if focused["index"] >= 0:
                reached[focused["index"]] = focused["display"]
        return total, reached
    finally:
        process.terminate()
        process.wait(timeout=30)
        shutil.rmtree(profile, ignore_errors=True)


total, reached = tab_through()
print("Tab reaches %d of %d badges and warnings; %d show their details" % (
    len(reached), total, sum(1 for display in reached.values() if display not in ("", "none"))))
if total < tags or len(reached) != total:
    fail("Tab reaches %d of %d badges and warnings" % (len(reached), total))
for index, display in sorted(reached.items()):
    if display in ("", "none"):
        fail("badge %d shows no details when Tab reaches it" % index)

# The checks that need the browser's own view of the page, by a script in a copy of it; it
# writes what it found into the document, which Chromium then dumps.
CHECK = r"""
<script>
(async function () {
  // The focus styles apply once the page has loaded and has the focus.
  if (document.readyState !== "complete") await new Promise(function (done) { addEventListener("load", done); });
  await new Promise(function (done) { setTimeout(done, 200); });
  var found = {problems: [], badges: 0, focused: 0, pageFocus: document.hasFocus()};
  function problem(text) { found.problems.push(text); }
  function luminance(colour) {
    var c = colour.match(/[\d.]+/g).slice(0, 3).map(function (v) {
      v = v / 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); });
    return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
  }
  function contrast(a, b) {
    var x = luminance(a), y = luminance(b); return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
  }
  var items = [].slice.call(document.querySelectorAll(".badge, .warning"));
  found.badges = items.length;
  items.forEach(function (item, i) {
    var tip = item.querySelector(".tip");
    if (!tip) { problem("item " + i + " has no details"); return; }
    if (item.tabIndex < 0) problem("item " + i + " is not in the Tab order");
    if (getComputedStyle(tip).display !== "none") problem("item " + i + " shows its details before focus");
    item.focus();
    if (document.activeElement !== item) problem("item " + i + " cannot take the focus");
    var style = getComputedStyle(tip), box = tip.getBoundingClientRect();
    if (style.display === "none" || style.visibility === "hidden" || box.width < 20 || box.height < 10)
      problem("item " + i + " hides its details on focus");
    else found.focused++;
    var own = getComputedStyle(item);
    var ratio = contrast(own.color, own.backgroundColor);
    if (ratio < 4.5) problem("item " + i + " (" + item.className + ") contrast " + ratio.toFixed(2));
    item.blur();
  });
  if (document.documentElement.lang !== "en") problem("the page's own words are not marked English");
  [].forEach.call(document.querySelectorAll(".text, .out"), function (part) {
    if (part.lang !== "es") problem("a part of the text is not marked Spanish");
  });
  [].forEach.call(document.querySelectorAll(".summary a"), function (link) {
    var band = document.querySelector(link.getAttribute("href"));
    if (!band || !band.classList.contains("band")) problem("summary link " + link.getAttribute("href") + " leads nowhere");
  });
  found.links = document.querySelectorAll(".summary a").length;
  var audio = document.getElementById("speech");
  if (audio) {
    if (audio.readyState < 1) await new Promise(function (done) { audio.addEventListener("loadedmetadata", done); });
    var button = document.querySelector('.band[data-chunk="3"] .play');
    if (!button) problem("band 3 has no play button");
    else {
      var playing = new Promise(function (done) { audio.addEventListener("playing", function () { done(true); }); });
      button.click();
      found.wanted = +button.dataset.start;
      found.currentTime = audio.currentTime;
      if (Math.abs(audio.currentTime - found.wanted) > 0.05) problem("band 3 plays from " + audio.currentTime);
      found.played = await Promise.race([playing, new Promise(function (done) { setTimeout(done, 3000, false); })]);
      if (found.played && !document.querySelector('.band[data-chunk="3"]').classList.contains("speaking"))
        problem("band 3 is not highlighted while it plays");
      if (document.querySelectorAll(".band.speaking").length > 1) problem("more than one band is highlighted");
      audio.pause();
    }
  }
  var out = document.createElement("pre");
  out.id = "check-result";
  out.textContent = JSON.stringify(found);
  document.body.appendChild(out);
  var first = document.querySelector(".band .text .badge:not(.t2)") || document.querySelector(".badge");
  if (first) first.focus();
})();
</script>
"""
checked = os.path.join(work, "report-check.html")
with open(checked, "w", encoding="utf-8") as copy:
    copy.write(html.replace("</body>", CHECK + "</body>"))
dom = chromium("--virtual-time-budget=10000", "--dump-dom", target=checked).stdout.decode(errors="replace")
result = re.search(r'<pre id="check-result">(.*?)</pre>', dom, re.S)
if result is None:
    fail("the checking script gave no result")
else:
    found = json.loads(result.group(1).replace("&quot;", '"').replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&"))
    print("in the browser: %d badges and warnings, %d show their details on focus, %d summary links%s" % (
        found["badges"], found["focused"], found["links"],
        ", band 3 plays from %.3f s (its chunk starts at %.3f s)%s" % (
            found["currentTime"], found["wanted"], ", highlighted while playing" if found.get("played") else "")
        if "wanted" in found else ""))
    if found["badges"] < tags:
        fail("%d badges in the browser for %d tags" % (found["badges"], tags))
    if "--speak" in options and "wanted" not in found:
        fail("no audio on the page")
    for text in found["problems"]:
        fail(text)
focus = os.path.join(work, "report-focus.png")
chromium("--virtual-time-budget=3000", "--screenshot=" + focus, target=checked)
sys.exit(1 if failures else 0)
