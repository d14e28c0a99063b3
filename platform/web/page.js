// The page around the game: it loads the WebAssembly and the glyph atlas,
// shows the picture at a whole factor, turns the page's events into the
// game's keys, runs the game's steps on a timer only while the game has work
// (none on the title, one per tick in a stage, none while the tab is
// hidden), and keeps the settings file in localStorage.
//
// ?seed=N (0 to 2^64 - 1) names the first run, as the desktop's --seed N:
// its layouts come from N, each later run's from a sequence N starts.
// Test hooks, as the desktop tests' fixed clock: ?clock=N starts a clock
// that moves only through window.mirelvonTest.setClock(ms); ?touch=1 shows
// the touch keys anywhere.
"use strict";
(function () {
  const KEY = "Mirelvon.ini";
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById("screen");
  const stage = document.getElementById("stage");
  const messages = document.getElementById("messages");
  const context = canvas.getContext("2d", { alpha: false });
  let game = null;         // the WebAssembly module once it runs
  let timer = null;        // the next step, when one is due
  let picture = [canvas.width, canvas.height];
  let scale = 1;           // the window's factor the game chose
  let fullscreenWanted = false;
  let testClock = params.has("clock") ? Number(params.get("clock")) : null;

  // --- messages on the page, never a box that stops the game -------------
  function say(text, note) {
    const last = messages.lastElementChild;
    if (last && last.textContent === text) return; // said already
    const p = document.createElement("p");
    p.textContent = text;
    if (note) p.className = "note";
    messages.appendChild(p);
    while (messages.childElementCount > 4) messages.firstElementChild.remove();
    layout();
  }

  // --- the picture ---------------------------------------------------------
  // The room for the picture in device pixels: the page less the keys and
  // buttons under it, or the whole screen in fullscreen.
  function room() {
    const dpr = window.devicePixelRatio || 1;
    if (document.fullscreenElement)
      return [Math.floor(window.innerWidth * dpr), Math.floor(window.innerHeight * dpr)];
    let below = 0;
    for (const id of ["touch", "bar", "messages"]) {
      const e = document.getElementById(id);
      const style = getComputedStyle(e);
      if (style.display !== "none")
        below += e.offsetHeight + parseFloat(style.marginTop) + parseFloat(style.marginBottom);
    }
    return [Math.floor(document.documentElement.clientWidth * dpr),
            Math.floor(Math.max(window.innerHeight - below, 0) * dpr)];
  }
  function largest(r) {
    return Math.max(1, Math.floor(Math.min(r[0] / picture[0], r[1] / picture[1])));
  }
  function layout() {
    const dpr = window.devicePixelRatio || 1;
    const r = room();
    const factor = document.fullscreenElement ? largest(r) : Math.min(scale, largest(r));
    canvas.style.width = (picture[0] * factor) / dpr + "px";
    canvas.style.height = (picture[1] * factor) / dpr + "px";
  }

  // --- what the game asks of the page (platform/web/*.cpp) ----------------
  const page = {
    showError: (text) => say(text, false),
    openWindow(width, height) {
      canvas.width = width;
      canvas.height = height;
      picture = [width, height];
    },
    screenFacts() {
      const r = room();
      return [r[0], r[1], largest(r)];
    },
    setScale(width, height, s) {
      picture = [width, height];
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      scale = s;
      layout();
    },
    setFullscreen(on) {
      if (!on) {
        fullscreenWanted = false;
        if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
        return true;
      }
      // Only a key or a click may ask for it.
      if (!document.fullscreenEnabled || (navigator.userActivation && !navigator.userActivation.isActive))
        return false;
      fullscreenWanted = true;
      stage.requestFullscreen().catch((e) => {
        say("Fullscreen was refused: " + e.message);
        if (fullscreenWanted) leftFullscreen();
      });
      return true;
    },
    showWindow() {
      canvas.style.visibility = "visible";
    },
    present(rgba, width, height, x, y, w, h) {
      context.putImageData(new ImageData(rgba, width, height), 0, 0, x, y, w, h);
      if (window.mirelvonFirstFrameMs === undefined) window.mirelvonFirstFrameMs = performance.now();
    },
    now: () => (testClock !== null ? testClock : Math.floor(performance.now())),
    seed() {
      try {
        const s = params.has("seed") ? BigInt.asUintN(64, BigInt(params.get("seed"))) : null;
        if (s !== null) return [Number(s & 0xffffffffn), Number(s >> 32n)];
      } catch (e) {
        say("?seed= takes a whole number: the runs are not named by it.");
      }
      const r = new Uint32Array(2);
      crypto.getRandomValues(r);
      return [r[0], r[1]];
    },
    padsAttached() {
      const pads = navigator.getGamepads ? navigator.getGamepads() : [];
      for (const p of pads) if (p && p.connected) return true;
      return false;
    },
    // The desktop's mapping on the browser's standard layout: the D-pad and
    // the left stick, A (0) and Start (9) for Return, B (1) and Back (8) for Esc.
    padsRead() {
      const out = [];
      const pads = navigator.getGamepads ? navigator.getGamepads() : [];
      for (const p of pads) {
        if (!p || !p.connected) continue;
        const down = (i) => (p.buttons[i] ? p.buttons[i].pressed : false);
        const bits = (down(12) ? 1 : 0) | (down(13) ? 2 : 0) | (down(14) ? 4 : 0) | (down(15) ? 8 : 0) |
                     (down(0) ? 16 : 0) | (down(1) ? 32 : 0) | (down(9) ? 64 : 0) | (down(8) ? 128 : 0);
        const axis = (i) => Math.max(-32768, Math.min(32767, Math.round((p.axes[i] || 0) * 32767)));
        out.push([p.index + 1, bits, axis(0), axis(1)]);
      }
      return out;
    },
    // The file as one character per byte; undefined when there is none,
    // null when the page has no storage.
    storageRead() {
      try {
        const text = window.localStorage.getItem(KEY);
        return text === null ? undefined : text;
      } catch (e) {
        return null;
      }
    },
    storageWrite(text) {
      try {
        window.localStorage.setItem(KEY, text);
        return 0;
      } catch (e) {
        return e && (e.name === "QuotaExceededError" || e.code === 22) ? 2 : 1;
      }
    },
    // A character the atlas lacks, drawn by the browser's own text.
    drawGlyph(em, lineHeight, ascent, codePoint) {
      window.mirelvonGlyphsDrawnByPage = (window.mirelvonGlyphsDrawnByPage || 0) + 1;
      const ch = String.fromCodePoint(codePoint);
      const c = document.createElement("canvas").getContext("2d", { willReadFrequently: true });
      c.font = em + 'px "IPAGothic", "IPAゴシック", "MS Gothic", monospace';
      const advance = Math.round(c.measureText(ch).width);
      const width = Math.max(advance + 2, 1);
      c.canvas.width = width;
      c.canvas.height = lineHeight;
      c.font = em + 'px "IPAGothic", "IPAゴシック", "MS Gothic", monospace';
      c.fillStyle = "#fff";
      c.textBaseline = "alphabetic";
      c.fillText(ch, 1, ascent);
      const pixels = c.getImageData(0, 0, width, lineHeight).data;
      const coverage = new Uint8Array(width * lineHeight);
      for (let i = 0; i < coverage.length; i++) coverage[i] = pixels[i * 4 + 3];
      return { width: width, height: lineHeight, originX: 1, advance: advance, coverage: coverage };
    },
  };

  // --- steps: only when the game has work ---------------------------------
  function step() {
    if (timer !== null) {
      clearTimeout(timer);
      timer = null;
    }
    if (!game || document.hidden) return;
    const wait = game._mirelvon_step();
    if (wait >= 0) timer = setTimeout(step, wait);
  }
  // Whether the game or its window took the key.
  function key(code, alt, repeat) {
    if (!game) return false;
    const taken = game._mirelvon_key(code, alt ? 1 : 0, repeat ? 1 : 0) !== 0;
    step();
    return taken;
  }
  function leftFullscreen() {
    // The browser left fullscreen by itself (Esc): the game is told, once.
    if (fullscreenWanted) key(0x7a, false, false);
    layout();
  }

  // The browser's keys as Windows' virtual-key codes, which the game routes
  // (every key-down counts, auto-repeat included).
  const keyCodes = {
    ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40, Enter: 13, Escape: 27, F11: 0x7a,
    "+": 0xbb, "=": 0xbb, "-": 0xbd, NumpadAdd: 0x6b, NumpadSubtract: 0x6d,
  };
  window.addEventListener("keydown", (e) => {
    if (e.ctrlKey || e.metaKey || e.target instanceof HTMLInputElement) return;
    const code = keyCodes[e.code] || keyCodes[e.key];
    // A key the game took: no scrolling by the arrows, no browser fullscreen.
    if (code !== undefined && key(code, e.altKey, e.repeat)) e.preventDefault();
  });

  // Touch keys: a press is a key, held it repeats as a key does.
  for (const b of document.querySelectorAll("#touch button")) {
    let repeat = null;
    const stop = () => {
      clearTimeout(repeat);
      repeat = null;
    };
    b.addEventListener("pointerdown", (e) => {
      e.preventDefault();
      stop();
      const code = Number(b.dataset.key);
      key(code, false, false);
      const again = (delay) => {
        repeat = setTimeout(() => {
          key(code, false, true);
          again(60);
        }, delay);
      };
      if (code !== 13 && code !== 27) again(400);
    });
    for (const end of ["pointerup", "pointercancel", "pointerleave"]) b.addEventListener(end, stop);
    b.addEventListener("contextmenu", (e) => e.preventDefault());
  }
  if (params.get("touch") === "1" || (window.matchMedia && matchMedia("(pointer: coarse)").matches))
    document.body.classList.add("touch");

  document.getElementById("fullscreen").addEventListener("click", () => {
    key(0x7a, false, false);
    canvas.focus();
  });
  document.addEventListener("fullscreenchange", () => {
    if (!document.fullscreenElement) leftFullscreen();
    else layout();
  });
  window.addEventListener("resize", layout);
  document.addEventListener("visibilitychange", () => {
    if (document.hidden) {
      clearTimeout(timer);
      timer = null;
    } else if (game) {
      game._mirelvon_repaint_all();
      step();
    }
  });
  window.addEventListener("pagehide", () => {
    if (game) game._mirelvon_save();
  });
  // Another tab saved: the title reads the file again.
  window.addEventListener("storage", (e) => {
    if (game && (e.key === KEY || e.key === null)) {
      game._mirelvon_storage_changed();
      step();
    }
  });
  window.addEventListener("gamepadconnected", () => step());

  // --- the file to carry between the browser and the desktop --------------
  document.getElementById("download").addEventListener("click", () => {
    if (game) game._mirelvon_save();
    const text = page.storageRead();
    if (text === null) return say("This browser keeps no storage for this page: there is no file to download.");
    const bytes = new Uint8Array((text || "").length);
    for (let i = 0; i < bytes.length; i++) bytes[i] = text.charCodeAt(i) & 255;
    const a = document.createElement("a");
    a.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    a.download = KEY;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  });
  document.getElementById("load").addEventListener("change", (e) => {
    const input = e.target;
    const file = input.files && input.files[0];
    input.value = "";
    if (!file || !game) return;
    if (file.size > 1 << 20) return say(file.name + " is too large for a settings file: nothing was loaded.");
    file.arrayBuffer().then((buffer) => {
      const bytes = new Uint8Array(buffer);
      const p = game._malloc(bytes.length + 1);
      game.HEAPU8.set(bytes, p);
      const loaded = game._mirelvon_load_file(p, bytes.length);
      if (loaded === 1)
        say(file.name + " was loaded: its settings are taken and its ranking merged with this browser's.", true);
      else if (loaded === 2)
        say(file.name + " is not a Mirelvon settings file (none of its sections is there): nothing was changed.");
      else say("A file is loaded on the title screen: finish or give up the run first.");
      step();
      canvas.focus();
    }, (err) => say(file.name + " could not be read: " + err.message));
  });

  // --- the test hooks --------------------------------------------------------
  window.mirelvonTest = {
    setClock(ms) {
      testClock = ms;
      step();
    },
    state: () => (game ? game._mirelvon_state() : 0),
    timerPending: () => timer !== null,
  };

  // --- loading ------------------------------------------------------------------
  function failed(what) {
    say("The game could not be loaded: " + what + ". Reload the page to try again.");
  }
  const glyphs = fetch("glyphs.bin").then((r) => {
    if (!r.ok) throw new Error("glyphs.bin: " + r.status + " " + r.statusText);
    return r.arrayBuffer();
  });
  const script = document.createElement("script");
  script.src = "mirelvon.js";
  script.onerror = () => failed("mirelvon.js did not arrive");
  script.onload = () => {
    createMirelvon({ page: page, onAbort: (what) => failed(String(what)) })
      .then((module) => {
        return glyphs.then(
          (buffer) => {
            const bytes = new Uint8Array(buffer);
            const p = module._malloc(bytes.length + 1);
            module.HEAPU8.set(bytes, p);
            module._mirelvon_set_glyphs(p, bytes.length);
            return module;
          },
          (err) => {
            say("The game's letters could not be loaded (" + err.message + "): the browser draws them instead.");
            return module;
          });
      })
      .then((module) => {
        if (!module._mirelvon_start()) return;
        game = module;
        canvas.focus();
        step();
      })
      .catch((err) => failed(err && err.message ? err.message : String(err)));
  };
  document.body.appendChild(script);
})();
