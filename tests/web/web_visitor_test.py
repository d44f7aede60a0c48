#!/usr/bin/env python3
"""The viewer page as a visitor meets it, in headless Chromium: what it says it is doing (its
states, each reached by a file of its own), its controls and keys, the wait for sound, names
with odd characters, the messages for files it cannot show as they are, touch, a background
tab, and how it looks at 390 and 1920 pixels wide (screenshots kept in the work folder).

usage: web_visitor_test.py --site DIR --work DIR
Exit status 0 when every check passes, 1 otherwise, 77 when Chromium or the page is missing.
"""
import json
import os
import random
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_page_test as page  # noqa: E402

# The page's shorthand.
V = "window.voqViewer"


def main():
    args = page.page_arguments(with_voqtool=False).parse_args()
    if not page.can_run(args, "voqweb.wasm", "the page"):
        return page.SKIP

    work = args.work
    files = page.fresh_work(args.site, work)
    with open(page.LINES_VOQ, "rb") as f:
        lines = f.read()

    def write(name, data):
        with open(os.path.join(files, name), "wb") as f:
            f.write(data)

    write("lines.voq", lines)
    # Names that a page address has to carry with escapes.
    for name in ["100%.voq", "a#b.voq", "c?d.voq", "two words.voq"]:
        write(name, lines)
    write("slow-line.voq", b"line speed " * 218 + b"xx")         # 10 s at 2400 bps
    write("input.voq", b"I#C>1,4:L>0,0,639,349:<>1,1,1:C>1,2:L>0,349,639,0:")  # reads a line
    write("tone.voq", b"I#n>0,440,1000,1:")
    write("long_tone.voq", b"I#n>0,440,8000,1:")
    write("empty.voq", b"")
    random.seed(3)
    write("garbage.bin", bytes(random.choice([b for b in range(256) if b != 0x49]) for _ in range(3000)))
    write("page.html", b"<!doctype html><html><head><title>Not found</title></head><body>Not here</body></html>\n")
    # 5 MB, served slowly: the page must not wait for the whole of it.
    write("slow-big.voq", b"I#C>1,4:L>0,0,639,349:" + b" " * (5 << 20))

    server = page.serve(work)
    port = server.server_address[1]
    base = "http://127.0.0.1:%d/site/index.html" % port
    profile = os.path.join(work, "profile")
    browser = page.Browser(args.chromium, profile)
    ev = browser.evaluate
    check = page.Checks()

    class section:
        """A group of checks: an exception in it fails it, and the next group runs."""
        def __init__(self, name):
            self.name = name

        def __enter__(self):
            return self

        def __exit__(self, kind, value, tb):
            if kind is not None and issubclass(kind, Exception):
                check(False, "%s: %s" % (self.name, str(value)[:300]))
                return True
            return False

    def state():
        return ev(V + ".state")

    def wait_state(s, seconds=20):
        return browser.wait_for("%s.state === %s" % (V, json.dumps(s)), seconds)

    def ctrl(letter):
        browser.key(letter, "Key" + letter.upper(), ord(letter.upper()), modifiers=2)

    try:
        # Idle: nothing loaded. Download PNG is off (it would save an empty image).
        with section('Idle'):
            browser.open(base)
            check(state() == "idle", "idle: state %r" % state())
            check(ev("document.getElementById('png').disabled"), "idle: Download PNG is enabled with nothing loaded")
            check("Open a VOQ file" in ev("document.getElementById('status').textContent"),
                  "idle: the status line does not say what to do")
            # The file picker's own "No file chosen" is not shown: the page names what is open.
            check(ev("document.getElementById('open').getBoundingClientRect().width") <= 1,
                  "idle: the browser's file picker box (\"No file chosen\") is shown")
            # The examples the site was built with are offered, and one opens.
            n_examples = ev("document.getElementById('examples').options.length - 1")
            check(n_examples >= 2, "examples: %s offered" % n_examples)
            ev("(() => { const s = document.getElementById('examples'); s.value = s.options[1].value;"
               " s.dispatchEvent(new Event('change')); })()")
            browser.sound_on()
            check(browser.wait_for(V + ".ended && " + V + ".name.endsWith('.voq')", 20), "examples: the first did not replay")

        # Finished, with the name shown and the picture's PNG on offer
        with section("Finished, with the name shown and the picture's PNG on offer"):
            browser.open(base + "?file=../files/lines.voq")
            check(wait_state("finished"), "lines.voq: state %r, expected finished" % state())
            check("lines.voq" in ev("document.getElementById('status').textContent"), "lines.voq: the name is not shown")
            check(not ev("document.getElementById('png').disabled"), "lines.voq: Download PNG is off with a picture")
            check(ev(V + ".progress === " + V + ".length && document.getElementById('progress').value === 1"),
                  "lines.voq: progress %s of %s at the end" % (ev(V + ".progress"), ev(V + ".length")))

        # Names: the parameter is taken as the browser decoded it
        with section('Names'):
            for name, query in [("100%.voq", "100%25.voq"), ("a#b.voq", "a%23b.voq"), ("c?d.voq", "c%3Fd.voq"),
                                ("two words.voq", "two%20words.voq")]:
                browser.open(base + "?file=../files/" + query)
                ok = browser.wait_for(V + ".ended || " + V + ".error", 20)
                got = ev("[%s.state, %s.name, %s.error]" % (V, V, V))
                check(ok and got == ["finished", name, ""], "?file=%s: %s" % (query, got))

        # Loading, replaying and the progress bar; the page's pointer during a replay
        with section("Loading, replaying and the progress bar; the page's pointer during a replay"):
            browser.open(base + "?speed=2400&file=../files/slow-line.voq")
            check(browser.wait_for(V + ".state === 'loading' || " + V + ".state === 'replaying'", 10),
                  "slow-line.voq: state %r while it loads" % state())
            check(wait_state("replaying"), "slow-line.voq: state %r, expected replaying" % state())
            time.sleep(1.5)
            progress = ev("[%s.progress, %s.length, document.getElementById('progress').value]" % (V, V))
            check(0 < progress[0] < progress[1] and 0 < progress[2] < 1, "slow-line.voq: progress %s during the replay" % progress)
            # The machine hides its cursor while it replays: the page's pointer shows instead.
            check(ev("getComputedStyle(document.getElementById('screen')).cursor") != "none",
                  "slow-line.voq: no pointer over the picture while the machine's cursor is hidden")

        # Paused by Ctrl-S and by the button; resumed by Ctrl-Q and by the button
        with section('Paused by Ctrl-S and by the button; resumed by Ctrl-Q and by the button'):
            ctrl("s")
            check(wait_state("paused", 5), "Ctrl-S: state %r, expected paused" % state())
            before = ev(V + ".progress")
            time.sleep(0.6)
            check(ev(V + ".progress") == before, "Ctrl-S: the replay went on while paused")
            ctrl("q")
            check(wait_state("replaying", 5), "Ctrl-Q: state %r, expected replaying" % state())
            browser.click("#pause")
            check(wait_state("paused", 5), "Pause button: state %r" % state())
            check(ev("document.getElementById('pause').textContent") == "Resume", "Pause button: it does not offer Resume")
            browser.click("#pause")
            check(wait_state("replaying", 5), "Resume button: state %r" % state())
            # A used control gives the keys back to the picture.
            check(ev("document.activeElement === document.getElementById('screen')"),
                  "Resume button: the keys stay with the button (%s)" % ev("document.activeElement.id"))

        # Stopped by Ctrl-C: the page says so, the picture stays, the page goes on
        with section('Stopped by Ctrl-C'):
            ctrl("c")
            check(wait_state("stopped", 5), "Ctrl-C: state %r, expected stopped" % state())
            check(ev(V + ".ended"), "Ctrl-C: voqViewer.ended stays false")
            check("stopped" in ev("document.getElementById('status').textContent"), "Ctrl-C: the page does not say so")
            check(ev("(() => { const p = %s.picturePixels(); const b = atob(p.rgba);"
                     " for (let i = 0; i < b.length; i += 4) if (b.charCodeAt(i) || b.charCodeAt(i + 1) || b.charCodeAt(i + 2))"
                     " return true; return false; })()" % V), "Ctrl-C: the picture is gone")
            browser.click("#replay")
            check(wait_state("replaying"), "Replay after Ctrl-C: state %r" % state())
            browser.click("#stop")
            check(wait_state("stopped", 5), "Stop button: state %r" % state())
            page.drop_url(browser, "../files/lines.voq", "lines.voq")
            check(browser.wait_for(V + ".state === 'finished' && " + V + ".name === 'lines.voq'", 20),
                  "after a stop, a dropped file does not replay (%s)" % state())
            # The page's pointer hides where the machine shows its own cursor.
            check(ev("getComputedStyle(document.getElementById('screen')).cursor") == "none",
                  "lines.voq: the page's pointer shows over the machine's cursor")

        # Picking the same file again replays it
        with section('Picking the same file again replays it'):
            doc = browser.call("DOM.getDocument", session=True)["root"]["nodeId"]
            picker = browser.call("DOM.querySelector", session=True, nodeId=doc, selector="#open")["nodeId"]
            runs = []
            for _ in range(2):
                ev(V + ".startedMs = 0")
                browser.call("DOM.setFileInputFiles", session=True, nodeId=picker, files=[os.path.join(files, "lines.voq")])
                runs.append(browser.wait_for(V + ".startedMs > 0 && " + V + ".ended", 20))
            check(runs == [True, True], "the same file picked twice: replays %s" % runs)

        # Waiting for input; Tab is the file's then, and the browser's otherwise
        with section("Waiting for input; Tab is the file's then, and the browser's otherwise"):
            keydown = ("((p) => { const e = new KeyboardEvent('keydown', Object.assign({bubbles: true, cancelable: true}, p));"
                       " document.getElementById('screen').dispatchEvent(e); return e.defaultPrevented; })(%s)")
            browser_keys = [{"key": "F5", "code": "F5"}, {"key": "r", "code": "KeyR", "ctrlKey": True},
                            {"key": "F12", "code": "F12"}, {"key": "=", "code": "Equal", "ctrlKey": True},
                            {"key": "-", "code": "Minus", "ctrlKey": True}, {"key": "0", "code": "Digit0", "ctrlKey": True},
                            {"key": "I", "code": "KeyI", "ctrlKey": True, "shiftKey": True},
                            {"key": "t", "code": "KeyT", "ctrlKey": True}, {"key": "l", "code": "KeyL", "ctrlKey": True},
                            {"key": "d", "code": "KeyD", "altKey": True}, {"key": "F11", "code": "F11"},
                            {"key": "Tab", "code": "Tab"}]
            browser.open(base + "?file=../files/lines.voq")
            wait_state("finished")
            ev(V + ".inputs = []")
            taken = [p["code"] + ("+ctrl" if p.get("ctrlKey") else "") for p in browser_keys if ev(keydown % json.dumps(p))]
            check(taken == [] and ev(V + ".inputs.length") == 0, "browser keys taken by the page: %s" % taken)
            browser.open(base + "?file=../files/input.voq")
            check(wait_state("waiting for input"), "input.voq: state %r, expected waiting for input" % state())
            check(ev(keydown % json.dumps({"key": "Tab", "code": "Tab"})), "input.voq: Tab not taken while the file reads keys")
            check(not ev(keydown % json.dumps(browser_keys[0])), "input.voq: F5 taken while the file reads keys")
            browser.type(["x", "Enter"])
            check(wait_state("finished"), "input.voq: state %r after the keys" % state())

        # Waiting for sound: the replay stands still, nothing of the sound is lost
        with section('Waiting for sound'):
            browser.open(base + "?file=../files/tone.voq")
            check(wait_state("waiting for sound"), "tone.voq: state %r, expected waiting for sound" % state())
            check(ev("!document.getElementById('gate').hidden && document.getElementById('gate').textContent"
                     ".includes('Click or press a key to play with sound')"), "tone.voq: no overlay")
            time.sleep(2)
            check(ev("!%s.ended && %s.audioPlayed === 0" % (V, V)), "tone.voq: the replay went on without sound")
            browser.click_at(*browser.centre_of("#gate"))
            check(browser.wait_for(V + ".ended", 20), "tone.voq: the replay did not end after the click")
            sound = ev("[%s.audioSamples, %s.audioPlayed, %s.audioLost]" % (V, V, V))
            check(sound[0] > 49716 and sound[1] == sound[0] and sound[2] == 0,
                  "tone.voq: samples made, played, lost with sound: %s" % sound)
            # Without sound, as the visitor chooses.
            browser.open(base + "?file=../files/tone.voq")
            wait_state("waiting for sound")
            browser.click("#gate-quiet")
            check(browser.wait_for(V + ".ended", 20) and ev(V + ".audioPlayed") == 0 and state() == "finished",
                  "tone.voq without sound: %s, played %s" % (state(), ev(V + ".audioPlayed")))

        # A background tab: the song goes on
        with section('A background tab'):
            browser.open(base + "?file=../files/long_tone.voq")
            browser.sound_on(sure=True)
            wait_state("replaying")
            other = browser.call("Target.createTarget", url="about:blank")["targetId"]
            try:
                hidden = ev("document.hidden")
                made = ev(V + ".audioSamples")
                time.sleep(3)
                made = ev(V + ".audioSamples") - made
                check(hidden and made >= 2 * 49716, "background tab (hidden %s): %d samples in 3 s" % (hidden, made))
            finally:
                browser.call("Target.closeTarget", targetId=other)

        # Touch: a tap is a left click, a long press a right click
        with section('Touch'):
            browser.open(base + "?file=../files/lines.voq")
            wait_state("finished")
            x, y = browser.centre_of("#screen")
            ev(V + ".inputs = []")
            for hold in (0.05, 0.9):
                browser.call("Input.dispatchTouchEvent", session=True, type="touchStart", touchPoints=[{"x": x, "y": y}])
                time.sleep(hold)
                browser.call("Input.dispatchTouchEvent", session=True, type="touchEnd", touchPoints=[])
                time.sleep(0.2)
            buttons = [e[1:3] for e in ev(V + ".inputs") if e[0] == 3]
            check(buttons == [[0, 1], [0, 0], [1, 1], [1, 0]], "touch: tap then long press gave buttons %s" % buttons)

        # Messages: each names the file and says what to do
        with section('Messages'):
            for query, says in [
                    ("file=../files/garbage.bin", "garbage.bin holds no VOQ command"),
                    ("file=../files/page.html", "page.html holds no VOQ command"),
                    ("file=../files/slow-big.voq", "slow-big.voq: READ Error file exceeds buffer!"),
                    ("speed=abc&file=../files/lines.voq", "speed=abc is not a line speed"),
                    ("speed=1234&file=../files/lines.voq", None)]:
                browser.open(base + "?" + query)
                browser.sound_on()  # a file of garbage rings the bell
                check(browser.wait_for(V + ".ended || " + V + ".state === 'error'", 30), "?%s: state %s" % (query, state()))
                line = ev(V + ".error")
                check((says in line) if says else line == "", "?%s: message %r" % (query, line))
            check(ev("document.getElementById('speed').value") == "1234", "?speed=1234: the speed is not taken")
            sent = page.QuietHandler.sent.get("/files/slow-big.voq", 0)
            check(0 < sent < 1 << 20, "slow-big.voq: %d bytes sent for a file the page reads 32,929 bytes of" % sent)
            # An empty file: the replay does not run for ever.
            browser.open(base + "?file=../files/empty.voq")
            check(browser.wait_for(V + ".state === 'error'", 20) and not ev(V + ".running"),
                  "empty.voq: state %s, running %s" % (state(), ev(V + ".running")))
            # Opened from disk, the page says how to serve it.
            browser.open("file://" + os.path.join(os.path.abspath(args.site), "index.html"))
            line = ev(V + ".error")
            check("python3 -m http.server" in line and "HTTP" in line, "index.html from disk: %r" % line)

        # Looks: a long message wraps on a phone; screenshots at 390 and 1920 pixels
        with section('Looks'):
            browser.open(base + "?file=../files/a-file-with-a-rather-long-name-that-is-not-there.voq")
            wait_state("error")
            for width in (390, 1920):
                browser.screenshot(os.path.join(work, "error-%d.png" % width), width)
                fits = ev("(() => { const e = document.getElementById('error'); return e.scrollWidth <= e.clientWidth"
                          " && e.textContent.endsWith(\"(HTTP 404): check the file's name and address.\"); })()")
                check(fits, "%d px: the error line is cut" % width)
            browser.open(base + "?file=../files/input.voq")
            wait_state("waiting for input")
            for width in (390, 1920):
                browser.screenshot(os.path.join(work, "input-%d.png" % width), width)
            browser.open(base + "?file=../files/tone.voq")
            wait_state("waiting for sound")
            browser.screenshot(os.path.join(work, "sound-390.png"), 390)
            browser.call("Emulation.clearDeviceMetricsOverride", session=True)

        # Every request the pages made was answered (no favicon 404)
        with section('Every request the pages made was answered (no favicon 404)'):
            missing = sorted({p for p, code in page.QuietHandler.requests if code == 404 and "not-there" not in p})
            check(missing == [], "requests answered 404: %s" % missing)
    finally:
        page.end_session(browser, server, profile)

    return check.summary()


if __name__ == "__main__":
    sys.exit(main())
