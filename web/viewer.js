// The viewer page: opens a VOQ file (file picker, drag and drop, or ?file=URL relative to the
// page), replays it in a fresh instance of the module (a fresh machine for every file), shows
// the machine's picture on the canvas as a 4:3 monitor does, plays its sound once the user
// has touched the page, and passes the page's keys and mouse to the machine.
//
// window.voqViewer tells how far the page is (for people poking at it and for the tests):
// running, ended, error, the times of the load and of the first complete picture, the sound made, and
// picturePixels() for the picture as shown, without the mouse cursor.
"use strict";

(() => {
  const screen = document.getElementById("screen");
  const errorLine = document.getElementById("error");
  const nameLine = document.getElementById("name");
  const hint = document.getElementById("hint");
  const speedControl = document.getElementById("speed");
  const dropZone = document.getElementById("drop");

  // The picture at the mode's size: as the visual page is (what a PNG holds), and as the
  // monitor shows it (with the mouse cursor); the shown one enlarged by whole numbers.
  const picture = document.createElement("canvas");
  const shown = document.createElement("canvas");
  const enlarged = document.createElement("canvas");

  const viewer = (window.voqViewer = {
    name: "",
    running: false,  // a machine runs the file and takes the page's input
    ended: false,
    error: "",
    loadStartMs: 0,
    startedMs: 0,
    endedMs: 0,
    firstPictureMs: 0,
    audioSamples: 0,  // samples the machine made
    audioPeak: 0,
    audioPlayed: 0,   // samples handed to the page's audio output (after the first touch)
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

  // ---- The module: compiled once, instantiated once per file ----

  let compiled = null;
  function compiledModule() {
    if (!compiled) {
      compiled = fetch("voqweb.wasm").then((r) => {
        if (!r.ok) throw new Error("cannot load voqweb.wasm (HTTP " + r.status + ")");
        return WebAssembly.compileStreaming ? WebAssembly.compileStreaming(r) : r.arrayBuffer().then((b) => WebAssembly.compile(b));
      });
    }
    return compiled;
  }

  // The host object the running instance talks to (Module.voqPage), or null.
  let current = null;

  function makeHost() {
    const host = {
      stopped: false,
      events: [],
      nextFrame() {
        return new Promise((resolve) => requestAnimationFrame(() => { if (!host.stopped) resolve(); }));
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
        if (host.mod && host.pendingIndex) host.mod.HEAP32[host.pendingIndex] += 1;
      },
      present(shownRgba, pictureRgba, w, h) {
        if (host.stopped) return;
        putPixels(shown, shownRgba, w, h);
        putPixels(picture, pictureRgba, w, h);
        redraw();
      },
      play(samples) {
        if (host.stopped) return;
        viewer.audioSamples += samples.length;
        let peak = viewer.audioPeak;
        for (let i = 0; i < samples.length; ++i) {
          const v = samples[i] < 0 ? -samples[i] : samples[i];
          if (v > peak) peak = v;
        }
        viewer.audioPeak = peak;
        sound.play(samples);
      },
      tell(what) {
        if (host.stopped) return;
        if (what === "replay-ended") {
          viewer.ended = true;
          viewer.endedMs = performance.now();
          // The complete picture is on the canvas from the next frame the browser paints.
          requestAnimationFrame(() => { if (!viewer.firstPictureMs) viewer.firstPictureMs = performance.now(); });
        } else if (what.startsWith("error:")) {
          showError(what.slice(6));
        }
      },
    };
    return host;
  }

  function putPixels(canvas, rgba, w, h) {
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    canvas.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(rgba), w, h), 0, 0);
  }

  function showError(message) {
    viewer.error = message;
    errorLine.textContent = message;
    errorLine.hidden = false;
  }

  function clearError() {
    viewer.error = "";
    errorLine.textContent = "";
    errorLine.hidden = true;
  }

  // Replays `bytes` (a Uint8Array) named `name` in a new instance.
  async function run(bytes, name) {
    if (current) current.stopped = true;
    current = null;
    clearError();
    Object.assign(viewer, { name, running: false, ended: false, startedMs: 0, endedMs: 0, firstPictureMs: 0, audioSamples: 0, audioPeak: 0, audioPlayed: 0 });
    nameLine.textContent = name;
    hint.hidden = true;
    const host = makeHost();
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
      showError("The viewer cannot start: " + e.message);
      return;
    }
    if (host.stopped) return;  // another file was opened meanwhile
    host.mod = mod;
    mod.FS.writeFile("/file.voq", bytes);
    current = host;
    viewer.running = true;
    viewer.startedMs = performance.now();
    mod.ccall("voq_page_view", "number", ["string", "number"], ["/file.voq", Number(speedControl.value)], { async: true })
      .catch((e) => {
        // The program ended (a Ctrl-C that DOS acted on) or failed: the picture stays.
        if (!(e && e.name === "ExitStatus") && host === current) showError("The viewer stopped: " + e);
      });
  }

  async function openUrl(url) {
    const name = decodeURIComponent(url.split("/").pop() || url);
    viewer.loadStartMs = performance.now();
    let bytes;
    try {
      const r = await fetch(new URL(url, location.href));
      if (!r.ok) throw new Error("HTTP " + r.status);
      bytes = new Uint8Array(await r.arrayBuffer());
    } catch (e) {
      if (current) current.stopped = true;
      current = null;
      nameLine.textContent = name;
      showError("Error opening file " + name + " (" + e.message + ")");
      return;
    }
    await run(bytes, name);
  }

  async function openFile(file) {
    viewer.loadStartMs = performance.now();
    try {
      await run(new Uint8Array(await file.arrayBuffer()), file.name);
    } catch (e) {
      showError("Error opening file " + file.name + " (" + e.message + ")");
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

  // ---- Sound: a context made on the first touch of the page, as browsers require ----

  const kChipRate = 49716;
  const sound = {
    ctx: null,
    node: null,     // the worklet, or a script processor where worklets are not available
    fallback: [],   // what the script processor plays
    async start() {
      if (this.ctx) {
        if (this.ctx.state !== "running") this.ctx.resume();
        return;
      }
      const AC = window.AudioContext || window.webkitAudioContext;
      if (!AC) return;
      try {
        this.ctx = new AC({ sampleRate: kChipRate });
      } catch (e) {
        this.ctx = new AC();
      }
      const ctx = this.ctx;
      if (ctx.audioWorklet) {
        try {
          await ctx.audioWorklet.addModule("sound-worklet.js");
          this.node = new AudioWorkletNode(ctx, "voq-sound", {
            numberOfInputs: 0, outputChannelCount: [1], processorOptions: { sourceRate: kChipRate },
          });
          this.node.connect(ctx.destination);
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
      };
      proc.connect(ctx.destination);
      this.node = proc;
    },
    play(samples) {
      if (!this.ctx || this.ctx.state !== "running" || !this.node) return;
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
    },
  };
  for (const type of ["pointerdown", "keydown"]) window.addEventListener(type, () => sound.start(), { capture: true });

  // ---- Input: keys to the machine's keyboard, the pointer to its mouse ----

  function modifiers(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
      (e.getModifierState && e.getModifierState("AltGraph") ? 8 : 0) |
      (e.getModifierState && e.getModifierState("NumLock") ? 16 : 0) |
      (e.getModifierState && e.getModifierState("CapsLock") ? 32 : 0);
  }

  window.addEventListener("keydown", (e) => {
    const t = e.target;
    if (t && (t.tagName === "INPUT" || t.tagName === "SELECT" || t.tagName === "BUTTON") && t !== screen) return;
    if (!current || e.metaKey) return;
    const typed = [...e.key].length === 1 ? e.key : "";
    current.queue({ kind: 1, ints: [modifiers(e), 0, 0, 0], text: e.code + "\t" + typed });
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
  const kButtons = { 0: 0, 2: 1, 1: 2 };
  screen.addEventListener("pointermove", sendPointer);
  for (const type of ["pointerdown", "pointerup"]) {
    screen.addEventListener(type, (e) => {
      if (!current || !(e.button in kButtons)) return;
      screen.focus();
      sendPointer(e);
      current.queue({ kind: 3, ints: [kButtons[e.button], type === "pointerdown" ? 1 : 0, 0, 0] });
      e.preventDefault();
    });
  }
  screen.addEventListener("contextmenu", (e) => e.preventDefault());

  // ---- Controls ----

  speedControl.addEventListener("change", () => {
    if (current) current.queue({ kind: 4, ints: [Number(speedControl.value), 0, 0, 0] });
    screen.focus();
  });

  document.getElementById("open").addEventListener("change", (e) => {
    const f = e.target.files && e.target.files[0];
    if (f) openFile(f);
    e.target.blur();
    screen.focus();
  });

  document.getElementById("png").addEventListener("click", () => {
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
  });

  const params = new URLSearchParams(location.search);
  const speed = params.get("speed");
  if (speed !== null && [...speedControl.options].some((o) => o.value === speed)) speedControl.value = speed;
  const fileParam = params.get("file");
  if (fileParam) openUrl(fileParam);
  screen.focus();
})();
