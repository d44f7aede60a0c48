// The viewer page: opens a VOQ file (file picker, an example, drag and drop, or ?file=URL
// relative to the page), replays it in a fresh instance of the module (a fresh machine for
// every file), shows the machine's picture on the canvas as a 4:3 monitor does, plays its sound
// once the visitor has touched the page, and passes the page's keys and mouse to the machine.
//
// window.voqViewer tells how far the page is (for people poking at it and for the tests):
// state (one of kStates), name, running, ended, error, the times of the load and of the first
// complete picture, progress (bytes read of length), the sound made and played, the input
// events handed to the machine, and picturePixels() for the picture as shown, without the mouse
// cursor.
"use strict";

(() => {
  const M = window.VoqMachinePage;
  const sound = M.sound;
  const $ = (id) => document.getElementById(id);
  const screen = $("screen");
  const errorLine = $("error");
  const statusLine = $("status");
  const hint = $("hint");
  const speedControl = $("speed");
  const dropZone = $("drop");
  const gate = $("gate");
  const buttons = { replay: $("replay"), pause: $("pause"), stop: $("stop"), png: $("png"), mute: $("mute") };
  const progressBar = $("progress");
  const volumeControl = $("volume");
  const examples = $("examples");

  // What the editor's Load takes: more than this is never fetched (set in the page's head).
  const kFileBufferSize = window.voqFileBufferSize;
  // The fastest line speed taken, in bits per second (as the native viewer's).
  const kMaxBaud = 10000000;
  // The machine's picture on the canvas.
  const picture = M.createScreen(screen);

  const viewer = (window.voqViewer = {
    state: "idle",
    name: "",
    running: false,  // a machine runs the file and takes the page's input
    ended: false,    // the replay has ended (read the whole file, or stopped)
    error: "",
    loadStartMs: 0,
    startedMs: 0,
    endedMs: 0,
    firstPictureMs: 0,
    progress: 0,      // bytes of the file read
    length: 0,        // bytes of the file that replay
    audioSamples: 0,  // samples the machine made
    audioPeak: 0,
    audioPlayed: 0,   // samples handed to the page's audio output (after the first touch)
    audioLost: 0,     // samples with sound in them that the machine made and nobody could hear
    inputs: [],       // the last input events handed to the machine: [kind, ...numbers or text]
    recordSound: false,  // keep every sample the machine makes, for recordedSound()
    recorded: [],
    // The samples kept since the file was opened, as 16-bit little-endian PCM in base64.
    recordedSound() {
      let n = 0;
      for (const r of this.recorded) n += r.length;
      const all = new Int16Array(n);
      n = 0;
      for (const r of this.recorded) all.set(r, (n += r.length) - r.length);
      const bytes = new Uint8Array(all.buffer);
      let bin = "";
      for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(bin);
    },
    audioState() { return sound.state(); },
    // The picture without the cursor: { width, height, rgba (base64) }.
    picturePixels() { return picture.pixels(); },
  });

  // ---- What the page says it is doing ----

  // Work the page leaves until the first file's replay is done or waits (then null).
  let afterFirstFile = [];
  function setState(state) {
    viewer.state = state;
    if (afterFirstFile && !["idle", "loading", "replaying", "paused"].includes(state)) {
      const work = afterFirstFile;
      afterFirstFile = null;
      // After the frame that shows the picture.
      requestAnimationFrame(() => setTimeout(() => { for (const f of work) f(); }, 0));
    }
    const name = viewer.name;
    const b = (s) => "<b>" + escapeHtml(s) + "</b>";
    const speed = Number(speedControl.value);
    const at = speed ? " at " + speed + " bps" : "";
    const says = {
      "idle": "Open a VOQ file, pick an example, or drop a file on the page.",
      "loading": "Loading " + b(name) + "…",
      "waiting for sound": b(name) + " is about to make sound: click or press a key to play it with sound.",
      "replaying": "Replaying " + b(name) + at + ".",
      "paused": b(name) + " is paused: Resume or Ctrl-Q goes on.",
      "waiting for input": b(name) + " waits for input: type, or use the cursor keys and Enter.",
      "finished": b(name) + " has been replayed." + (viewer.audioPeak ? " Its sound plays on." : ""),
      "stopped": "The replay of " + b(name) + " was stopped; Replay starts it again.",
      "error": name ? b(name) + " cannot be shown." : "The viewer cannot show this.",
    }[state];
    statusLine.innerHTML = says;
    const live = state === "replaying" || state === "paused" || state === "waiting for input" || state === "waiting for sound";
    buttons.pause.disabled = !(state === "replaying" || state === "paused");
    buttons.pause.textContent = state === "paused" ? "Resume" : "Pause";
    buttons.stop.disabled = !live;
    buttons.replay.disabled = !lastFile;
    // The page's pointer shows wherever the machine's own cursor does not.
    updatePointer();
  }

  function escapeHtml(s) {
    return s.replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);
  }

  // The message line: one line for each thing said, the page's own notes first.
  let pageNotes = [];
  function showError(message) {
    viewer.error = viewer.error ? viewer.error + "\n" + message : message;
    errorLine.textContent = viewer.error;
    errorLine.hidden = false;
  }

  function clearError() {
    viewer.error = "";
    errorLine.textContent = "";
    errorLine.hidden = true;
    for (const note of pageNotes) showError(note);
  }

  // The program's own load messages, with the file's name and what to do.
  function loadMessage(name, message) {
    const advice = {
      "READ Error 0 bytes loaded!": "The file is empty: open another VOQ file.",
      "READ Error file exceeds buffer!": "Only its first " + kFileBufferSize.toLocaleString("en") +
        " bytes are replayed, as the editor loads them.",
      "Error opening file": "Open it again, or another file.",
    }[message];
    return name + ": " + message + (advice ? " " + advice : "");
  }

  // ---- The module: compiled once, instantiated once per file ----

  let compiled = null;
  function compiledModule() {
    if (!compiled) {
      // The page's head started it; again after a failure.
      compiled = window.voqModuleCode || M.compile("voqweb.wasm");
      window.voqModuleCode = null;
      compiled.catch(() => { compiled = null; });
    }
    return compiled;
  }

  // The host object the running instance talks to (Module.voqPage), or null.
  let current = null;
  // The file last opened, for Replay: { bytes, name }.
  let lastFile = null;
  // The visitor chose to go on without sound (for the rest of the visit).
  let quiet = false;

  function makeHost() {
    const host = M.createHost(picture, {
      queued(event) {
        viewer.inputs.push([event.kind, ...(event.text !== undefined ? [event.text] : event.ints)]);
        if (viewer.inputs.length > 64) viewer.inputs.shift();
      },
      present(cursorShown) {
        machineCursor = cursorShown;
        buttons.png.disabled = false;
        updatePointer();
      },
      played(samples, played) {
        viewer.audioSamples += samples.length;
        if (viewer.recordSound) viewer.recorded.push(Int16Array.from(samples));
        let peak = viewer.audioPeak, loud = 0;
        for (let i = 0; i < samples.length; ++i) {
          const v = samples[i] < 0 ? -samples[i] : samples[i];
          if (v > peak) peak = v;
          if (v) ++loud;
        }
        viewer.audioPeak = peak;
        if (played) viewer.audioPlayed += samples.length;
        else viewer.audioLost += loud;
      },
      progress(bytes) {
        viewer.progress = bytes;
        progressBar.value = viewer.length ? Math.min(1, bytes / viewer.length) : 0;
      },
      async waitForSound() {
        if (quiet || (await sound.ready())) return;
        const before = viewer.state;
        setState("waiting for sound");
        await new Promise((resolve) => { gateOpen = resolve; gate.hidden = false; });
        gate.hidden = true;
        if (host.stopped) return new Promise(() => {});
        if (viewer.state === "waiting for sound") setState(before);
      },
      tell(what) {
        if (what === "replay-ended" || what === "replay-ended-past-end") {
          // Ended by a Ctrl-C the page sent, or at the end of the file.
          const stopped = what === "replay-ended-past-end" && sentCtrlC;
          viewer.ended = true;
          viewer.endedMs = performance.now();
          if (!stopped) viewer.progress = viewer.length;
          progressBar.value = viewer.length ? viewer.progress / viewer.length : 1;
          setState(stopped ? "stopped" : "finished");
          // The complete picture is on the canvas from the next frame the browser paints.
          requestAnimationFrame(() => { if (!viewer.firstPictureMs) viewer.firstPictureMs = performance.now(); });
        } else if (what === "key-wait") {
          if (!viewer.ended) setState(pausedByKey ? "paused" : "waiting for input");
        } else if (what === "key-taken") {
          if (viewer.state === "paused" || viewer.state === "waiting for input") setState("replaying");
        } else if (what.startsWith("error:")) {
          showError(loadMessage(viewer.name, what.slice(6)));
        }
      },
    });
    return host;
  }

  // Ends the instance that runs (its picture stays on the canvas).
  function leaveCurrent() {
    if (current) current.stopped = true;
    current = null;
    if (gateOpen) gateOpen();
    gateOpen = null;
    gate.hidden = true;
  }

  // Replays `bytes` (a Uint8Array, at most what the editor loads) named `name` in a new instance.
  // more: the file went on beyond them.
  async function run(bytes, name, more) {
    leaveCurrent();
    clearError();
    lastFile = { bytes, name, more };
    Object.assign(viewer, {
      name, running: false, ended: false, startedMs: 0, endedMs: 0, firstPictureMs: 0, progress: 0,
      length: bytes.length, audioSamples: 0, audioPeak: 0, audioPlayed: 0, audioLost: 0, inputs: [], recorded: [],
    });
    pausedByKey = false;
    sentCtrlC = false;
    progressBar.value = 0;
    hint.hidden = true;
    setState("loading");
    const host = makeHost();
    current = host;
    let mod;
    try {
      const wasm = await compiledModule();
      mod = await M.instantiate(createVoqModule, wasm, host);
    } catch (e) {
      if (host !== current) return;
      current = null;
      showError("The viewer cannot start: " + e.message + ". Reload the page to try again.");
      setState("error");
      return;
    }
    if (host.stopped) return;  // another file was opened meanwhile
    host.mod = mod;
    // The file goes to the machine in its memory (the module has no file system).
    const at = mod._malloc(Math.max(1, bytes.length));
    mod.HEAPU8.set(bytes, at);
    viewer.running = true;
    viewer.startedMs = performance.now();
    setState("replaying");
    // A file without a single group is only text: it replays, and the page says so.
    if (bytes.length && !holdsCommand(bytes)) {
      showError(name + " holds no VOQ command (no \"I#\" in it), so it shows as plain text. " +
        "Open a VOQ file, such as one saved by voqbrush or written by fmconv.");
    }
    mod.ccall("voq_page_view", "number", ["number", "number", "number"], [at, bytes.length, Number(speedControl.value)], { async: true })
      .then(() => {
        // It returns only when the file could not be loaded (the program said why).
        if (host !== current) return;
        viewer.running = false;
        current = null;
        setState("error");
      })
      .catch((e) => {
        if (host !== current) return;
        viewer.running = false;
        current = null;
        showError(name + ": the viewer stopped (" + e + "). Replay, or open another file.");
        setState("error");
      });
  }

  function holdsCommand(bytes) {
    for (let i = 0; i + 1 < bytes.length; ++i) if (bytes[i] === 0x49 && bytes[i + 1] === 0x23) return true;
    return false;
  }

  // Reads at most what the editor loads, then lets the rest go: { bytes, more }.
  async function readLimited(response) {
    if (!response.body || !response.body.getReader) {
      const all = new Uint8Array(await response.arrayBuffer());
      return { bytes: all.subarray(0, kFileBufferSize), more: all.length > kFileBufferSize };
    }
    const reader = response.body.getReader();
    const bytes = new Uint8Array(kFileBufferSize);
    let got = 0, more = false;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      const take = Math.min(value.length, kFileBufferSize - got);
      bytes.set(value.subarray(0, take), got);
      got += take;
      if (take < value.length || got === kFileBufferSize) {
        more = take < value.length;
        reader.cancel().catch(() => {});
        break;
      }
    }
    return { bytes: bytes.slice(0, got), more };
  }

  async function openUrl(value, name) {
    name = name || value.split("/").pop() || value;
    leaveCurrent();
    clearError();
    viewer.name = name;
    viewer.running = false;
    viewer.ended = false;
    viewer.loadStartMs = performance.now();
    setState("loading");
    const mine = (current = makeHost());
    let got;
    try {
      // The page's head has fetched the file of ?file= already.
      const early = window.voqFirstFile;
      window.voqFirstFile = null;
      const r = await (early && early.value === value ? early.response : window.voqFileFetch(value));
      if (!r.ok) throw new Error("HTTP " + r.status);
      got = await readLimited(r);
    } catch (e) {
      if (mine !== current) return;
      current = null;
      const why = e.message === "HTTP 404" ? "check the file's name and address." : "check the address, or open the file from disk.";
      showError("Error opening file " + name + " (" + e.message + "): " + why);
      setState("error");
      return;
    }
    if (mine !== current) return;
    await run(got.bytes, name, got.more);
  }

  async function openFile(file) {
    viewer.loadStartMs = performance.now();
    try {
      const bytes = new Uint8Array(await file.slice(0, kFileBufferSize).arrayBuffer());
      await run(bytes, file.name, file.size > kFileBufferSize);
    } catch (e) {
      showError("Error opening file " + file.name + " (" + e.message + "): open it again, or another file.");
      setState("error");
    }
  }

  // The machine's mouse cursor is on the picture: the page's pointer is hidden over it.
  let machineCursor = false;
  function updatePointer() {
    screen.style.cursor = current && machineCursor ? "none" : "default";
  }

  // ---- Sound: started on the first gesture ----

  // Resolves gateOpen: the visitor answered the overlay that waits for sound.
  let gateOpen = null;

  let muted = false;
  function applyVolume() {
    sound.setVolume(Number(volumeControl.value), muted);
    buttons.mute.textContent = muted ? "Unmute" : "Mute";
    buttons.mute.setAttribute("aria-pressed", muted ? "true" : "false");
  }

  // The first gesture starts the sound. While the overlay waits for one, the gesture only
  // answers it (it does not reach the file).
  for (const type of ["pointerdown", "keydown"]) {
    window.addEventListener(type, (e) => {
      if (type === "keydown" && browserKey(e)) return;
      sound.gestured = true;
      if (!gateOpen) {
        sound.start();
        return;
      }
      e.preventDefault();
      e.stopPropagation();
      const answer = gateOpen;
      gateOpen = null;
      if (e.target === $("gate-quiet")) {
        quiet = true;
        answer();
      } else {
        sound.start().then(answer, answer);
      }
      screen.focus();
    }, { capture: true });
  }

  // ---- Input: keys to the machine's keyboard, the pointer to its mouse ----

  const modifiers = M.modifiers, browserKey = M.browserKey;

  // Whether the file reads keys now (Tab is then the file's, else the browser's).
  function fileReadsKeys() {
    return viewer.state === "waiting for input" || viewer.state === "paused";
  }

  // Set when the last key handed to the machine was Ctrl-S: the wait for a key that follows
  // is the replay's pause.
  let pausedByKey = false;
  // Set once a Ctrl-C has been handed to the machine during this replay.
  let sentCtrlC = false;

  function sendKey(code, typed, mods) {
    if (!current || !current.mod) return false;
    current.key(code, typed, mods);
    const ctrl = (mods & 2) !== 0 && (mods & 4) === 0;
    pausedByKey = ctrl && code === "KeyS";
    if (ctrl && code === "KeyC" && !viewer.ended) sentCtrlC = true;
    return true;
  }

  window.addEventListener("keydown", (e) => {
    const t = e.target;
    if (browserKey(e)) return;
    if (t && t !== screen && t.closest && t.closest("header, #gate")) return;
    if (e.key === "Tab" && !fileReadsKeys()) return;
    if (!current || !current.mod) return;
    sendKey(e.code, [...e.key].length === 1 ? e.key : "", modifiers(e));
    e.preventDefault();
  });

  M.attachPointer(screen, {
    enabled: () => !!current,
    move: (e) => current.pointer(e),
    button: (b, down) => current.button(b, down),
  });

  // ---- Controls: each gives the keys back to the picture when used ----

  const giveBackFocus = () => setTimeout(() => screen.focus(), 0);
  for (const el of document.querySelectorAll("header button, header select, header input")) {
    el.addEventListener(el.tagName === "BUTTON" ? "click" : "change", giveBackFocus);
  }

  speedControl.addEventListener("change", () => {
    if (current) current.queue({ kind: 4, ints: [Number(speedControl.value), 0, 0, 0] });
    if (viewer.state === "replaying") setState("replaying");
  });

  $("open").addEventListener("change", (e) => {
    const f = e.target.files && e.target.files[0];
    // Emptied at once, so that picking the same file again opens it again.
    e.target.value = "";
    if (f) openFile(f);
  });

  buttons.replay.addEventListener("click", () => { if (lastFile) run(lastFile.bytes, lastFile.name, lastFile.more); });
  buttons.pause.addEventListener("click", () => {
    if (viewer.state === "paused") sendKey("KeyQ", "", 2);
    else if (viewer.state === "replaying") sendKey("KeyS", "", 2);
  });
  buttons.stop.addEventListener("click", () => {
    if (viewer.state === "paused") {
      // A Ctrl-C while paused is passed over: the replay is resumed first.
      sendKey("KeyQ", "", 2);
      sendKey("KeyC", "", 2);
    } else if (viewer.state === "waiting for input") {
      // The file reads this key as its input: the page ends the machine instead.
      leaveCurrent();
      viewer.running = false;
      viewer.ended = true;
      viewer.endedMs = performance.now();
      setState("stopped");
    } else if (viewer.state === "waiting for sound") {
      leaveCurrent();
      viewer.running = false;
      viewer.ended = true;
      setState("stopped");
    } else {
      sendKey("KeyC", "", 2);
    }
  });
  buttons.mute.addEventListener("click", () => {
    muted = !muted;
    applyVolume();
  });
  volumeControl.addEventListener("input", () => {
    if (muted && Number(volumeControl.value) > 0) muted = false;
    applyVolume();
  });
  $("fullscreen").addEventListener("click", () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (dropZone.requestFullscreen) dropZone.requestFullscreen().catch(() => {});
  });

  buttons.png.addEventListener("click", () => {
    if (!picture.width) return;
    picture.picture.toBlob((blob) => {
      const a = document.createElement("a");
      a.href = URL.createObjectURL(blob);
      a.download = (viewer.name.replace(/\.[^.]*$/, "") || "voq") + ".png";
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(a.href), 1000);
    }, "image/png");
  });

  // The example files the site was built with (examples/list.json: [{file, title}]). Their list
  // stands in the controls from the start, so that nothing moves when it is filled.
  examples.addEventListener("change", () => {
    const file = examples.value;
    examples.value = "";
    if (file) openUrl("examples/" + file, file);
  });
  function listExamples() {
    fetch("examples/list.json").then((r) => (r.ok ? r.json() : [])).then((list) => {
      for (const { file, title } of list) {
        const o = document.createElement("option");
        o.value = file;
        o.textContent = title;
        examples.appendChild(o);
      }
      examples.disabled = false;
      examples.hidden = list.length === 0;
    }).catch(() => { examples.hidden = true; });
  }

  for (const type of ["dragenter", "dragover"]) {
    dropZone.addEventListener(type, (e) => {
      e.preventDefault();
      dropZone.classList.add("dropping");
    });
  }
  dropZone.addEventListener("dragleave", () => dropZone.classList.remove("dropping"));
  dropZone.addEventListener("drop", (e) => {
    e.preventDefault();
    dropZone.classList.remove("dropping");
    const f = e.dataTransfer && e.dataTransfer.files && e.dataTransfer.files[0];
    if (f) openFile(f);
    screen.focus();
  });

  // ---- Start ----

  setState("idle");
  if (location.protocol === "file:") {
    // Browsers load neither the module nor files from a page opened from disk.
    const folder = decodeURIComponent(location.pathname.replace(/\/[^/]*$/, "")) || ".";
    showError("This page has to be served over HTTP, not opened as a file: run " +
      "python3 -m http.server -d " + folder + " and open http://localhost:8000/ .");
    setState("error");
    for (const el of document.querySelectorAll("header button, header select, header input")) el.disabled = true;
    return;
  }
  // The module compiles while the file of ?file= loads; both start before the page's other work.
  compiledModule();
  const params = new URLSearchParams(location.search);
  const speed = params.get("speed");
  if (speed !== null) {
    if (/^\d{1,8}$/.test(speed) && Number(speed) <= kMaxBaud) {
      if (![...speedControl.options].some((o) => o.value === String(Number(speed)))) {
        const o = document.createElement("option");
        o.value = String(Number(speed));
        o.textContent = Number(speed) + " bps";
        speedControl.appendChild(o);
      }
      speedControl.value = String(Number(speed));
    } else {
      pageNotes.push("speed=" + speed + " is not a line speed: give bits per second (for example 2400, at most " +
        kMaxBaud + "), or 0 for instant. The file replays at instant speed.");
    }
  }
  clearError();
  const fileParam = params.get("file");
  if (fileParam) openUrl(fileParam);
  screen.focus();
  // The examples list waits until the first file's picture is up.
  if (fileParam && afterFirstFile) afterFirstFile.push(listExamples);
  else listExamples();
})();
