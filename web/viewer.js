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

  // What the editor's Load takes: more than this is never fetched.
  const kFileBufferSize = 32929;
  // The fastest line speed taken, in bits per second (as the native viewer's).
  const kMaxBaud = 10000000;
  // A touch held this long is a right click (ms).
  const kLongPressMs = 500;

  // The picture at the mode's size: as the visual page is (what a PNG holds), and as the
  // monitor shows it (with the mouse cursor); the shown one enlarged by whole numbers.
  const picture = document.createElement("canvas");
  const shown = document.createElement("canvas");
  const enlarged = document.createElement("canvas");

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
    audioState() { return sound.ctx ? sound.ctx.state + (sound.node && sound.node.port ? " worklet" : " script") : "none"; },
    // The picture without the cursor: { width, height, rgba (base64) }.
    picturePixels() {
      const ctx = picture.getContext("2d");
      const data = ctx.getImageData(0, 0, picture.width, picture.height).data;
      let bin = "";
      for (let i = 0; i < data.length; i += 0x8000) bin += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
      return { width: picture.width, height: picture.height, rgba: btoa(bin) };
    },
  });

  // ---- What the page says it is doing ----

  function setState(state) {
    viewer.state = state;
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
      compiled = fetch("voqweb.wasm").then((r) => {
        if (!r.ok) throw new Error("cannot load voqweb.wasm (HTTP " + r.status + ")");
        return WebAssembly.compileStreaming ? WebAssembly.compileStreaming(r) : r.arrayBuffer().then((b) => WebAssembly.compile(b));
      });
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
    const host = {
      stopped: false,
      events: [],
      nextFrame() {
        return new Promise((resolve) => {
          let done = false;
          const go = () => {
            if (done) return;
            done = true;
            waitingFrames.delete(go);
            if (!host.stopped) resolve();
          };
          requestAnimationFrame(go);
          // A background tab paints no frames: the machine follows the audio clock there, so
          // that a song goes on.
          if (document.hidden) sound.afterTick(go);
          else waitingFrames.add(go);
        });
      },
      yieldToPage() {
        return new Promise((resolve) => {
          const ch = new MessageChannel();
          ch.port1.onmessage = () => { if (!host.stopped) resolve(); };
          ch.port2.postMessage(0);
        });
      },
      // The oldest event, unless it is a key and keys are not taken now.
      takeEvent(takeKeys) {
        if (!takeKeys && host.events.length && host.events[0].kind === 1) return undefined;
        return host.events.shift();
      },
      // The machine's count of queued events, in its memory (an index into HEAP32).
      attach(index) { host.pendingIndex = index; },
      queue(event) {
        host.events.push(event);
        viewer.inputs.push([event.kind, ...(event.text !== undefined ? [event.text] : event.ints)]);
        if (viewer.inputs.length > 64) viewer.inputs.shift();
        if (host.mod && host.pendingIndex) host.mod.HEAP32[host.pendingIndex] += 1;
      },
      present(shownRgba, pictureRgba, w, h, cursorShown) {
        if (host.stopped) return;
        putPixels(shown, shownRgba, w, h);
        putPixels(picture, pictureRgba, w, h);
        machineCursor = cursorShown;
        buttons.png.disabled = false;
        updatePointer();
        redraw();
      },
      play(samples) {
        if (host.stopped) return;
        viewer.audioSamples += samples.length;
        if (viewer.recordSound) viewer.recorded.push(Int16Array.from(samples));
        let peak = viewer.audioPeak, loud = 0;
        for (let i = 0; i < samples.length; ++i) {
          const v = samples[i] < 0 ? -samples[i] : samples[i];
          if (v > peak) peak = v;
          if (v) ++loud;
        }
        viewer.audioPeak = peak;
        if (!sound.play(samples)) viewer.audioLost += loud;
      },
      progress(bytes) {
        if (host.stopped) return;
        viewer.progress = bytes;
        progressBar.value = viewer.length ? Math.min(1, bytes / viewer.length) : 0;
      },
      async waitForSound() {
        if (host.stopped) return new Promise(() => {});
        if (quiet || (await sound.ready())) return;
        const before = viewer.state;
        setState("waiting for sound");
        await new Promise((resolve) => { gateOpen = resolve; gate.hidden = false; });
        gate.hidden = true;
        if (host.stopped) return new Promise(() => {});
        if (viewer.state === "waiting for sound") setState(before);
      },
      tell(what) {
        if (host.stopped) return;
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
    };
    return host;
  }

  // The ends of waits for the next frame, to be taken over by the audio clock when the page goes
  // into the background.
  const waitingFrames = new Set();
  document.addEventListener("visibilitychange", () => {
    if (!document.hidden) return;
    for (const go of waitingFrames) sound.afterTick(go);
    waitingFrames.clear();
  });

  function putPixels(canvas, rgba, w, h) {
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    canvas.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(rgba), w, h), 0, 0);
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
      mod = await createVoqModule({
        voqPage: host,
        instantiateWasm(imports, receive) {
          WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm));
          return {};
        },
        print: (s) => console.log(s),
        printErr: (s) => console.warn(s),
      });
    } catch (e) {
      if (host !== current) return;
      current = null;
      showError("The viewer cannot start: " + e.message + ". Reload the page to try again.");
      setState("error");
      return;
    }
    if (host.stopped) return;  // another file was opened meanwhile
    host.mod = mod;
    mod.FS.writeFile("/file.voq", bytes);
    viewer.running = true;
    viewer.startedMs = performance.now();
    setState("replaying");
    // A file without a single group is only text: it replays, and the page says so.
    if (bytes.length && !holdsCommand(bytes)) {
      showError(name + " holds no VOQ command (no \"I#\" in it), so it shows as plain text. " +
        "Open a VOQ file, such as one saved by voqbrush or written by fmconv.");
    }
    mod.ccall("voq_page_view", "number", ["string", "number"], ["/file.voq", Number(speedControl.value)], { async: true })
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

  // The address of ?file=: the value as the browser decoded it from the page's address is the
  // file's path (relative to the page) or an address with a scheme of its own; the characters
  // that would end a path ('%', '#', '?') are part of the name.
  function fileAddress(value) {
    if (/^[a-z][a-z0-9+.-]*:/i.test(value)) return new URL(value);
    return new URL(value.split("/").map((s) => encodeURIComponent(s)).join("/"), location.href);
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
      const r = await fetch(fileAddress(value), { headers: { Range: "bytes=0-" + (kFileBufferSize - 1) } });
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

  // ---- The picture: 4:3, enlarged by whole numbers first (sharp), then smoothly ----

  function redraw() {
    const dpr = window.devicePixelRatio || 1;
    const cw = Math.max(1, Math.round(screen.clientWidth * dpr));
    const ch = Math.max(1, Math.round(screen.clientHeight * dpr));
    if (screen.width !== cw || screen.height !== ch) {
      screen.width = cw;
      screen.height = ch;
    }
    const ctx = screen.getContext("2d");
    ctx.fillStyle = "#000";
    ctx.fillRect(0, 0, cw, ch);
    if (!shown.width) return;
    // Where the 4:3 picture lies (centred, as large as fits), as the window places it.
    let pw = cw, ph = Math.floor((cw * 3) / 4);
    if (ph > ch) {
      ph = ch;
      pw = Math.floor((ch * 4) / 3);
    }
    const px = Math.floor((cw - pw) / 2), py = Math.floor((ch - ph) / 2);
    const sx = Math.max(1, Math.floor(pw / shown.width)), sy = Math.max(1, Math.floor(ph / shown.height));
    if (enlarged.width !== sx * shown.width || enlarged.height !== sy * shown.height) {
      enlarged.width = sx * shown.width;
      enlarged.height = sy * shown.height;
    }
    const ectx = enlarged.getContext("2d");
    ectx.imageSmoothingEnabled = false;
    ectx.drawImage(shown, 0, 0, enlarged.width, enlarged.height);
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = "high";
    ctx.drawImage(enlarged, px, py, pw, ph);
  }
  new ResizeObserver(redraw).observe(screen);

  // The machine's mouse cursor is on the picture: the page's pointer is hidden over it.
  let machineCursor = false;
  function updatePointer() {
    screen.style.cursor = current && machineCursor ? "none" : "default";
  }

  // ---- Sound: a context made on the first touch of the page, as browsers require ----

  const kChipRate = 49716;
  // Resolves gateOpen: the visitor answered the overlay that waits for sound.
  let gateOpen = null;
  const sound = {
    ctx: null,
    node: null,     // the worklet, or a script processor where worklets are not available
    gain: null,
    starting: null, // the promise of start()
    fallback: [],   // what the script processor plays
    waiters: [],    // called at the audio clock's next tick
    // Starts the output on a gesture; resolves once it plays.
    start() {
      if (this.ctx) {
        if (this.ctx.state !== "running") this.ctx.resume();
        return this.starting;
      }
      const AC = window.AudioContext || window.webkitAudioContext;
      if (!AC) return Promise.resolve();
      try {
        this.ctx = new AC({ sampleRate: kChipRate });
      } catch (e) {
        this.ctx = new AC();
      }
      this.gain = this.ctx.createGain();
      this.gain.connect(this.ctx.destination);
      applyVolume();
      this.starting = this.connect();
      return this.starting;
    },
    async connect() {
      const ctx = this.ctx;
      if (ctx.audioWorklet) {
        try {
          await ctx.audioWorklet.addModule("sound-worklet.js");
          const node = new AudioWorkletNode(ctx, "voq-sound", {
            numberOfInputs: 0, outputChannelCount: [1], processorOptions: { sourceRate: kChipRate },
          });
          node.port.onmessage = () => this.tick();
          node.connect(this.gain);
          this.node = node;
          return;
        } catch (e) {
          console.warn("sound worklet unavailable:", e);
        }
      }
      const step = kChipRate / ctx.sampleRate;
      let pos = 0;
      const proc = ctx.createScriptProcessor(2048, 0, 1);
      proc.onaudioprocess = (e) => {
        const out = e.outputBuffer.getChannelData(0);
        for (let i = 0; i < out.length; ++i) {
          while (this.fallback.length && pos >= this.fallback[0].length) {
            pos -= this.fallback[0].length;
            this.fallback.shift();
          }
          out[i] = this.fallback.length ? this.fallback[0][Math.floor(pos)] : 0;
          if (this.fallback.length) pos += step;
        }
        this.tick();
      };
      proc.connect(this.gain);
      this.node = proc;
    },
    // Whether sound can be played: the output runs, or the page has had a gesture (the output
    // is then started and this waits for it).
    async ready() {
      if (this.ctx && this.ctx.state === "running" && this.node) return true;
      const active = navigator.userActivation ? navigator.userActivation.hasBeenActive : gestured;
      if (!active && !gestured) return false;
      await this.start();
      return true;
    },
    tick() {
      const w = this.waiters;
      this.waiters = [];
      for (const f of w) f();
    },
    // Calls f at the audio clock's next tick, or soon when there is no sound output.
    afterTick(f) {
      if (this.ctx && this.ctx.state === "running" && this.node) this.waiters.push(f);
      else setTimeout(f, 20);
    },
    // Hands samples to the output; false when there is none to hand them to.
    play(samples) {
      if (!this.ctx || this.ctx.state !== "running" || !this.node) return false;
      viewer.audioPlayed += samples.length;
      const f = new Float32Array(samples.length);
      for (let i = 0; i < samples.length; ++i) f[i] = samples[i] / 32768;
      if (this.node.port) {
        this.node.port.postMessage(f, [f.buffer]);
      } else {
        this.fallback.push(f);
        let queued = 0;
        for (const b of this.fallback) queued += b.length;
        while (queued > 0.3 * kChipRate && this.fallback.length > 1) queued -= this.fallback.shift().length;
      }
      return true;
    },
  };

  let muted = false;
  function applyVolume() {
    if (sound.gain) sound.gain.gain.value = muted ? 0 : Number(volumeControl.value);
    buttons.mute.textContent = muted ? "Unmute" : "Mute";
    buttons.mute.setAttribute("aria-pressed", muted ? "true" : "false");
  }

  // The first gesture starts the sound. While the overlay waits for one, the gesture only
  // answers it (it does not reach the file).
  let gestured = false;
  for (const type of ["pointerdown", "keydown"]) {
    window.addEventListener(type, (e) => {
      if (type === "keydown" && browserKey(e)) return;
      gestured = true;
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

  function modifiers(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
      (e.getModifierState && e.getModifierState("AltGraph") ? 8 : 0) |
      (e.getModifierState && e.getModifierState("NumLock") ? 16 : 0) |
      (e.getModifierState && e.getModifierState("CapsLock") ? 32 : 0);
  }

  // The browser's own keys: reload, zoom, developer tools, full screen, tabs, windows and the
  // address bar. They always go to the browser.
  function browserKey(e) {
    const k = e.key, code = e.code;
    if (e.metaKey) return true;
    if (["F5", "F6", "F11", "F12", "BrowserBack", "BrowserForward", "BrowserRefresh"].includes(k)) return true;
    if (e.altKey && !e.ctrlKey && ["ArrowLeft", "ArrowRight", "Home", "F4"].includes(k)) return true;
    if (e.altKey && !e.ctrlKey && code === "KeyD") return true;
    if (e.ctrlKey && !e.altKey) {
      if (["=", "+", "-", "_", "0"].includes(k) || ["Equal", "Minus", "Digit0", "NumpadAdd", "NumpadSubtract", "Numpad0"].includes(code)) return true;
      if (["Tab", "PageUp", "PageDown", "F4"].includes(k)) return true;
      if (/^Digit[1-9]$/.test(code)) return true;
      if (["KeyR", "KeyT", "KeyW", "KeyN", "KeyL"].includes(code)) return true;
      if (e.shiftKey && ["KeyI", "KeyJ", "KeyC", "KeyK", "KeyM", "KeyQ", "KeyB", "KeyO", "KeyDelete"].includes(code)) return true;
    }
    return false;
  }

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
    current.queue({ kind: 1, ints: [mods, 0, 0, 0], text: code + "\t" + typed });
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

  function pointerAt(e) {
    const r = screen.getBoundingClientRect();
    return [Math.round(((e.clientX - r.left) * screen.width) / r.width), Math.round(((e.clientY - r.top) * screen.height) / r.height)];
  }
  function sendPointer(e) {
    if (!current) return;
    const [x, y] = pointerAt(e);
    current.queue({ kind: 2, ints: [x, y, screen.width, screen.height] });
  }
  function sendButton(button, down) {
    if (current) current.queue({ kind: 3, ints: [button, down ? 1 : 0, 0, 0] });
  }
  const kButtons = { 0: 0, 2: 1, 1: 2 };

  // A touch: a tap is a left click, a long press a right click (pressed once the touch has
  // been held, let go with it).
  const touch = { id: -1, timer: 0, right: false };
  function touchDown(e) {
    touch.id = e.pointerId;
    touch.right = false;
    sendPointer(e);
    clearTimeout(touch.timer);
    touch.timer = setTimeout(() => {
      touch.timer = 0;
      touch.right = true;
      sendButton(1, true);
    }, kLongPressMs);
  }
  function touchUp(e) {
    if (e.pointerId !== touch.id) return;
    sendPointer(e);
    if (touch.timer) {
      clearTimeout(touch.timer);
      touch.timer = 0;
      sendButton(0, true);
      sendButton(0, false);
    } else if (touch.right) {
      sendButton(1, false);
    }
    touch.id = -1;
  }

  screen.addEventListener("pointermove", (e) => {
    if (e.pointerType === "touch" && e.pointerId !== touch.id) return;
    sendPointer(e);
  });
  screen.addEventListener("pointerdown", (e) => {
    screen.focus();
    e.preventDefault();
    if (!current) return;
    if (e.pointerType === "touch") return touchDown(e);
    if (!(e.button in kButtons)) return;
    sendPointer(e);
    sendButton(kButtons[e.button], true);
  });
  screen.addEventListener("pointerup", (e) => {
    e.preventDefault();
    if (!current) return;
    if (e.pointerType === "touch") return touchUp(e);
    if (!(e.button in kButtons)) return;
    sendPointer(e);
    sendButton(kButtons[e.button], false);
  });
  screen.addEventListener("pointercancel", (e) => {
    if (e.pointerId === touch.id) {
      clearTimeout(touch.timer);
      touch.timer = 0;
      if (touch.right) sendButton(1, false);
      touch.id = -1;
    }
  });
  screen.addEventListener("contextmenu", (e) => e.preventDefault());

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
    picture.toBlob((blob) => {
      const a = document.createElement("a");
      a.href = URL.createObjectURL(blob);
      a.download = (viewer.name.replace(/\.[^.]*$/, "") || "voq") + ".png";
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(a.href), 1000);
    }, "image/png");
  });

  // The example files the site was built with (examples/list.json: [{file, title}]).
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
      examples.hidden = list.length === 0;
    }).catch(() => {});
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
  listExamples();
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
})();
