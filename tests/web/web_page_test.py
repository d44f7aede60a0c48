#!/usr/bin/env python3
"""The viewer page in headless Chromium, against voqtool on the same files.

For every file of the picture set the page is loaded with ?file=, the replay's end awaited and
the picture read from the page; it must equal `voqtool render` of the file pixel for pixel. A
file with music must send sound to the page's output, and files that cannot be replayed must
show their one-line error.

usage: web_page_test.py --site DIR --voqtool PATH --work DIR FILE...
Exit status 0 when every check passes, 1 otherwise, 77 when emscripten or Chromium is missing
(ctest counts it as skipped).
"""
import argparse
import base64
import functools
import http.server
import json
import os
import select
import shutil
import struct
import subprocess
import sys
import threading
import time
import zlib

SKIP = 77
# How many times the time a step takes on a quiet machine it may take before it fails.
PATIENCE = int(os.environ.get("WEB_TEST_PATIENCE", "4"))

# (width, height, RGB bytes) of a PNG file: the project's pixel reader in scripts/.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from png_pixels import rgb_of as read_png_rgb  # noqa: E402


def write_png_rgb(path, width, height, rgb):
    """Writes RGB bytes as a PNG file (for a look at a picture that differs)."""
    raw = b"".join(b"\0" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class Browser:
    """Headless Chromium driven over the DevTools protocol on a pipe (fds 3 and 4)."""

    def __init__(self, chromium, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--autoplay-policy=no-user-gesture-required", "--remote-debugging-pipe",
                 "--user-data-dir=" + profile, "--window-size=1024,800"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")

        # Chromium reads the protocol from fd 3 and writes it to fd 4: the shell puts the pipes
        # there.
        command = 'exec "$0" "$@" 3<&%d 4>&%d' % (to_browser_r, from_browser_w)
        # Whatever the browser keeps for itself stays in the profile's folder.
        env = dict(os.environ, HOME=profile, XDG_CONFIG_HOME=os.path.join(profile, "config"),
                   XDG_CACHE_HOME=os.path.join(profile, "cache"), XDG_DATA_HOME=os.path.join(profile, "data"))
        self.proc = subprocess.Popen(["bash", "-c", command, chromium] + flags + ["about:blank"],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, pass_fds=(to_browser_r, from_browser_w), env=env)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buf = b""
        self.next_id = 0
        targets = self.call("Target.getTargets")["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.call("Target.attachToTarget", targetId=page["targetId"], flatten=True)["sessionId"]
        self.call("Page.enable", session=True)

    def call(self, method, session=False, **params):
        self.next_id += 1
        msg = {"id": self.next_id, "method": method, "params": params}
        if session:
            msg["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(msg).encode() + b"\0")
        while True:
            while b"\0" not in self.buf:
                # A browser that stops answering fails the test instead of hanging it.
                if not select.select([self.from_browser], [], [], 300)[0]:
                    raise RuntimeError(method + ": Chromium did not answer within 300 seconds")
                chunk = os.read(self.from_browser, 1 << 20)
                if not chunk:
                    raise RuntimeError("Chromium closed its pipe")
                self.buf += chunk
            raw, self.buf = self.buf.split(b"\0", 1)
            reply = json.loads(raw)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(method + ": " + reply["error"]["message"])
                return reply["result"]

    def evaluate(self, expression):
        r = self.call("Runtime.evaluate", session=True, expression=expression, awaitPromise=True,
                      returnByValue=True)
        if "exceptionDetails" in r:
            raise RuntimeError(expression + ": " + json.dumps(r["exceptionDetails"])[:400])
        return r["result"].get("value")

    def open(self, url):
        self.call("Page.navigate", session=True, url=url)
        # The page's script sets window.voqViewer once it runs.
        self.wait_for("window.voqViewer !== undefined", 20)

    # Keys the tests type: name -> (key, code, text, Windows key code).
    KEYS = {"Enter": ("Enter", "Enter", "\r", 13), "ArrowLeft": ("ArrowLeft", "ArrowLeft", "", 37)}

    def burst(self, keys):
        """Puts key presses (as type takes them) on the page all at once, faster than the
        machine takes them: more than its keyboard buffer holds (16) wait in the page."""
        presses = []
        for k in keys:
            key, code = (self.KEYS[k][0], self.KEYS[k][1]) if k in self.KEYS else (k, "Key" + k.upper())
            presses.append({"key": key, "code": code})
        self.evaluate("for (const p of %s) window.dispatchEvent(new KeyboardEvent('keydown', p))"
                      % json.dumps(presses))

    def type(self, keys):
        """Types keys (single characters or names of KEYS) as the keyboard sends them."""
        for k in keys:
            if k in self.KEYS:
                key, code, text, vk = self.KEYS[k]
            else:
                key, code, text, vk = k, ("Key" + k.upper()) if k.isalpha() else "", k, ord(k.upper())
            down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code,
                    "windowsVirtualKeyCode": vk}
            if text:
                down["text"] = text
            self.call("Input.dispatchKeyEvent", session=True, **down)
            self.call("Input.dispatchKeyEvent", session=True, type="keyUp", key=key, code=code,
                      windowsVirtualKeyCode=vk)

    def key(self, key, code, vk, modifiers=0, text=""):
        """Presses and lets go of one key as the keyboard sends it (modifiers: 1 Alt, 2 Ctrl,
        4 Meta, 8 Shift)."""
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code,
                "windowsVirtualKeyCode": vk, "modifiers": modifiers}
        if text:
            down["text"] = text
        self.call("Input.dispatchKeyEvent", session=True, **down)
        self.call("Input.dispatchKeyEvent", session=True, type="keyUp", key=key, code=code,
                  windowsVirtualKeyCode=vk, modifiers=modifiers)

    def click_at(self, x, y, button="left"):
        """A real click of the mouse at page coordinates."""
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", session=True, type=kind, x=x, y=y, button=button,
                      clickCount=0 if kind == "mouseMoved" else 1)

    def centre_of(self, selector):
        return self.evaluate("(() => { const r = document.querySelector(%s).getBoundingClientRect();"
                             " return [r.left + r.width / 2, r.top + r.height / 2]; })()" % json.dumps(selector))

    def click(self, selector):
        """A real click on the middle of an element."""
        x, y = self.centre_of(selector)
        self.click_at(x, y)

    def sound_on(self, seconds=20, sure=False):
        """Answers the page's wait for sound with a click on its button: the replay goes on
        with sound. It waits for the question until the replay ends (a song may begin after
        it), or, when sure, until the question comes."""
        done = "" if sure else " || window.voqViewer.ended || window.voqViewer.error"
        if self.wait_for("window.voqViewer.state === 'waiting for sound'" + done, seconds) and \
                self.evaluate("window.voqViewer.state === 'waiting for sound'"):
            self.click("#gate-sound")

    def screenshot(self, path, width, height=800):
        """Looks at the page as a screen of that width shows it (a PNG file)."""
        self.call("Emulation.setDeviceMetricsOverride", session=True, width=width, height=height,
                  deviceScaleFactor=1, mobile=width < 600)
        time.sleep(0.3)
        data = self.call("Page.captureScreenshot", session=True, format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def wait_for(self, condition, seconds):
        """Whether the condition came true within PATIENCE times the seconds (a loaded machine
        only makes the page slower)."""
        seconds *= PATIENCE
        return self.evaluate(
            "new Promise((ok) => { const end = performance.now() + %d; (function poll() {"
            " let v = false; try { v = (%s); } catch (e) {}"
            " if (v || performance.now() > end) ok(!!v); else setTimeout(poll, 20); })(); })"
            % (seconds * 1000, condition))

    def close(self):
        try:
            self.call("Browser.close")
        except Exception:
            pass
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    """Serves the work folder; notes every request's path and status, and serves files whose
    names start with "slow-" a little at a time, noting how many of their bytes went out."""
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript", ".svg": "image/svg+xml"}
    requests = []   # (path, status)
    sent = {}       # path of a slow file -> bytes written

    def log_message(self, *args):
        pass

    def log_request(self, code="-", size="-"):
        QuietHandler.requests.append((self.path, int(code) if str(code).isdigit() else code))

    def copyfile(self, source, outputfile):
        if not os.path.basename(self.path).startswith("slow-"):
            return super().copyfile(source, outputfile)
        QuietHandler.sent[self.path] = 0
        try:
            while True:
                block = source.read(16384)
                if not block:
                    break
                outputfile.write(block)
                outputfile.flush()
                QuietHandler.sent[self.path] += len(block)
                time.sleep(0.01)
        except (BrokenPipeError, ConnectionResetError):
            pass


class Checks:
    """The checks of one run, called as check(ok, what): a failure is said at once, and
    summary() says how many passed and failed and gives the exit status."""

    def __init__(self):
        self.passed = 0
        self.failures = 0

    def __call__(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failures += 1
            print("FAIL:", what)

    def summary(self):
        print("%d passed, %d failed" % (self.passed, self.failures))
        return 1 if self.failures else 0


def end_session(browser, server, profile):
    """Closes the browser and the server of a run and removes the browser's profile."""
    browser.close()
    server.shutdown()
    shutil.rmtree(profile, ignore_errors=True)


def serve(root):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=root))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def music_file():
    """A song of one held note as the converter writes one: 'I#N>1,a,b,' and a register stream
    (clock divisor, then register/value records, register 255 a delay in ticks)."""
    records = [(0x01, 0x20), (0x20, 0x01), (0x23, 0x01), (0x40, 0x10), (0x43, 0x00), (0x60, 0xF0),
               (0x63, 0xF0), (0x80, 0x77), (0x83, 0x77), (0xA0, 0x98), (0xB0, 0x31), (255, 400),
               (0xB0, 0x11)]
    stream = struct.pack("<H", 1193) + b"".join(struct.pack("<BH", r, v) for r, v in records)
    n = len(stream)
    return b"I#N>1,%d,%d," % (n // 1000, n % 1000) + stream


# Files of the picture set that wait for input: the keys typed on the page once it waits (in a
# burst or as the keyboard sends them), and the same keys for voqtool render --keys (a cursor
# key as 0 and its scan code). render has its keys waiting from the start, so the replay
# driver's key test after the group's 'I' takes the first of them: a spare '.' goes first.
INPUT = {
    "input.voq": (["a", "b", "Enter", "x"], False, ".ab\\rx"),
    "zones.voq": (["ArrowLeft"] * 60 + ["Enter"], True, "." + "\\x00K" * 60 + "\\r"),
}


def drop_url(browser, url, name):
    """Drops the file at url (relative to the page) on the page, as a visitor drops a file."""
    browser.evaluate("fetch(%s).then((r) => r.blob()).then((b) => { const dt = new DataTransfer();"
                     " dt.items.add(new File([b], %s)); document.getElementById('drop').dispatchEvent("
                     "new DragEvent('drop', {dataTransfer: dt, bubbles: true, cancelable: true})); })"
                     % (json.dumps(url), json.dumps(name)))


# The line drawing of the fuzz corpus: a small picture the page tests open.
LINES_VOQ = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fuzz", "corpus", "lines.voq")


def page_arguments(with_voqtool=True):
    """The options of every page test: the built site, a work folder, Chromium, and voqtool."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--site", required=True)
    if with_voqtool:
        ap.add_argument("--voqtool", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--chromium", default=shutil.which("chromium") or "")
    return ap


def can_run(args, module, what):
    """Whether Chromium and the page's module are there; says why the test is skipped if not."""
    if args.chromium and os.path.exists(os.path.join(args.site, module)):
        return True
    print("skipped: Chromium or %s's build is missing" % what)
    return False


def fresh_work(site, work):
    """Empties the work folder and makes in it files/ (returned) and site/, a link to the site."""
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    os.symlink(os.path.abspath(site), os.path.join(work, "site"))
    return files


def main():
    ap = page_arguments()
    ap.add_argument("files", nargs="*")
    args = ap.parse_args()
    if not can_run(args, "voqweb.wasm", "the page"):
        return SKIP

    work = args.work
    fresh_work(args.site, work)
    pictures = []
    for f in args.files:
        dst = os.path.join(work, "files", os.path.basename(f))
        shutil.copyfile(f, dst)
        pictures.append(os.path.basename(f))
    # A scatter seeded from the time of day after a 1.2-second tone: the page must keep the same
    # machine time as voqtool to draw the same dots.
    with open(os.path.join(work, "files", "scatter_after_tone.voq"), "wb") as f:
        f.write(b"I#n>0,440,1200,1:X>0,0,0,639,349,3000:")
    pictures.append("scatter_after_tone.voq")
    with open(os.path.join(work, "files", "song.voq"), "wb") as f:
        f.write(music_file())
    with open(os.path.join(work, "files", "too_long.voq"), "wb") as f:
        f.write(b"I#C>1,4:L>0,0,639,349:" + b" " * 40000)
    open(os.path.join(work, "files", "empty.voq"), "wb").close()
    with open(os.path.join(work, "files", "text_1200.voq"), "wb") as f:
        f.write(b"line speed " * 109 + b"x")
    with open(os.path.join(work, "files", "text_2400.voq"), "wb") as f:
        f.write(b"line speed " * 218 + b"xx")
    with open(os.path.join(work, "files", "tone.voq"), "wb") as f:
        f.write(b"I#n>0,440,1000,1:")
    # The site's example files (made by the project's own tools as the site was built).
    examples = os.path.join(args.site, "examples")
    for name in sorted(os.listdir(examples)) if os.path.isdir(examples) else []:
        if name.endswith(".voq"):
            shutil.copyfile(os.path.join(examples, name), os.path.join(work, "files", name))
            pictures.append(name)

    server = serve(work)
    base = "http://127.0.0.1:%d/site/index.html" % server.server_address[1]
    profile = os.path.join(work, "profile")
    browser = Browser(args.chromium, profile)
    check = Checks()

    try:
        # Same pictures as voqtool render. Files that ask for input get keys typed on the page
        # and the same keys with --keys.
        for name in pictures:
            page_keys, in_a_burst, render_keys = INPUT.get(name, ([], False, ""))
            browser.open(base + "?file=../files/" + name)
            if page_keys:
                # A file that reads a line says so (one that picks a zone polls its keys).
                waits = "window.voqViewer.state === 'waiting for input'" if not in_a_burst else "window.voqViewer.running"
                check(browser.wait_for(waits, 20), "%s: the page does not show the wait for input (%s)"
                      % (name, browser.evaluate("window.voqViewer.state")))
                (browser.burst if in_a_burst else browser.type)(page_keys)
            # Files with sound wait for the visitor's gesture: a click lets the replay go on.
            browser.sound_on(30)
            ended = browser.wait_for("window.voqViewer.ended || window.voqViewer.error", 30)
            error = browser.evaluate("window.voqViewer.error")
            if not ended or error:
                check(False, "%s: the replay did not end (%s)" % (name, error or "timeout"))
                continue
            shot = browser.evaluate("window.voqViewer.picturePixels()")
            png = os.path.join(work, name + ".png")
            r = subprocess.run([args.voqtool, "render", os.path.join(work, "files", name), "-o", png,
                                "--keys", render_keys], capture_output=True, text=True)
            if r.returncode != 0:
                check(False, "%s: voqtool render failed: %s" % (name, r.stderr.strip()))
                continue
            w, h, rgb = read_png_rgb(png)
            rgba = base64.b64decode(shot["rgba"])
            page_rgb = bytes(b for i, b in enumerate(rgba) if i % 4 != 3)
            same = (shot["width"], shot["height"]) == (w, h) and page_rgb == rgb
            if not same and (shot["width"], shot["height"]) == (w, h):
                diff = sum(1 for i in range(0, len(rgb), 3) if rgb[i:i + 3] != page_rgb[i:i + 3])
                write_png_rgb(os.path.join(work, name + ".page.png"), w, h, page_rgb)
                check(False, "%s: %d pixels differ from voqtool render (see %s.page.png and %s.png in %s)"
                      % (name, diff, name, name, work))
            else:
                check(same, "%s: page %dx%d, render %dx%d" % (name, shot["width"], shot["height"], w, h))

        # A song sends sound to the page's output. Its replay may end before the note's first
        # sound is made (the note starts quiet): the question comes then, and is waited for.
        browser.open(base + "?file=../files/song.voq")
        browser.sound_on(sure=True)
        check(browser.wait_for("window.voqViewer.ended", 20), "song.voq: the replay did not end")
        heard = browser.wait_for("window.voqViewer.audioPeak > 2000", 10)
        check(heard, "song.voq: no sound (peak %s after %s samples)" % (
            browser.evaluate("window.voqViewer.audioPeak"), browser.evaluate("window.voqViewer.audioSamples")))

        # The page keeps the machine's time: a line speed and a tone's length take as long as
        # they say (at least; a busy machine may take longer).
        replay_ms = "window.voqViewer.endedMs - window.voqViewer.startedMs"
        browser.open(base + "?speed=9600&file=../files/text_1200.voq")
        check(browser.wait_for("window.voqViewer.ended", 20), "text_1200.voq at 9600 bps: the replay did not end")
        took = browser.evaluate(replay_ms)
        check(took >= 1250, "text_1200.voq at 9600 bps took %d ms, the line needs 1250" % took)
        # The sound reaches Web Audio once the page has been touched (as browsers require): the
        # replay waits for it where the first sound comes; a key starts it.
        browser.open(base + "?file=../files/tone.voq")
        check(browser.wait_for("window.voqViewer.state === 'waiting for sound'", 20),
              "tone.voq: no wait for sound (%s)" % browser.evaluate("window.voqViewer.state"))
        check(browser.evaluate("window.voqViewer.audioState()") == "none", "tone.voq: sound started untouched")
        browser.type(["x"])
        started = browser.wait_for("window.voqViewer.audioState() === 'running worklet'", 10)
        check(started, "tone.voq: sound after a key: %s" % browser.evaluate("window.voqViewer.audioState()"))
        check(browser.wait_for("window.voqViewer.ended", 20), "tone.voq: the replay did not end")
        took = browser.evaluate("window.voqViewer.endedMs - window.voqViewer.startedMs")
        check(took >= 1000, "tone.voq: a 1000 ms tone took %d ms" % took)
        check(browser.evaluate("window.voqViewer.audioPeak") > 2000, "tone.voq: the speaker was not heard")
        check(browser.evaluate("window.voqViewer.audioPlayed > 0 && window.voqViewer.audioLost === 0"),
              "tone.voq: after the key %s samples played, %s with sound lost" % (
                  browser.evaluate("window.voqViewer.audioPlayed"), browser.evaluate("window.voqViewer.audioLost")))
        # The key that started the sound was the page's, not the file's.
        check(browser.evaluate("window.voqViewer.inputs.every((e) => e[0] !== 1)"),
              "tone.voq: the key that started the sound reached the machine")

        # The sound the page makes is the sound voqtool wav writes, sample for sample (from the
        # start, whatever the wait for the gesture took): the speaker and the FM chip.
        for name in ["tone.voq", "tune.voq"]:
            wav = os.path.join(work, name + ".wav")
            subprocess.run([args.voqtool, "wav", os.path.join(work, "files", name), "-o", wav],
                           check=True, capture_output=True)
            with open(wav, "rb") as f:
                pcm = f.read()[44:]
            browser.open(base)
            browser.evaluate("window.voqViewer.recordSound = true")
            drop_url(browser, "../files/" + name, name)
            browser.sound_on(sure=True)
            made = browser.wait_for("window.voqViewer.audioSamples >= %d" % (len(pcm) // 2), 30)
            page_pcm = base64.b64decode(browser.evaluate("window.voqViewer.recordedSound()"))[:len(pcm)]
            same = made and page_pcm == pcm
            if not same:
                first = next((i for i in range(0, min(len(pcm), len(page_pcm)), 2) if pcm[i:i + 2] != page_pcm[i:i + 2]), -1)
                check(False, "%s: the page's sound differs from voqtool wav (%d of %d samples, first difference at %d)"
                      % (name, len(page_pcm) // 2, len(pcm) // 2, first // 2))
            else:
                check(True, name)
        # Switching the line to instant during a replay finishes what is left at once (the
        # line would take 10 seconds).
        browser.open(base + "?speed=2400&file=../files/text_2400.voq")
        browser.wait_for("window.voqViewer.running", 20)
        time.sleep(0.3)
        browser.evaluate("(() => { const s = document.getElementById('speed'); s.value = '0';"
                         " s.dispatchEvent(new Event('change')); })()")
        check(browser.wait_for("window.voqViewer.ended", 20), "text_2400.voq: the replay did not end")
        took = browser.evaluate(replay_ms)
        check(300 <= took < 5000, "text_2400.voq switched to instant after 300 ms took %d ms" % took)

        # The other ways to open a file: the file picker and dropping one on the page; the PNG
        # download holds the picture as voqtool render writes it.
        lines = os.path.join(work, "files", "lines.voq")
        shutil.copyfile(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fuzz", "corpus",
                                     "lines.voq"), lines)
        browser.open(base)
        doc = browser.call("DOM.getDocument", session=True)["root"]["nodeId"]
        picker = browser.call("DOM.querySelector", session=True, nodeId=doc, selector="#open")["nodeId"]
        browser.call("DOM.setFileInputFiles", session=True, nodeId=picker, files=[lines])
        check(browser.wait_for("window.voqViewer.ended && window.voqViewer.name === 'lines.voq'", 20),
              "file picker: lines.voq did not replay")
        downloads = os.path.join(work, "downloads")
        os.makedirs(downloads)
        browser.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads)
        browser.evaluate("document.getElementById('png').click()")
        saved = os.path.join(downloads, "lines.png")
        for _ in range(100 * PATIENCE):
            if os.path.exists(saved):
                break
            time.sleep(0.1)
        render_png = os.path.join(work, "lines.render.png")
        subprocess.run([args.voqtool, "render", lines, "-o", render_png], check=True)
        check(os.path.exists(saved) and read_png_rgb(saved) == read_png_rgb(render_png),
              "PNG download: lines.png missing or not the picture voqtool render writes")
        browser.evaluate("(() => { const dt = new DataTransfer();"
                         " dt.items.add(new File(['I#C>1,4:L>0,0,639,349:'], 'dropped.voq'));"
                         " document.getElementById('drop').dispatchEvent(new DragEvent('drop', {dataTransfer: dt,"
                         " bubbles: true, cancelable: true})); })()")
        check(browser.wait_for("window.voqViewer.ended && window.voqViewer.name === 'dropped.voq'", 20),
              "drop: dropped.voq did not replay")
        check(browser.evaluate("(() => { const p = window.voqViewer.picturePixels(); const b = atob(p.rgba);"
                               " const i = 4 * (175 * p.width + 320); return [b.charCodeAt(i), b.charCodeAt(i + 1),"
                               " b.charCodeAt(i + 2)]; })()") == [170, 0, 0],
              "drop: the dropped file's red line is not in the picture")

        # Files that cannot be replayed as they are: a message that names the file and says
        # what to do, and the state the page is left in (an over-long file still shows what
        # fits, as the editor's Load keeps it).
        for name, message, state, running in [
                ("missing.voq", "Error opening file missing.voq (HTTP 404): check the file's name and address.",
                 "error", False),
                ("empty.voq", "empty.voq: READ Error 0 bytes loaded! The file is empty: open another VOQ file.",
                 "error", False),
                ("too_long.voq", "too_long.voq: READ Error file exceeds buffer! Only its first 32,929 bytes are"
                 " replayed, as the editor loads them.", "finished", True)]:
            browser.open(base + "?file=../files/" + name)
            browser.wait_for("window.voqViewer.error && ['error', 'finished'].includes(window.voqViewer.state)", 20)
            line = browser.evaluate("document.getElementById('error').hidden ? '' : "
                                    "document.getElementById('error').textContent")
            check(line == message, "%s: error line %r, expected %r" % (name, line, message))
            got = browser.evaluate("[window.voqViewer.state, window.voqViewer.running]")
            check(got == [state, running], "%s: state and running %s, expected %s" % (name, got, [state, running]))
    finally:
        end_session(browser, server, profile)

    return check.summary()


if __name__ == "__main__":
    sys.exit(main())
