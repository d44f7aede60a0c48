// What the site's pages share about a machine that runs in the page: its screen (the picture
// on a 4:3 canvas, enlarged by whole numbers first, then smoothly, as the window shows it), its
// sound (an audio output started on the visitor's first gesture), the page's input (the
// browser's own keys left alone, the pointer and touch turned into the mouse's buttons) and
// the host object the module's web back end talks to (Module.voqPage).
"use strict";

window.VoqMachinePage = (() => {
  // ---- The screen ----

  // The machine's picture on `canvas`: as the visual page is (what a PNG holds), and as the
  // monitor shows it (with the mouse cursor). The machine may hand over several pictures between
  // two frames of the browser (a fast replay does): a picture handed over while the browser
  // makes a frame is drawn at once (it is painted in that frame); one handed over between frames
  // is only kept, and the newest is drawn when the next frame comes, or when the page asks for
  // the picture.
  function createScreen(canvas) {
    const picture = document.createElement("canvas");
    const shown = document.createElement("canvas");
    const enlarged = document.createElement("canvas");
    // The newest pictures handed over (ImageData, reused while the size stays), and whether
    // each is still to be put on its canvas.
    let shownImage = null, pictureImage = null;
    let shownPending = false, picturePending = false;
    // A frame has been asked for to draw them.
    let frameAsked = false;
    // The browser is making a frame: from its animation frame callbacks until it has painted.
    let inFrame = false;
    const frameEnd = new MessageChannel();
    frameEnd.port1.onmessage = () => { inFrame = false; };
    // Called from an animation frame callback: what is drawn until the frame's end is in it.
    // (A task posted now runs only after the frame has been painted.)
    function frameBegins() {
      if (inFrame) return;
      inFrame = true;
      frameEnd.port2.postMessage(0);
    }

    // `rgba` (a view that lasts only as long as the call that gave it) in `image`, or in a new
    // ImageData when the size changed.
    function keep(image, rgba, w, h) {
      if (!image || image.width !== w || image.height !== h) image = new ImageData(w, h);
      image.data.set(rgba);
      return image;
    }

    function putPixels(c, image) {
      if (c.width !== image.width || c.height !== image.height) {
        c.width = image.width;
        c.height = image.height;
      }
      c.getContext("2d").putImageData(image, 0, 0);
    }

    // The picture without the cursor on its canvas.
    function settlePicture() {
      if (!picturePending) return;
      picturePending = false;
      putPixels(picture, pictureImage);
    }

    // The newest picture on the page's canvas.
    function draw() {
      frameAsked = false;
      frameBegins();
      if (!shownPending) return;
      shownPending = false;
      putPixels(shown, shownImage);
      redraw();
    }

    // Where the 4:3 picture lies in the canvas's pixels (centred, as large as fits), as the
    // window and the web back end place it.
    function pictureRect() {
      const cw = canvas.width, ch = canvas.height;
      let pw = cw, ph = Math.floor((cw * 3) / 4);
      if (ph > ch) {
        ph = ch;
        pw = Math.floor((ch * 4) / 3);
      }
      return { x: Math.floor((cw - pw) / 2), y: Math.floor((ch - ph) / 2), w: pw, h: ph };
    }

    function redraw() {
      const dpr = window.devicePixelRatio || 1;
      const cw = Math.max(1, Math.round(canvas.clientWidth * dpr));
      const ch = Math.max(1, Math.round(canvas.clientHeight * dpr));
      if (canvas.width !== cw || canvas.height !== ch) {
        canvas.width = cw;
        canvas.height = ch;
      }
      const ctx = canvas.getContext("2d");
      ctx.fillStyle = "#000";
      ctx.fillRect(0, 0, cw, ch);
      if (!shown.width) return;
      const r = pictureRect();
      const sx = Math.max(1, Math.floor(r.w / shown.width)), sy = Math.max(1, Math.floor(r.h / shown.height));
      if (enlarged.width !== sx * shown.width || enlarged.height !== sy * shown.height) {
        enlarged.width = sx * shown.width;
        enlarged.height = sy * shown.height;
      }
      const ectx = enlarged.getContext("2d");
      ectx.imageSmoothingEnabled = false;
      ectx.drawImage(shown, 0, 0, enlarged.width, enlarged.height);
      ctx.imageSmoothingEnabled = true;
      ctx.imageSmoothingQuality = "high";
      ctx.drawImage(enlarged, r.x, r.y, r.w, r.h);
    }
    new ResizeObserver(redraw).observe(canvas);

    return {
      get picture() {
        settlePicture();
        return picture;
      },
      get width() { return pictureImage ? pictureImage.width : 0; },
      get height() { return pictureImage ? pictureImage.height : 0; },
      // shownRgba is pictureRgba itself when the two are the same pixels: they are kept once.
      present(shownRgba, pictureRgba, w, h) {
        pictureImage = keep(pictureImage, pictureRgba, w, h);
        shownImage = shownRgba === pictureRgba ? pictureImage : keep(shownImage === pictureImage ? null : shownImage, shownRgba, w, h);
        shownPending = picturePending = true;
        if (inFrame) draw();
        else if (!frameAsked) {
          frameAsked = true;
          requestAnimationFrame(draw);
        }
      },
      redraw,
      frameBegins,
      // The picture without the cursor: { width, height, rgba (base64) }.
      pixels() {
        settlePicture();
        const data = picture.getContext("2d").getImageData(0, 0, picture.width, picture.height).data;
        let bin = "";
        for (let i = 0; i < data.length; i += 0x8000) bin += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
        return { width: picture.width, height: picture.height, rgba: btoa(bin) };
      },
      // The page coordinates (clientX, clientY) of the centre of picture pixel (x, y).
      pointFor(x, y) {
        const r = pictureRect(), b = canvas.getBoundingClientRect();
        const px = r.x + ((x + 0.5) * r.w) / pictureImage.width, py = r.y + ((y + 0.5) * r.h) / pictureImage.height;
        return { clientX: b.left + (px * b.width) / canvas.width, clientY: b.top + (py * b.height) / canvas.height };
      },
      canvasWidth() { return canvas.width; },
      canvasHeight() { return canvas.height; },
      // A pointer event's place in the canvas's pixels.
      canvasPoint(e) {
        const b = canvas.getBoundingClientRect();
        return [Math.round(((e.clientX - b.left) * canvas.width) / b.width), Math.round(((e.clientY - b.top) * canvas.height) / b.height)];
      },
    };
  }

  // ---- Sound: a context made on the first gesture, as browsers require ----

  const kChipRate = 49716;
  const sound = {
    ctx: null,
    node: null,     // the worklet, or a script processor where worklets are not available
    gain: null,
    starting: null, // the promise of start()
    fallback: [],   // what the script processor plays
    waiters: [],    // called at the audio clock's next tick
    volume: 0.8,
    muted: false,
    gestured: false,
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
      this.setVolume(this.volume, this.muted);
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
    running() { return !!(this.ctx && this.ctx.state === "running" && this.node); },
    // Whether sound can be played: the output runs, or the page has had a gesture (the output
    // is then started and this waits for it).
    async ready() {
      if (this.running()) return true;
      const active = navigator.userActivation ? navigator.userActivation.hasBeenActive : this.gestured;
      if (!active && !this.gestured) return false;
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
      if (this.running()) this.waiters.push(f);
      else setTimeout(f, 20);
    },
    // Hands samples to the output; false when there is none to hand them to.
    play(samples) {
      if (!this.running()) return false;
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
    setVolume(volume, muted) {
      this.volume = volume;
      this.muted = muted;
      if (this.gain) this.gain.gain.value = muted ? 0 : volume;
    },
    state() { return this.ctx ? this.ctx.state + (this.node && this.node.port ? " worklet" : " script") : "none"; },
  };

  // ---- Keys ----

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

  // ---- The pointer: mouse buttons, and touch ----

  // A touch held this long is a right click (ms).
  const kLongPressMs = 500;

  // Passes the canvas's pointer to the machine: move(e) for the pointer's place and
  // button(b, down) for its buttons. Touch: a tap is a left click, a long press a right click
  // (pressed once held, let go with the touch), and with twoFingers a tap of two fingers is
  // both buttons. middleAsBoth: the middle button presses left and right at once.
  function attachPointer(canvas, { move, button, enabled, middleAsBoth = false, twoFingers = false }) {
    const touches = new Map();   // pointerId -> true while down
    const touch = { timer: 0, right: false, both: false, first: -1 };
    // The machine's buttons as last told (bit 0 left, 1 right, 2 middle).
    let told = 0;

    // Tells the machine which of its buttons the mouse's buttons now hold (e.buttons: 1 left,
    // 2 right, 4 middle). A second button pressed while one is held comes as a pointer move,
    // so every pointer event of the mouse is looked at.
    function mouseButtons(e) {
      const m = e.buttons;
      const middle = (m & 4) !== 0;
      const want = ((m & 1) || (middleAsBoth && middle) ? 1 : 0) | ((m & 2) || (middleAsBoth && middle) ? 2 : 0) |
        (!middleAsBoth && middle ? 4 : 0);
      if (want === told) return;
      move(e);
      for (let b = 0; b < 3; ++b) {
        const bit = 1 << b;
        if ((want & bit) && !(told & bit)) button(b, true);
      }
      for (let b = 0; b < 3; ++b) {
        const bit = 1 << b;
        if (!(want & bit) && (told & bit)) button(b, false);
      }
      told = want;
    }

    function touchDown(e) {
      touches.set(e.pointerId, true);
      if (touches.size === 2 && twoFingers && touch.timer) {
        // A second finger while the first still waits: both buttons.
        clearTimeout(touch.timer);
        touch.timer = 0;
        touch.both = true;
        button(0, true);
        button(1, true);
        return;
      }
      if (touches.size > 1) return;
      touch.first = e.pointerId;
      touch.right = false;
      touch.both = false;
      move(e);
      clearTimeout(touch.timer);
      touch.timer = setTimeout(() => {
        touch.timer = 0;
        touch.right = true;
        button(1, true);
      }, kLongPressMs);
    }

    function touchUp(e) {
      if (!touches.delete(e.pointerId)) return;
      if (touch.both) {
        if (touches.size === 0) {
          button(0, false);
          button(1, false);
          touch.both = false;
        }
        return;
      }
      if (e.pointerId !== touch.first) return;
      move(e);
      if (touch.timer) {
        clearTimeout(touch.timer);
        touch.timer = 0;
        button(0, true);
        button(0, false);
      } else if (touch.right) {
        button(1, false);
        touch.right = false;
      }
      touch.first = -1;
    }

    canvas.addEventListener("pointermove", (e) => {
      if (!enabled()) return;
      if (e.pointerType === "touch") {
        if (e.pointerId === touch.first) move(e);
        return;
      }
      move(e);
      mouseButtons(e);
    });
    canvas.addEventListener("pointerdown", (e) => {
      canvas.focus();
      e.preventDefault();
      if (!enabled()) return;
      if (e.pointerType === "touch") return touchDown(e);
      canvas.setPointerCapture(e.pointerId);
      mouseButtons(e);
    });
    canvas.addEventListener("pointerup", (e) => {
      e.preventDefault();
      if (!enabled()) return;
      if (e.pointerType === "touch") return touchUp(e);
      mouseButtons(e);
    });
    canvas.addEventListener("pointercancel", (e) => {
      if (e.pointerType !== "touch") {
        if (enabled()) mouseButtons({ buttons: 0, clientX: e.clientX, clientY: e.clientY });
        return;
      }
      if (!touches.delete(e.pointerId)) return;
      clearTimeout(touch.timer);
      touch.timer = 0;
      if (touch.right) button(1, false);
      if (touch.both && touches.size === 0) {
        button(0, false);
        button(1, false);
      }
      touch.right = touch.both = false;
    });
    canvas.addEventListener("contextmenu", (e) => e.preventDefault());
    canvas.addEventListener("auxclick", (e) => e.preventDefault());
  }

  // ---- The host object of a module instance ----

  // The object the web back end of one module instance calls (Module.voqPage). `on` holds the
  // page's handlers: present(cursorShown, pictureRgba), played(samples, played), progress(bytes), tell(what),
  // waitForSound() (a promise) and queued(event).
  // The hosts of the instances that may still wait for frames.
  const liveHosts = new Set();
  document.addEventListener("visibilitychange", () => {
    if (!document.hidden) return;
    for (const h of liveHosts) {
      if (h.stopped) liveHosts.delete(h);
      else h.hidden();
    }
  });

  function createHost(screen, on) {
    const waitingFrames = new Set();
    const host = {
      stopped: false,
      events: [],
      mod: null,
      nextFrame() {
        return new Promise((resolve) => {
          let done = false;
          const go = () => {
            if (done) return;
            done = true;
            waitingFrames.delete(go);
            if (!host.stopped) resolve();
          };
          requestAnimationFrame(() => {
            screen.frameBegins();
            go();
          });
          // A background tab paints no frames: the machine follows the audio clock there, so
          // that a song goes on.
          if (document.hidden) sound.afterTick(go);
          else waitingFrames.add(go);
        });
      },
      // The waits for a frame are taken over by the audio clock when the page is hidden.
      hidden() {
        for (const go of waitingFrames) sound.afterTick(go);
        waitingFrames.clear();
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
        if (on.queued) on.queued(event);
        if (host.mod && host.pendingIndex) host.mod.HEAP32[host.pendingIndex] += 1;
      },
      key(code, typed, mods) { host.queue({ kind: 1, ints: [mods, 0, 0, 0], text: code + "\t" + typed }); },
      pointer(e) {
        const [x, y] = screen.canvasPoint(e);
        host.queue({ kind: 2, ints: [x, y, screen.canvasWidth(), screen.canvasHeight()] });
      },
      button(b, down) { host.queue({ kind: 3, ints: [b, down ? 1 : 0, 0, 0] }); },
      present(shownRgba, pictureRgba, w, h, cursorShown) {
        if (host.stopped) return;
        screen.present(shownRgba, pictureRgba, w, h);
        if (on.present) on.present(cursorShown, pictureRgba);
      },
      play(samples) {
        if (host.stopped) return;
        const played = sound.play(samples);
        if (on.played) on.played(samples, played);
      },
      progress(bytes) { if (!host.stopped && on.progress) on.progress(bytes); },
      waitForSound() {
        if (host.stopped) return new Promise(() => {});
        return on.waitForSound ? on.waitForSound() : sound.ready();
      },
      tell(what) { if (!host.stopped && on.tell) on.tell(what); },
    };
    liveHosts.add(host);
    return host;
  }

  // Makes a module instance from the compiled module `wasm` with `create` (the module's
  // factory) and the host object; resolves to the instance.
  function instantiate(create, wasm, host, extra) {
    return create(Object.assign({
      voqPage: host,
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm));
        return {};
      },
      print: (s) => console.log(s),
      printErr: (s) => console.warn(s),
    }, extra || {}));
  }

  // Compiles a module's code once.
  function compile(url) {
    return fetch(url).then((r) => {
      if (!r.ok) throw new Error("cannot load " + url + " (HTTP " + r.status + ")");
      return WebAssembly.compileStreaming ? WebAssembly.compileStreaming(r) : r.arrayBuffer().then((b) => WebAssembly.compile(b));
    });
  }

  return { createScreen, sound, modifiers, browserKey, attachPointer, createHost, instantiate, compile };
})();
