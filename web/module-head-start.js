  // The module is fetched and compiled as it arrives while the rest of the page loads; the
  // page's script takes it from here (a failure is reported there).
  if (location.protocol !== "file:") {
    window.voqModuleCode = fetch("@MODULE@").then((r) => {
      if (!r.ok) throw new Error("cannot load @MODULE@ (HTTP " + r.status + ")");
      return WebAssembly.compileStreaming ? WebAssembly.compileStreaming(r) : r.arrayBuffer().then((b) => WebAssembly.compile(b));
    });
    window.voqModuleCode.catch(() => {});
  }
