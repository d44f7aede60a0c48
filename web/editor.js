// The editor page: voqbrush in a module instance of its own, on the page's canvas, with the
// page's folder (/files in the module, kept in IndexedDB) for its Load and Save. A file picked
// or dropped goes into the folder; a Save is also downloaded under its name; the commands not
// yet saved are kept whenever the page is hidden or closed, and offered at the next start.
//
// window.voqEditor (for tests and for people poking at it): state ("starting", "running",
// "ended"), pointFor(x, y) (the page coordinates of the centre of picture pixel (x, y)),
// recovered (the unsaved commands found at start, as text, or null), files() (the folder's
// names), and the times of the last pointer event and of the last picture shown.
"use strict";

(() => {
  const M = window.VoqMachinePage;
  const sound = M.sound;
  const $ = (id) => document.getElementById(id);
  const canvas = $("screen");
  const statusLine = $("status");
  const fileList = $("files");
  const dropZone = $("drop");

  // The folder's place in the module, and the name the native editor gives its recovery file.
  const kFolder = "/files";
  const kRecoveryName = "voqbrush-recovered.voq";

  const screen = M.createScreen(canvas);
  // The picture last seen changed, while editor.watchPicture is set.
  let watched = null;
  let mod = null;
  let host = null;

  const editor = (window.voqEditor = {
    state: "starting",
    recovered: null,
    lastPointerMs: 0,   // when the browser took the last pointer event (its timeStamp)
    lastPresentMs: 0,   // when a changed picture last reached the canvas
    firstPictureMs: 0,  // when the first picture with anything on it did (the menu)
    audioSamples: 0,    // samples the machine made
    audioPlayed: 0,     // samples handed to the page's audio output (after the first gesture)
    watchPicture: false,     // set: lastPictureChangeMs notes when the picture itself changes
    lastPictureChangeMs: 0,
    pointFor(x, y) {
      const p = screen.pointFor(x, y);
      return { clientX: p.clientX, clientY: p.clientY };
    },
    files() { return folderNames(); },
    // The picture without the cursor: { width, height, rgba (base64) }.
    picturePixels() { return screen.pixels(); },
    // Puts a file the page may write (a FileSystemFileHandle) into the folder, as "Open from
    // disk" does: a Save of its name writes back to it. Resolves to the name in the folder.
    async openHandle(handle) {
      const name = await addFile(await handle.getFile());
      if (name) {
        handles.set(name, handle);
        keepHandles();
      }
      return name;
    },
  });

  function say(text) { statusLine.textContent = text; }

  // Whether the picture holds anything but black.
  function somethingDrawn() {
    const c = screen.picture;
    if (!c.width) return false;
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    for (let i = 0; i < d.length; i += 4) if (d[i] | d[i + 1] | d[i + 2]) return true;
    return false;
  }

  // ---- The unsaved commands, kept in IndexedDB (one record) ----

  // The connection, opened once at start, so that a page that is being closed only has to
  // start a transaction (there is no time for more).
  let connection = null;
  function db() {
    if (connection) return Promise.resolve(connection);
    return new Promise((resolve, reject) => {
      const r = indexedDB.open("voqbrush-page", 1);
      r.onupgradeneeded = () => r.result.createObjectStore("kept");
      r.onsuccess = () => resolve((connection = r.result));
      r.onerror = () => reject(r.error);
    });
  }
  // Runs action on the store in one transaction; started at once when the connection is open.
  function kept(action) {
    const run = (d) => new Promise((resolve, reject) => {
      const t = d.transaction("kept", "readwrite");
      const r = action(t.objectStore("kept"));
      t.oncomplete = () => resolve(r && r.result);
      t.onerror = () => reject(t.error);
      if (t.commit) t.commit();
    });
    return connection ? run(connection) : db().then(run);
  }
  const readUnsaved = () => kept((s) => s.get("unsaved"));
  // Files opened from disk where the browser lets the page write them back (the File System
  // Access API): the folder's name -> the file's handle, kept with the folder.
  const handles = new Map();
  const readHandles = () => kept((s) => s.get("handles"));
  const keepHandles = () => kept((s) => s.put(handles, "handles")).catch((e) => console.warn("handles not kept:", e));
  const forgetUnsaved = () => kept((s) => s.delete("unsaved"));

  // Keeps what the editor has not saved (or forgets it once everything is saved).
  function keepUnsaved() {
    if (!mod || editor.state !== "running") return;
    const n = mod._voq_edit_unsaved_length();
    if (n) {
      const at = mod._voq_edit_buffer();
      const bytes = mod.HEAPU8.slice(at, at + n);
      kept((s) => s.put(bytes, "unsaved")).catch((e) => console.warn("unsaved commands not kept:", e));
    } else {
      forgetUnsaved().catch(() => {});
    }
  }
  document.addEventListener("visibilitychange", () => { if (document.hidden) keepUnsaved(); });
  window.addEventListener("pagehide", keepUnsaved);

  // ---- The folder ----

  function folderNames() {
    if (!mod) return [];
    try {
      return mod.FS.readdir(kFolder).filter((n) => n !== "." && n !== ".." && !n.startsWith(".")).sort();
    } catch (e) {
      return [];
    }
  }

  // Writes the folder to IndexedDB.
  function persist() {
    if (mod) mod.FS.syncfs(false, (err) => { if (err) console.warn("the folder was not kept:", err); });
  }

  // A Save of `name`: written back to the file it came from when the page may, else downloaded.
  async function saved(name) {
    const handle = handles.get(name);
    if (handle) {
      try {
        const may = (h) => (h.queryPermission ? h.queryPermission({ mode: "readwrite" }) : "granted");
        if ((await may(handle)) === "granted" ||
            (await handle.requestPermission({ mode: "readwrite" })) === "granted") {
          const w = await handle.createWritable();
          await w.write(mod.FS.readFile(kFolder + "/" + name));
          await w.close();
          say(name + " saved in the folder and written back to the file it came from.");
          return;
        }
      } catch (e) {
        console.warn("could not write " + name + " back:", e);
      }
    }
    download(name);
    say(name + " saved in the folder and downloaded.");
  }

  function download(name) {
    const bytes = mod.FS.readFile(kFolder + "/" + name);
    const a = document.createElement("a");
    a.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 5000);
  }

  function listFiles() {
    fileList.textContent = "";
    if (!folderNames().length) {
      const li = document.createElement("li");
      li.textContent = "The folder is empty.";
      fileList.appendChild(li);
    }
    for (const name of folderNames()) {
      const li = document.createElement("li");
      const label = document.createElement("span");
      label.className = "name";
      label.textContent = name;
      const size = document.createElement("span");
      size.className = "size";
      size.textContent = mod.FS.stat(kFolder + "/" + name).size + " B";
      const get = document.createElement("button");
      get.type = "button";
      get.textContent = "Download";
      get.title = "Download " + name;
      get.addEventListener("click", () => { download(name); canvas.focus(); });
      const del = document.createElement("button");
      del.type = "button";
      del.textContent = "Delete";
      del.title = "Delete " + name + " from the folder";
      del.addEventListener("click", () => {
        mod.FS.unlink(kFolder + "/" + name);
        if (handles.delete(name)) keepHandles();
        persist();
        listFiles();
        canvas.focus();
      });
      li.append(label, size, get, del);
      fileList.appendChild(li);
    }
  }

  // A file from the visitor's disk goes into the folder under its own name.
  async function addFile(file) {
    if (!mod) return;
    const name = file.name.replace(/[/\\]/g, "_");
    mod.FS.writeFile(kFolder + "/" + name, new Uint8Array(await file.arrayBuffer()));
    persist();
    listFiles();
    say(name + " is in the folder: Load finds it by its name.");
    // A file of the same name from elsewhere is no longer the one a handle writes to.
    if (handles.delete(name)) keepHandles();
    canvas.focus();
    return name;
  }

  // ---- Input ----

  window.addEventListener("keydown", (e) => {
    if (M.browserKey(e) || e.key === "Tab") return;
    const t = e.target;
    if (t && t !== canvas && t.closest && t.closest("aside, header, #offer")) return;
    if (!host || editor.state !== "running") return;
    host.key(e.code, [...e.key].length === 1 ? e.key : "", M.modifiers(e));
    e.preventDefault();
  });
  for (const type of ["pointerdown", "keydown"]) {
    window.addEventListener(type, (e) => {
      if (type === "keydown" && M.browserKey(e)) return;
      sound.gestured = true;
      sound.start();
    }, { capture: true });
  }
  M.attachPointer(canvas, {
    enabled: () => !!host && editor.state === "running",
    move: (e) => {
      editor.lastPointerMs = e.timeStamp || performance.now();
      host.pointer(e);
    },
    button: (b, down) => host.button(b, down),
    middleAsBoth: true,
    twoFingers: true,
  });

  // Where the browser offers it, a file opened from disk can be written back by a Save.
  if (window.showOpenFilePicker) {
    const b = $("open-disk");
    b.hidden = false;
    b.addEventListener("click", async () => {
      try {
        const [handle] = await window.showOpenFilePicker({ multiple: false });
        await handle.requestPermission({ mode: "readwrite" }).catch(() => {});
        await editor.openHandle(handle);
      } catch (e) {
        if (e.name !== "AbortError") console.warn("open from disk:", e);
      }
      canvas.focus();
    });
  }

  $("add").addEventListener("change", (e) => {
    const f = e.target.files && e.target.files[0];
    e.target.value = "";
    if (f) addFile(f);
  });
  for (const type of ["dragenter", "dragover"]) {
    document.body.addEventListener(type, (e) => {
      e.preventDefault();
      dropZone.classList.add("dropping");
    });
  }
  document.body.addEventListener("dragleave", () => dropZone.classList.remove("dropping"));
  document.body.addEventListener("drop", (e) => {
    e.preventDefault();
    dropZone.classList.remove("dropping");
    const f = e.dataTransfer && e.dataTransfer.files && e.dataTransfer.files[0];
    if (f) addFile(f);
  });

  // ---- Start ----

  // Asks whether to recover the kept commands; resolves to true or false.
  function offer(bytes) {
    $("offer-text").textContent = "This page kept " + bytes.length + " bytes of commands that were not saved " +
      "when it was last closed. Recover them into the editor?";
    $("offer").hidden = false;
    return new Promise((resolve) => {
      $("offer-yes").onclick = () => resolve(true);
      $("offer-no").onclick = () => resolve(false);
    }).finally(() => {
      $("offer").hidden = true;
      canvas.focus();
    });
  }

  async function start() {
    if (location.protocol === "file:") {
      say("This page has to be served over HTTP, not opened as a file: run python3 -m http.server -d " +
        decodeURIComponent(location.pathname.replace(/\/[^/]*$/, "")) + " and open http://localhost:8000/edit.html .");
      return;
    }
    let wasm;
    try {
      // The page's head has started it.
      wasm = await (window.voqModuleCode || M.compile("voqedit.wasm"));
    } catch (e) {
      say("The editor cannot start: " + e.message + ". Reload the page to try again.");
      return;
    }
    host = M.createHost(screen, {
      present(cursorShown, rgba) {
        editor.lastPresentMs = performance.now();
        if (!editor.firstPictureMs && somethingDrawn()) editor.firstPictureMs = editor.lastPresentMs;
        if (editor.watchPicture) {
          const now = new Uint32Array(rgba.buffer, rgba.byteOffset, rgba.length >> 2);
          const was = watched;
          if (!was || was.length !== now.length || now.some((v, i) => v !== was[i])) {
            editor.lastPictureChangeMs = editor.lastPresentMs;
            watched = now.slice();
          }
        }
      },
      played(samples, played) {
        editor.audioSamples += samples.length;
        if (played) editor.audioPlayed += samples.length;
      },
      tell() {},
    });
    mod = await M.instantiate(createVoqEditor, wasm, host);
    host.mod = mod;
    // A Save writes a hidden new file and renames it onto the name typed: that is when the
    // saved file is whole, so it is downloaded then and the folder kept.
    const rename = mod.FS.rename;
    mod.FS.rename = (from, to) => {
      rename(from, to);
      const path = to.startsWith("/") ? to : mod.FS.cwd() + "/" + to;
      const name = path.split("/").pop();
      if (path === kFolder + "/" + name && !name.startsWith(".")) {
        persist();
        listFiles();
        saved(name);
      }
    };
    let unsaved = null;
    try {
      const kept = await readHandles();
      if (kept) for (const [n, h] of kept) handles.set(n, h);
      unsaved = await readUnsaved();
    } catch (e) {
      console.warn("the kept commands could not be read:", e);
    }
    let file = "";
    if (unsaved && unsaved.length) {
      editor.recovered = String.fromCharCode.apply(null, unsaved);
      if (await offer(unsaved)) file = kRecoveryName;
      else await forgetUnsaved().catch(() => {});
    }
    // The folder is mounted and read by the program's first step; the recovered commands go
    // there as the native editor's recovery file, and are loaded from it as Load loads a file.
    host.folderReady = async () => {
      if (file) {
        file = freeRecoveryName();
        mod.FS.writeFile(kFolder + "/" + file, unsaved);
        persist();
        await forgetUnsaved().catch(() => {});
      }
      host.loading = file;
      listFiles();
    };
    editor.state = "running";
    say("voqbrush runs: click a menu item with the left button.");
    const run = mod.ccall("voq_edit_start", null, [], [], { async: true });
    run.then(ended, ended);
  }

  // The first free name of the native editor's recovery files: voqbrush-recovered.voq, then
  // voqbrush-recovered-2.voq, -3, ...
  function freeRecoveryName() {
    const names = new Set(folderNames());
    for (let k = 1; ; ++k) {
      const name = k === 1 ? kRecoveryName : "voqbrush-recovered-" + k + ".voq";
      if (!names.has(name)) return name;
    }
  }

  function ended() {
    editor.state = "ended";
    persist();
    listFiles();
    forgetUnsaved().catch(() => {});
    say("voqbrush has ended. Reload the page to start it again.");
  }

  start();
})();
