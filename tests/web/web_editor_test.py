#!/usr/bin/env python3
"""The editor page (edit.html) in headless Chromium: editor session scripts played on the page
with real mouse and key events give exactly the bytes that `voqtool edit` saves from the same
scripts; a dropped file is loaded by its name and saved under a new one; the folder lists the
files; unsaved commands survive a reload and are recovered; the middle button is both buttons.

usage: web_editor_test.py --site DIR --voqtool PATH --work DIR SCRIPT...
Each SCRIPT (in the `voqtool edit` format) must save OUT.VOQ. Exit status 0 when every check
passes, 1 otherwise, 77 when Chromium or the page is missing.
"""
import json
import os
import shlex
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_page_test as page  # noqa: E402

E = "window.voqEditor"
# The mouse's buttons as the DevTools protocol names them, and their bits in `buttons`.
BUTTON_BITS = {"left": 1, "right": 2, "middle": 4}
# Keys of `key NAME` lines: (key, code, Windows key code, text).
KEYS = {"esc": ("Escape", "Escape", 27, ""), "enter": ("Enter", "Enter", 13, "\r"),
        "backspace": ("Backspace", "Backspace", 8, ""), "tab": ("Tab", "Tab", 9, ""),
        "space": (" ", "Space", 32, " "), "up": ("ArrowUp", "ArrowUp", 38, ""),
        "down": ("ArrowDown", "ArrowDown", 40, ""), "left": ("ArrowLeft", "ArrowLeft", 37, ""),
        "right": ("ArrowRight", "ArrowRight", 39, ""), "del": ("Delete", "Delete", 46, "")}


def unescape(text):
    return text.encode().decode("unicode_escape")


class EditorPage:
    """Plays the lines of an editor session script on the page with real input events, at the
    script's pace (its virtual milliseconds as real ones)."""

    def __init__(self, browser):
        self.b = browser
        self.at = (0.0, 0.0)
        self.held = 0

    def point(self, x, y):
        p = self.b.evaluate("%s.pointFor(%d, %d)" % (E, x, y))
        return p["clientX"], p["clientY"]

    def mouse(self, kind, button="none"):
        self.b.call("Input.dispatchMouseEvent", session=True, type=kind, x=self.at[0], y=self.at[1],
                    button=button, buttons=self.held, clickCount=1 if kind != "mouseMoved" else 0)

    def press(self, name, down):
        names = ["left", "right"] if name == "both" else [name]
        for n in names:
            if down:
                self.held |= BUTTON_BITS[n]
            else:
                self.held &= ~BUTTON_BITS[n]
            self.mouse("mousePressed" if down else "mouseReleased", n)

    def move(self, x, y):
        self.at = self.point(x, y)
        self.mouse("mouseMoved")

    def key(self, key, code, vk, text, modifiers=0):
        self.b.key(key, code, vk, modifiers=modifiers, text=text)

    def type_char(self, ch):
        if ch == "\r":
            self.key("Enter", "Enter", 13, "\r")
        elif ch == "\b":
            self.key("Backspace", "Backspace", 8, "")
        elif ch == "\x1b":
            self.key("Escape", "Escape", 27, "")
        else:
            code = ("Key" + ch.upper()) if ch.isalpha() else ("Digit" + ch) if ch.isdigit() else ""
            if ch == ".":
                code = "Period"
            self.key(ch, code, ord(ch.upper()) if ch.isalnum() else 0, ch)

    def play(self, lines):
        for line in lines:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            words = shlex.split(line, posix=False)
            what = words[0]
            if what == "wait":
                time.sleep(int(words[1]) / 1000)
            elif what == "move":
                self.move(int(words[1]), int(words[2]))
                time.sleep(0.2)
            elif what in ("down", "up"):
                self.press(words[1], what == "down")
                time.sleep(0.1)
            elif what == "click":
                self.move(int(words[1]), int(words[2]))
                button = words[3] if len(words) > 3 else "left"
                time.sleep(0.1)
                self.press(button, True)
                time.sleep(0.1)
                self.press(button, False)
                time.sleep(0.3)
            elif what == "type":
                for ch in unescape(line.split(None, 1)[1].strip()[1:-1]):
                    self.type_char(ch)
                    time.sleep(0.03)
                time.sleep(0.5)
            elif what == "key":
                k = KEYS[words[1]]
                self.key(*k)
                time.sleep(0.3)
            else:
                raise ValueError("the page cannot play: " + line)


def main():
    ap = page.page_arguments()
    ap.add_argument("scripts", nargs="+")
    args = ap.parse_args()
    if not page.can_run(args, "voqedit.wasm", "the editor page"):
        return page.SKIP

    work = args.work
    files = page.fresh_work(args.site, work)
    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads)
    shutil.copyfile(page.LINES_VOQ, os.path.join(files, "lines.voq"))

    server = page.serve(work)
    url = "http://127.0.0.1:%d/site/edit.html" % server.server_address[1]
    profile = os.path.join(work, "profile")
    browser = page.Browser(args.chromium, profile)
    ev = browser.evaluate
    check = page.Checks()

    def native(script_text, name):
        """What voqtool edit saves (or recovers) from a script: {file name: bytes}."""
        d = os.path.join(work, "native-" + name)
        os.makedirs(d)
        with open(os.path.join(d, "s.script"), "w") as f:
            f.write(script_text)
        for f in os.listdir(files):
            shutil.copyfile(os.path.join(files, f), os.path.join(d, f))
        subprocess.run([args.voqtool, "edit", "s.script", "--dir", "."], cwd=d, capture_output=True)
        return {f: open(os.path.join(d, f), "rb").read() for f in os.listdir(d)}

    def downloaded(name, seconds=10):
        path = os.path.join(downloads, name)
        for _ in range(int(seconds * 10 * page.PATIENCE)):
            if os.path.exists(path):
                time.sleep(0.2)
                return open(path, "rb").read()
            time.sleep(0.1)
        return None

    def fresh_start():
        """The page opened anew, its editor at the menu."""
        browser.call("Page.navigate", session=True, url=url)
        ok = browser.wait_for(E + " !== undefined && " + E + ".state === 'running' && " + E + ".firstPictureMs > 0", 30)
        time.sleep(0.5)  # the menu is drawn; its wait for a click begins
        return ok

    def clear_downloads():
        for f in os.listdir(downloads):
            os.remove(os.path.join(downloads, f))

    browser.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads)
    try:
        # Each script's Save downloads exactly what voqtool edit saves (and the example file).
        for script in args.scripts:
            name = os.path.basename(script)
            text = open(script).read()
            want = native(text, name).get("OUT.VOQ")
            expected = os.path.join(os.path.dirname(script), name.replace(".script", ".OUT.VOQ"))
            if os.path.exists(expected):
                check(want == open(expected, "rb").read(), "%s: voqtool edit does not save %s" % (name, expected))
            clear_downloads()
            check(fresh_start(), "%s: the editor did not start" % name)
            EditorPage(browser).play(text.splitlines())
            got = downloaded("OUT.VOQ")
            check(got is not None and got == want, "%s: the page saved %r, the native editor %r" % (name, got, want))
            check(browser.wait_for(E + ".state === 'ended'", 10), "%s: Quit did not end the editor (%s)"
                  % (name, ev(E + ".state")))
            check("OUT.VOQ" in (ev(E + ".files()") or []), "%s: OUT.VOQ is not in the folder" % name)

        # A dropped file goes into the folder; Load finds it by name, Save writes a new name.
        clear_downloads()
        fresh_start()
        page.drop_url(browser, "../files/lines.voq", "lines.voq")
        check(browser.wait_for("%s.files().includes('lines.voq')" % E, 10), "drop: lines.voq is not in the folder")
        check(browser.wait_for("[...document.querySelectorAll('#files .name')].some((e) => e.textContent === 'lines.voq')", 10),
              "drop: the folder's list does not show lines.voq")
        load_save = ['wait 300', 'click 100 21', 'type "lines.voq\\r"', 'wait 500', 'click 100 35',
                     'type "copy.voq\\r"', 'wait 500']
        EditorPage(browser).play(load_save)
        got = downloaded("copy.voq")
        check(got == open(page.LINES_VOQ, "rb").read(), "Load lines.voq, Save copy.voq: downloaded %r" % (got and got[:60]))
        check(browser.wait_for("%s.files().includes('copy.voq')" % E, 10), "copy.voq is not in the folder")
        # The list's buttons: Download gives the file, Delete takes it out of the folder for good.
        clear_downloads()
        browser.click("#files button[title='Download lines.voq']")
        check(downloaded("lines.voq") == open(page.LINES_VOQ, "rb").read(), "the list's Download: lines.voq not downloaded")
        browser.click("#files button[title='Delete copy.voq from the folder']")
        check(browser.wait_for("!%s.files().includes('copy.voq')" % E, 10), "the list's Delete: copy.voq is still there")
        time.sleep(0.5)  # the folder is written to IndexedDB
        fresh_start()
        got = ev(E + ".files()")
        check("copy.voq" not in got and "lines.voq" in got, "after a reload the folder holds %s" % got)

        # A file the page may write (here one of the page's private files, as the file picker
        # would give one from disk) is written back by a Save of its name, not downloaded.
        clear_downloads()
        name = ev("navigator.storage.getDirectory().then(async (dir) => { const h = await dir.getFileHandle("
                  "'back.voq', {create: true}); const w = await h.createWritable(); await w.write('I#C>1,2:');"
                  " await w.close(); return %s.openHandle(h); })" % E)
        check(name == "back.voq", "write-back: the handle's file is in the folder as %r" % name)
        EditorPage(browser).play(['click 100 21', 'type "back.voq\r"', 'wait 500', 'click 100 329',
                                  'click 300 200', 'click 400 250', 'down both', 'wait 100', 'up both',
                                  'wait 300', 'click 100 35', 'type "back.voq\r"', 'wait 800'])
        back = ev("navigator.storage.getDirectory().then((d) => d.getFileHandle('back.voq')).then((h) => h.getFile())"
                  ".then((f) => f.text())")
        check(back == "I#C>1,2:\r\nI#Z>300,200,400,250:", "write-back: the file holds %r" % back)
        check(downloaded("back.voq", 2) is None, "write-back: the saved file was downloaded as well")

        # Sound after the first gesture: a tone in a loaded file sounds when the picture is
        # drawn again ("Draw screen").
        with open(os.path.join(files, "tone.voq"), "wb") as f:
            f.write(b"I#n>0,440,800,1:")
        page.drop_url(browser, "../files/tone.voq", "tone.voq")
        browser.wait_for("%s.files().includes('tone.voq')" % E, 10)
        EditorPage(browser).play(['click 100 21', 'type "tone.voq\r"', 'wait 500', 'click 100 63', 'wait 1200'])
        check(browser.wait_for(E + ".audioPlayed > 20000", 10), "tone.voq: %s samples made, %s played" % (
            ev(E + ".audioSamples"), ev(E + ".audioPlayed")))

        # The middle button leaves a tool as both buttons do: the rectangle script with it.
        clear_downloads()
        fresh_start()
        rect = open(next(s for s in args.scripts if s.endswith("rectangle.script"))).read()
        middle = rect.replace("down both", "down middle").replace("up both", "up middle")
        EditorPage(browser).play(middle.splitlines())
        check(downloaded("OUT.VOQ") == native(rect, "middle").get("OUT.VOQ"),
              "the middle button as both: the rectangle's file differs")

        # On a touch screen: taps as left clicks, a two-finger tap as both buttons, a long press
        # as the right button (the Quit's confirmation).
        clear_downloads()
        fresh_start()
        ed = EditorPage(browser)

        def touch(points, hold=0.1):
            at = [dict(zip(("x", "y"), ed.point(x, y))) for x, y in points]
            for n in range(1, len(at) + 1):
                browser.call("Input.dispatchTouchEvent", session=True, type="touchStart", touchPoints=at[:n])
            time.sleep(hold)
            browser.call("Input.dispatchTouchEvent", session=True, type="touchEnd", touchPoints=[])
            time.sleep(0.4)

        for x, y in [(100, 329), (100, 100), (200, 150)]:
            touch([(x, y)])
        touch([(320, 175), (330, 185)])
        touch([(100, 35)])
        ed.play(['type "OUT.VOQ\r"'])
        check(downloaded("OUT.VOQ") == native(rect, "touch").get("OUT.VOQ"),
              "touch: the rectangle drawn by taps and left by two fingers differs")
        touch([(100, 7)])
        touch([(320, 175)], hold=0.9)
        check(browser.wait_for(E + ".state === 'ended'", 10), "touch: a long press did not confirm Quit (%s)"
              % ev(E + ".state"))

        # Unsaved commands survive a reload: offered at the next start, and loaded when taken.
        fresh_start()
        unsaved = ["wait 500", "click 100 329", "click 100 100", "click 200 150", "down both", "wait 100",
                   "up both", "wait 500"]
        EditorPage(browser).play(unsaved)
        kept = native("\n".join(unsaved) + "\n", "unsaved").get("voqbrush-recovered.voq")
        browser.call("Page.reload", session=True)
        check(browser.wait_for(E + " !== undefined && " + E + ".recovered !== null", 20),
              "reload: nothing recovered")
        got = ev(E + ".recovered")
        check(got is not None and kept is not None and got.encode("latin-1") == kept,
              "reload: recovered %r, the native recovery file holds %r" % (got, kept))
        check(ev("!document.getElementById('offer').hidden"), "reload: the recovered commands are not offered")
        browser.click("#offer-yes")
        check(browser.wait_for(E + ".state === 'running' && " + E + ".firstPictureMs > 0", 20),
              "reload: the editor did not start")
        time.sleep(0.5)
        clear_downloads()
        EditorPage(browser).play(['click 100 35', 'type "after.voq\\r"', 'wait 500'])
        check(downloaded("after.voq") == kept, "reload: the recovered commands were not loaded into the buffer")
        check("voqbrush-recovered.voq" in ev(E + ".files()"), "reload: no recovery file in the folder")
        # Saved now: the next start offers nothing.
        browser.call("Page.reload", session=True)
        browser.wait_for(E + " !== undefined && " + E + ".state === 'running'", 20)
        check(ev(E + ".recovered") is None, "after a save, a reload still offers %r" % ev(E + ".recovered"))
    finally:
        page.end_session(browser, server, profile)

    return check.summary()


if __name__ == "__main__":
    sys.exit(main())
