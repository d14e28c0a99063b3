// The page around the game: it loads the WebAssembly and the glyph atlas,
// shows the picture at a whole factor, turns the page's events into the
// game's keys, runs the game's steps on a timer only while the game has work
// (none on the title, one per tick in a stage, none while the tab is
// hidden), keeps the settings file and the replays of finished runs in
// localStorage, checks and plays a replay the player opens (several opened
// at once make a table of them, checked on a worker of the page's own), and has a
// service worker keep the page for offline play.
//
// ?seed=N (0 to 2^64 - 1) names the first run, as the desktop's --seed N:
// its layouts come from N, each later run's from a sequence N starts.
// #run=... in the address plays a run sent as a link, then says whether it
// verified; #challenge=... starts the first run on a challenge's layouts
// and settings, not ranked and writing no setting (session/ReplayLink.h).
// The kept runs are listed under "Your runs", each with its file, its
// link and its challenge.
// Test hooks, as the desktop tests' fixed clock: ?clock=N starts a clock
// that moves only through window.mirelvonTest.setClock(ms); ?touch=1 shows
// the touch keys anywhere.
"use strict";
(function () {
  const KEY = "Mirelvon.ini";
  const REPLAYS_KEY = "Mirelvon.replays"; // platform/web/PageReplays.h
  const REPLAY_MAX_BYTES = 8 << 20; // a replay's own bound (session/ReplayFormat.h)
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById("screen");
  const stage = document.getElementById("stage");
  const messages = document.getElementById("messages");
  const verdict = document.getElementById("verdict");
  const linked = document.getElementById("linked");
  const runsBox = document.getElementById("runs");
  const runsList = document.getElementById("runs-list");
  const context = canvas.getContext("2d", { alpha: false });
  let game = null;         // the WebAssembly module once it runs
  let timer = null;        // the next step, when one is due
  let picture = [canvas.width, canvas.height];
  let scale = 1;           // the window's factor the game chose
  let fullscreenWanted = false;
  let testClock = params.has("clock") ? Number(params.get("clock")) : null;

  // --- messages on the page, never a box that stops the game -------------
  // One notice of each kind: a newer one takes its place, and one that no
  // longer holds is taken away (forget). The kinds: "game" (what the game
  // says), "settings" (the settings file), "replay" (a replay opened), "link"
  // (a run's link), "challenge", "saved", "page" (the page itself).
  function say(text, note, kind = "game") {
    let p = messages.querySelector('p[data-kind="' + kind + '"]');
    if (p && p.textContent === text) return; // said already
    if (p) p.remove();
    p = document.createElement("p");
    p.dataset.kind = kind;
    p.textContent = text;
    if (note) p.className = "note";
    messages.appendChild(p);
    layout();
  }
  function forget(...kinds) {
    let gone = false;
    for (const kind of kinds)
      for (const p of messages.querySelectorAll('p[data-kind="' + kind + '"]')) {
        p.remove();
        gone = true;
      }
    if (gone) layout();
  }

  // --- the picture ---------------------------------------------------------
  // The room for the picture in device pixels: the page less what stands
  // around it (the heading, the keys, the buttons, above and under it, or on
  // a touch screen in landscape the column beside it), or the whole screen
  // in fullscreen.
  function room() {
    const dpr = window.devicePixelRatio || 1;
    if (document.fullscreenElement)
      return [Math.floor(window.innerWidth * dpr), Math.floor(window.innerHeight * dpr)];
    const main = stage.parentElement;
    const style = getComputedStyle(main);
    let width = document.documentElement.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    let height = window.innerHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
    const others = Array.from(main.children).filter((e) => e !== stage && getComputedStyle(e).display !== "none");
    if (besideThePicture()) {
      let column = 0;
      for (const e of others) column = Math.max(column, e.getBoundingClientRect().width);
      width -= column + parseFloat(style.columnGap);
    } else {
      for (const e of others) height -= e.getBoundingClientRect().height + parseFloat(style.rowGap);
    }
    return [Math.floor(Math.max(width, 0) * dpr), Math.floor(Math.max(height, 0) * dpr)];
  }
  function largest(r) {
    return Math.max(1, Math.floor(Math.min(r[0] / picture[0], r[1] / picture[1])));
  }
  function layout() {
    const dpr = window.devicePixelRatio || 1;
    const r = room();
    // A touch screen has no keys for the size: the picture takes the
    // largest factor there is room for, growing when the phone is turned.
    const factor = document.fullscreenElement || touchScreen() ? largest(r) : Math.min(scale, largest(r));
    canvas.style.width = (picture[0] * factor) / dpr + "px";
    canvas.style.height = (picture[1] * factor) / dpr + "px";
  }

  // --- the settings file in localStorage ---------------------------------
  // The page keeps the file's bytes as text, one character per byte, so any
  // bytes (the desktop's, Shift-JIS names and all) come back as they went in.
  // A text with a character above U+00FF was put there some other way (by
  // hand, by another tool): its bytes are its UTF-8. A save writes such a
  // text back as UTF-8 as long as the new bytes are UTF-8 with a character
  // above U+00FF, else one character per byte: the next read gives the same
  // bytes either way.
  const aboveLatin1 = /[^\u0000-\u00ff]/;
  let storedAsUtf8 = false; // how the text read last was kept (a save reads right before it writes)
  function latin1Bytes(text) {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < bytes.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  }
  function storedText(bytes) {
    if (storedAsUtf8) {
      try {
        const text = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }).decode(bytes);
        if (aboveLatin1.test(text)) return text;
      } catch (e) {
        // not UTF-8 (any more): one character per byte
      }
    }
    let text = "";
    for (let i = 0; i < bytes.length; i += 8192)
      text += String.fromCharCode.apply(null, bytes.subarray(i, Math.min(i + 8192, bytes.length)));
    return text;
  }

  // The page's sound: a browser lets a page sound only after the player's
  // first key or tap, so the audio starts there.
  let audio = null;
  let sounding = null;
  function startAudio() {
    if (audio || !window.AudioContext) return;
    audio = new AudioContext();
  }
  window.addEventListener("keydown", startAudio, { capture: true });
  window.addEventListener("pointerdown", startAudio, { capture: true });

  // --- what the game asks of the page (platform/web/*.cpp) ----------------
  const page = {
    showError: (text) => say(text, false),
    say: (text, note) => say(text, note),
    linkRead: null, // what mirelvon_read_run_link found
    challengeOver(played) {
      // A reload plays the page's own game, not the challenge again.
      if (location.hash.startsWith("#challenge=")) history.replaceState(null, "", location.href.split("#")[0]);
      say(played ? "The challenge's run is over: it is kept under Your runs, with its link to send. " +
                   "Your own settings are back."
                 : "The challenge was left: your own game is back.", true, "challenge");
      runsStale = true;
    },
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
        say("Fullscreen was refused: " + e.message, false, "page");
        if (fullscreenWanted) leftFullscreen();
      });
      return true;
    },
    showWindow() {
      canvas.style.visibility = "visible";
    },
    // A sound of the game: mono 16-bit samples at 22050 Hz. The newest cuts
    // what is left of the last.
    playSound(samples) {
      if (!audio || document.hidden) return;
      const buffer = audio.createBuffer(1, samples.length, 22050);
      const data = buffer.getChannelData(0);
      for (let i = 0; i < samples.length; i++) data[i] = samples[i] / 32768;
      if (sounding) sounding.stop();
      sounding = audio.createBufferSource();
      sounding.buffer = buffer;
      sounding.connect(audio.destination);
      sounding.start();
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
        say("?seed= takes a whole number: the runs are not named by it.", false, "page");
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
    // the left stick, A (0) and Start (9) for Return, B (1) and Back (8) for
    // Esc, X (2) for the pause key.
    padsRead() {
      const out = [];
      const pads = navigator.getGamepads ? navigator.getGamepads() : [];
      for (const p of pads) {
        if (!p || !p.connected) continue;
        const down = (i) => (p.buttons[i] ? p.buttons[i].pressed : false);
        const bits = (down(12) ? 1 : 0) | (down(13) ? 2 : 0) | (down(14) ? 4 : 0) | (down(15) ? 8 : 0) |
                     (down(0) ? 16 : 0) | (down(1) ? 32 : 0) | (down(9) ? 64 : 0) | (down(8) ? 128 : 0) | (down(2) ? 256 : 0);
        const axis = (i) => Math.max(-32768, Math.min(32767, Math.round((p.axes[i] || 0) * 32767)));
        out.push([p.index + 1, bits, axis(0), axis(1)]);
      }
      return out;
    },
    // The file's bytes (a Uint8Array); undefined when there is none, null
    // when the page has no storage.
    storageRead() {
      let text;
      try {
        text = window.localStorage.getItem(KEY);
      } catch (e) {
        return null;
      }
      if (text === null) {
        storedAsUtf8 = false;
        return undefined;
      }
      storedAsUtf8 = aboveLatin1.test(text);
      return storedAsUtf8 ? new TextEncoder().encode(text) : latin1Bytes(text);
    },
    // 0: kept; 1: the page has no storage; 2: the storage is full.
    storageWrite(bytes) {
      try {
        window.localStorage.setItem(KEY, storedText(bytes));
        return 0;
      } catch (e) {
        return e && (e.name === "QuotaExceededError" || e.code === 22) ? 2 : 1;
      }
    },
    // The replays' text (PageReplays.cpp makes and reads it); null when
    // there is none or no storage.
    replaysRead() {
      try {
        return window.localStorage.getItem(REPLAYS_KEY);
      } catch (e) {
        return null;
      }
    },
    // 0: kept; 1: the page has no storage; 2: the storage is full. "" takes
    // the key away.
    replaysWrite(text) {
      try {
        if (text === "") window.localStorage.removeItem(REPLAYS_KEY);
        else window.localStorage.setItem(REPLAYS_KEY, text);
        runsStale = true;
        return 0;
      } catch (e) {
        return e && (e.name === "QuotaExceededError" || e.code === 22) ? 2 : 1;
      }
    },
    // What the check of an opened replay found, beside the picture.
    showVerdict(text, status) {
      verdict.textContent = text;
      verdict.className = status === 0 ? "verified" : "differs";
      verdict.hidden = false;
      layout();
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
    const wait = gameStep();
    speak();
    if (wait >= 0) timer = setTimeout(step, wait);
    if (fromLink && !fromLink.told && game._mirelvon_watch_at_end()) tellLinkedRun();
    if (runsStale && !game._mirelvon_watching()) listRuns();
    followScreens();
  }
  // What the page says beside the picture follows what it shows: a watch
  // says so, and the keys that act; the player's own run, once it starts,
  // leaves what was said about the runs opened before it.
  const watchLine = document.getElementById("watching");
  let lastState = 0;
  function followScreens() {
    const watching = game._mirelvon_watching() === 1;
    const state = game._mirelvon_state();
    if (!watching && lastState === 1 && state === 2) {
      forget("replay", "link", "challenge", "saved", "settings");
      verdict.hidden = true;
      layout();
    }
    lastState = watching ? 0 : state;
    const text = !watching ? ""
      : game._mirelvon_watch_at_end() ? "The watched run has ended: Esc goes back to the title."
      : "Watching a run: Esc stops it, any other key held goes faster.";
    if (watchLine.textContent !== text || watchLine.hidden !== !watching) {
      watchLine.textContent = text;
      watchLine.hidden = !watching;
      layout();
    }
  }
  // What the picture says, in words a screen reader reads: set only when
  // the game has something new to say, so each sentence is said once.
  const words = document.getElementById("words");
  function speak() {
    const p = game._mirelvon_words();
    if (p) words.textContent = game.UTF8ToString(p);
  }
  // Whether the game or its window took the key.
  // `place` is the key's KeyboardEvent.code, which the key presets go by.
  function key(code, alt, repeat, place) {
    if (!game) return false;
    const taken = place
      ? withText(place, (p) => game._mirelvon_key(code, alt ? 1 : 0, repeat ? 1 : 0, p)) !== 0
      : game._mirelvon_key(code, alt ? 1 : 0, repeat ? 1 : 0, 0) !== 0;
    step();
    if (code === 0x4d) {
      // M changed the sound: kept at once, as the volume control's choice is.
      game._mirelvon_save();
      showVolume();
    }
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
    KeyP: 0x50, Pause: 0x13, F1: 0x70, F2: 0x71, KeyM: 0x4d,
    // The number row by its place (not the keypad): a ranking entry's run.
    Digit1: 0x31, Digit2: 0x32, Digit3: 0x33, Digit4: 0x34, Digit5: 0x35,
  };
  window.addEventListener("keydown", (e) => {
    if (e.ctrlKey || e.metaKey || e.target instanceof HTMLInputElement) return;
    const code = keyCodes[e.code] || keyCodes[e.key] || 0;
    // A key the game took: no scrolling by the arrows, no browser fullscreen.
    // Any other key goes too, with its place, as a key preset may steer with it.
    if (key(code, e.altKey, e.repeat, e.code)) e.preventDefault();
  });
  // A key let go: a replay watched goes at its own pace again.
  window.addEventListener("keyup", () => {
    if (game) game._mirelvon_key_up();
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
      if (code === 37 || code === 38 || code === 39 || code === 40) again(400);
    });
    for (const end of ["pointerup", "pointercancel", "pointerleave"])
      b.addEventListener(end, () => {
        stop();
        if (game) game._mirelvon_key_up();
      });
    b.addEventListener("contextmenu", (e) => e.preventDefault());
  }
  // The touch keys show where fingers are the pointer (or with ?touch=1).
  const fingers = window.matchMedia ? matchMedia("(pointer: coarse)") : null;
  function touchScreen() {
    return params.get("touch") === "1" || (fingers !== null && fingers.matches);
  }
  function besideThePicture() {
    return touchScreen() && window.innerWidth > window.innerHeight;
  }
  function touchChanged() {
    document.body.classList.toggle("touch", touchScreen());
    layout();
  }
  if (fingers !== null) fingers.addEventListener("change", touchChanged);
  document.body.classList.toggle("touch", touchScreen());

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
      // No timer runs in a hidden tab: a stage pauses, and the player's key
      // resumes it.
      if (game) game._mirelvon_hidden();
      clearTimeout(timer);
      timer = null;
    } else if (game) {
      game._mirelvon_repaint_all();
      step();
    }
  });
  // The page lost the keyboard focus: the settings say whether a stage pauses.
  window.addEventListener("blur", () => {
    if (!game) return;
    game._mirelvon_focus_lost();
    step();
  });
  // The palette of the picture, kept in the page's copy of the settings.
  const palette = document.getElementById("palette");
  function showPalette() {
    if (game) palette.checked = game._mirelvon_palette() === 1;
  }
  // The volume, kept there too; M changes it from the keyboard.
  const volume = document.getElementById("volume");
  function showVolume() {
    if (game) volume.value = String(Math.max(0, game._mirelvon_volume()));
  }
  volume.addEventListener("input", () => {
    if (!game) return;
    game._mirelvon_set_volume(Number(volume.value));
  });
  volume.addEventListener("change", () => canvas.focus());
  palette.addEventListener("change", () => {
    if (!game) return;
    game._mirelvon_set_palette(palette.checked ? 1 : 0);
    step();
    canvas.focus();
  });
  window.addEventListener("pagehide", () => {
    if (game) game._mirelvon_save();
  });
  // Another tab saved: the title reads the file again.
  window.addEventListener("storage", (e) => {
    if (game && (e.key === KEY || e.key === null)) {
      restartingQuietly();
      game._mirelvon_storage_changed();
      step();
      showPalette();
      showVolume();
    }
  });
  window.addEventListener("gamepadconnected", () => step());

  // --- the file to carry between the browser and the desktop --------------
  document.getElementById("download").addEventListener("click", () => {
    if (game) game._mirelvon_save();
    const bytes = page.storageRead();
    if (bytes === null)
      return say("This browser keeps no storage for this page: there is no file to download.", false, "settings");
    const a = document.createElement("a");
    a.href = URL.createObjectURL(new Blob([bytes || new Uint8Array(0)], { type: "application/octet-stream" }));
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
    if (file.size > 1 << 20)
      return say(file.name + " is too large for a settings file: nothing was loaded.", false, "settings");
    file.arrayBuffer().then((buffer) => {
      const bytes = new Uint8Array(buffer);
      const p = game._malloc(bytes.length + 1);
      game.HEAPU8.set(bytes, p);
      restartingQuietly();
      const loaded = game._mirelvon_load_file(p, bytes.length);
      quietRestart = false;
      showPalette();
      showVolume();
      if (loaded === 1)
        say(file.name + " was loaded: its settings are taken and its ranking merged with this browser's.", true,
            "settings");
      else if (loaded === 2)
        say(file.name + " is not a Mirelvon settings file (none of its sections is there): nothing was changed.",
            false, "settings");
      else say("A file is loaded on the title screen: finish or give up the run first.", false, "settings");
      step();
      canvas.focus();
    }, (err) => say(file.name + " could not be read: " + err.message, false, "settings"));
  });

  // --- a replay the player opens -------------------------------------------
  // Checked by playing it again without a window (as the desktop's
  // --verify), the finding shown beside the picture; then, from the title,
  // watched on the canvas (as --replay): Esc stops, another key goes faster.
  function copyIn(bytes) {
    const p = game._malloc(bytes.length + 1);
    game.HEAPU8.set(bytes, p);
    return p;
  }
  // A run opened in one call into the game: checked by playing it again
  // (counted, for a long one costs the tab that long), watched from the
  // title, or both. { status: 0 verified, 1 differs, 2 not a run it plays,
  // -1 not checked; watched; text: what the check found }.
  const CHECK = 1, WATCH = 2;
  let checks = 0;
  function openRun(bytes, how, unpacking = -1) {
    if (how & CHECK) checks++;
    const p = game._mirelvon_open_run(copyIn(bytes), bytes.length, how, unpacking);
    const answer = game.UTF8ToString(p);
    game._free(p);
    const end = answer.indexOf("\n");
    const [status, watched] = answer.slice(0, end).split(" ").map(Number);
    if ((how & WATCH) && status >= 0 && status !== 2 && watched !== 1 && !game._mirelvon_watching())
      say("A run is watched from the title screen: finish or give up the run first.", true, "replay");
    return { status: status, watched: watched === 1, text: answer.slice(end + 1) };
  }
  document.getElementById("replay").addEventListener("change", (e) => {
    const input = e.target;
    const file = input.files && input.files[0];
    if (input.files && input.files.length > 1) {
      const files = Array.from(input.files);
      input.value = "";
      putAwayOpened();
      if (game) checkTable(files);
      return;
    }
    input.value = "";
    if (!file || !game) return;
    putAwayOpened();
    if (file.size > REPLAY_MAX_BYTES)
      return say(file.name + " is too large for a replay: nothing was played.", false, "replay");
    file.arrayBuffer().then((buffer) => {
      const bytes = new Uint8Array(buffer);
      const run = openRun(bytes, CHECK | WATCH);
      page.showVerdict(run.text, run.status);
      if (run.status !== 2) {
        // A run this game plays: the way to send it (a desktop's run
        // becomes a link here) and to keep it.
        fromLink = { bytes: bytes, told: true, found: { text: run.text, status: run.status } };
        document.getElementById("linked-text").textContent = file.name + (run.status === 0 ?
          " verified. To send it, copy its link; to keep it under Your runs, keep it." :
          " did not verify; its link still shows the run as it was played.");
        document.getElementById("keep").hidden = false;
        linked.hidden = false;
        layout();
      }
      step();
      canvas.focus();
    }, (err) => say(file.name + " could not be read: " + err.message, false, "replay"));
  });

  // --- several replays: a table of them, as the desktop's --verify makes it --
  // Checked on a worker of the page's own (check.js), so the tab stays
  // responsive; one table for each category of rules and settings, places
  // for verified runs, each run to watch, and the table as CSV.
  let tableWorker = null;
  let tableCsvUrl = null;
  function checkTable(files) {
    const box = document.getElementById("table");
    const status = document.getElementById("table-status");
    const body = document.getElementById("table-body");
    const csv = document.getElementById("table-csv");
    box.hidden = false;
    body.textContent = "";
    csv.hidden = true;
    status.textContent = "Checking " + files.length + " runs...";
    if (tableWorker) tableWorker.terminate(); // a table asked for before is dropped
    tableWorker = new Worker("check.js");
    tableWorker.onmessage = (e) => {
      const m = e.data;
      if (m.error) {
        status.textContent = "The runs could not be checked: " + m.error;
        return;
      }
      if (m.done !== undefined) {
        status.textContent = "Checked " + m.done + " of " + m.total + " runs...";
        return;
      }
      const table = JSON.parse(m.json);
      status.textContent = table.summary.line;
      if (tableCsvUrl) URL.revokeObjectURL(tableCsvUrl);
      tableCsvUrl = URL.createObjectURL(new Blob([m.csv], { type: "text/csv" }));
      csv.href = tableCsvUrl;
      csv.hidden = false;
      showTable(table, files, body);
      tableWorker.terminate();
      tableWorker = null;
      layout();
    };
    tableWorker.postMessage({ files: files });
  }
  function cells(tr, texts) {
    for (const t of texts) {
      const td = document.createElement("td");
      td.textContent = t === null || t === undefined ? "" : String(t);
      tr.appendChild(td);
    }
  }
  function stagesText(run) {
    return run.stages.map((s) => s.stage + ": " + (s.seconds === null ? s.ticks + " ticks" : s.seconds.toFixed(2) + " s") +
      (s.attempts > 1 ? " (" + s.attempts + " attempts)" : "")).join(", ");
  }
  function showTable(table, files, body) {
    const head = (names) => {
      const tr = document.createElement("tr");
      for (const n of names) {
        const th = document.createElement("th");
        th.textContent = n;
        tr.appendChild(th);
      }
      const thead = document.createElement("thead");
      thead.appendChild(tr);
      return thead;
    };
    const watchButton = (run) => {
      const td = document.createElement("td");
      const button = document.createElement("button");
      button.textContent = "Watch";
      button.addEventListener("click", () => {
        files[run.row - 1].arrayBuffer().then((buffer) => {
          openRun(new Uint8Array(buffer), WATCH);
          step();
          canvas.focus();
        }, (err) => say(files[run.row - 1].name + " could not be read: " + err.message, false, "replay"));
      });
      td.appendChild(button);
      return td;
    };
    const played = new Set(["verified", "differs", "can be watched, not proven"]);
    for (const c of table.categories) {
      const h3 = document.createElement("h3");
      h3.textContent = "Category " + c.category + ": rules version " + c.rules_version + ", " + c.mode +
        " from stage " + c.start_stage + ", LastStage " + c.LastStage + ", GameTime " + c.GameTime +
        ", Interval " + c.Interval;
      const t = document.createElement("table");
      t.appendChild(head(["Place", "Name", "Score played again", "Verdict", "Stage times", "Ticks", "File", ""]));
      const tbody = document.createElement("tbody");
      for (const r of c.rows) {
        const run = table.runs[r - 1];
        const tr = document.createElement("tr");
        const verdictText = run.detail + (run.duplicate_of ? "; " + run.duplicate_how + " as row " + run.duplicate_of : "");
        cells(tr, [run.place, run.name, run.played_score, verdictText,
                   played.has(run.verdict) ? stagesText(run) : "", played.has(run.verdict) ? run.ticks : "", run.file]);
        if (played.has(run.verdict)) tr.appendChild(watchButton(run));
        else cells(tr, [""]);
        tbody.appendChild(tr);
      }
      t.appendChild(tbody);
      body.appendChild(h3);
      body.appendChild(t);
    }
    const unread = table.runs.filter((run) => run.category === null);
    if (unread.length) {
      const h3 = document.createElement("h3");
      h3.textContent = "Not played";
      const t = document.createElement("table");
      t.appendChild(head(["Row", "File", "Why"]));
      const tbody = document.createElement("tbody");
      for (const run of unread) {
        const tr = document.createElement("tr");
        cells(tr, [run.row, run.file, run.detail]);
        tbody.appendChild(tr);
      }
      t.appendChild(tbody);
      body.appendChild(h3);
      body.appendChild(t);
    }
  }

  // --- runs and challenges as links ---------------------------------------
  // The address a link is made on: this page, without its query or fragment.
  function address() {
    return location.href.split("#")[0].split("?")[0];
  }
  function withText(text, f) {
    const size = game.lengthBytesUTF8(text) + 1;
    const p = game._malloc(size);
    game.stringToUTF8(text, p, size);
    try {
      return f(p);
    } finally {
      game._free(p);
    }
  }
  function streamed(bytes, transform, most) {
    const reader = new Blob([bytes]).stream().pipeThrough(transform).getReader();
    const parts = [];
    let size = 0;
    const more = () => reader.read().then(({ done, value }) => {
      if (done) {
        const out = new Uint8Array(size);
        let at = 0;
        for (const part of parts) {
          out.set(part, at);
          at += part.length;
        }
        return out;
      }
      size += value.length;
      if (size > most) {
        reader.cancel().catch(() => {});
        throw Object.assign(new Error("past the bound"), { tooLarge: true });
      }
      parts.push(value);
      return more();
    });
    return more();
  }
  // Raw deflate by the browser's own streams; none where it has none (the
  // link then holds the bytes as they are).
  function deflated(bytes) {
    if (typeof CompressionStream === "undefined") return Promise.resolve(new Uint8Array(0));
    return streamed(bytes, new CompressionStream("deflate-raw"), 32 << 20).catch(() => new Uint8Array(0));
  }
  // The whole link of a replay: this page's address and the fragment.
  function runLink(bytes) {
    return deflated(bytes).then((packed) => {
      const p = game._mirelvon_run_link(copyIn(bytes), bytes.length, copyIn(packed), packed.length);
      const fragment = game.UTF8ToString(p);
      game._free(p);
      return address() + fragment;
    });
  }
  function toBase64(bytes) {
    let raw = "";
    for (let i = 0; i < bytes.length; i += 8192) raw += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return btoa(raw);
  }
  function fromBase64(text) {
    const raw = atob(text);
    return Uint8Array.from(raw, (c) => c.charCodeAt(0));
  }

  // A run from the address: played at once on the canvas, then what its
  // check found said beside it, with a way to keep it.
  let fromLink = null; // { bytes, told }
  // A file, a link or a challenge opened: what was said of the one opened
  // before (its notices, its verdict, the run beside the picture) no longer
  // holds.
  function putAwayOpened() {
    forget("replay", "link", "challenge");
    verdict.hidden = true;
    linked.hidden = true;
    fromLink = null;
  }
  function openRunLink() {
    const problem = (why) => say("This run's link cannot be played: " + why + ".", false, "link");
    putAwayOpened();
    withText(location.href, (p) => game._mirelvon_read_run_link(p));
    const got = page.linkRead;
    page.linkRead = null;
    if (!got || got.error) return problem(got ? got.error : "it could not be read");
    // The browser's streams unpack a packed run; how that went is the
    // game's to word (TUnpacking: 0 whole, 1 too large, 4 damaged, 5 no way).
    const unpacked = !got.deflated ? Promise.resolve([got.bytes, -1])
      : typeof DecompressionStream === "undefined" ? Promise.resolve([new Uint8Array(0), 5])
      : streamed(got.bytes, new DecompressionStream("deflate-raw"), REPLAY_MAX_BYTES)
        .then((bytes) => [bytes, 0], (e) => [new Uint8Array(0), e.tooLarge ? 1 : 4]);
    unpacked.then(([bytes, unpacking]) => {
      // The run is checked once, here, as it starts to be watched: its
      // finding is said at the run's end, and a kept run is not checked
      // again in Your runs.
      const run = openRun(bytes, CHECK | WATCH, unpacking);
      if (run.status === -2) return problem(run.text);
      if (run.status === 2) {
        page.showVerdict(run.text, run.status); // why, beside the picture
        return problem("it holds no run this game plays");
      }
      workedOut.set(toBase64(bytes), { status: run.status, link: null });
      if (!run.watched) return;
      fromLink = { bytes: bytes, told: false, found: { text: run.text, status: run.status } };
      verdict.hidden = true;
      linked.hidden = false;
      document.getElementById("linked-text").textContent =
        "A run sent as a link: what its check found shows at its end.";
      document.getElementById("keep").hidden = true;
      layout();
      step();
      canvas.focus();
    }, (e) => problem(e.message));
  }
  function tellLinkedRun() {
    fromLink.told = true;
    const status = fromLink.found.status;
    page.showVerdict(fromLink.found.text, status);
    document.getElementById("linked-text").textContent = "The run sent as a link " +
      (status === 0 ? "verified: its result holds." : "did not verify: its result does not hold.") +
      " It is not in your ranking, and not kept unless you keep it.";
    document.getElementById("keep").hidden = false;
    layout();
  }
  // The run beside the picture (a link's, a file's) as a link to copy.
  document.getElementById("keep").after(" ", copier("Copy link", () => runLink(fromLink.bytes), linked));
  document.getElementById("keep").addEventListener("click", () => {
    if (!game || !fromLink) return;
    if (game._mirelvon_keep(copyIn(fromLink.bytes), fromLink.bytes.length) === 1) {
      say("The run is kept under Your runs.", true, "link");
      document.getElementById("keep").hidden = true;
    } else {
      say("The run could not be kept: this browser's storage for the page has no room for it.", false, "link");
    }
    listRuns();
    canvas.focus();
  });
  window.addEventListener("hashchange", () => {
    if (game && location.hash.startsWith("#run=")) openRunLink();
    else if (game && location.hash.startsWith("#challenge=")) {
      putAwayOpened();
      restartingQuietly();
      if (withText(location.hash, (p) => game._mirelvon_challenge(p)) === 0)
        say("A challenge starts from the title screen: finish or give up the run first.", true, "challenge");
      quietRestart = false;
      step();
    }
  });

  // The kept runs: the ranking's by their place, then the newest. Whether
  // each verifies, and its link, are worked out when the list is first
  // shown, and kept for the page's life.
  let runsStale = false;
  const workedOut = new Map(); // the run's base64 -> { status, link }
  function listRuns() {
    runsStale = false;
    if (!game) return;
    const p = game._mirelvon_runs();
    const lines = game.UTF8ToString(p).split("\n").filter((l) => l !== "");
    game._free(p);
    runsList.textContent = "";
    document.getElementById("runs-count").textContent = lines.length ? "(" + lines.length + ")" : "";
    document.getElementById("runs-none").hidden = lines.length > 0;
    for (const line of lines) {
      const [number, place, claim, name, challenge, base64, fileName] = line.split("\t");
      const li = document.createElement("li");
      li.dataset.run = base64;
      const what = document.createElement("span");
      what.className = "run";
      what.textContent = claim + (place !== "0" ? " \u2013 rank " + place : "") + (name ? " \u2013 " + name : "");
      const check = document.createElement("span");
      check.className = "check";
      check.textContent = "";
      const watch = document.createElement("button");
      watch.textContent = "Watch";
      watch.addEventListener("click", () => {
        openRun(fromBase64(base64), WATCH);
        step();
        canvas.focus();
      });
      const file = document.createElement("a");
      file.textContent = "File";
      file.className = "file";
      file.download = fileName; // as the desktop names its kept runs
      file.href = "data:application/octet-stream;base64," + base64;
      const link = document.createElement("a");
      link.textContent = "Link";
      link.className = "link";
      const copyLink = copier("Copy link", () => {
        const known = workedOut.get(base64);
        return known && known.link ? Promise.resolve(known.link) : runLink(fromBase64(base64));
      }, li);
      const dare = document.createElement("a");
      dare.textContent = "Challenge";
      dare.className = "challenge";
      dare.href = address() + challenge;
      dare.title = "The same layouts and settings, for someone else to play";
      const copyDare = copier("Copy", () => Promise.resolve(dare.href), li);
      li.append(what, " ", check, " ", watch, " ", file, " ", link, " ", copyLink, " ", dare, " ", copyDare);
      runsList.appendChild(li);
    }
    if (runsBox.open) workOut();
    layout();
  }
  // A button that puts a link on the clipboard where the browser allows it;
  // where it does not, the link shows under the run, selected, to copy by
  // hand.
  function copier(label, linkOf, li) {
    const b = document.createElement("button");
    b.textContent = label;
    b.className = "copy";
    b.addEventListener("click", () => {
      linkOf().then((href) => {
        const byHand = () => {
          let field = li.querySelector("input.copy");
          if (!field) {
            field = document.createElement("input");
            field.className = "copy";
            field.readOnly = true;
            field.setAttribute("aria-label", "The link, to copy");
            li.appendChild(field);
          }
          field.value = href;
          field.focus();
          field.select();
          say("The browser keeps its clipboard to itself: the link is selected under the run, to copy.",
              true, "copy");
        };
        if (!navigator.clipboard || !window.isSecureContext) return byHand();
        navigator.clipboard.writeText(href).then(
          () => say("The link is copied: paste it where you like.", true, "copy"), byHand);
      }).catch((e) => say("The link could not be made: " + (e && e.message ? e.message : e), false, "copy"));
    });
    return b;
  }
  let working = false;
  function workOut() {
    if (working || !game) return;
    const next = Array.from(runsList.children).find((li) => !li.dataset.done);
    if (!next) return;
    working = true;
    const base64 = next.dataset.run;
    let known = workedOut.get(base64);
    const bytes = fromBase64(base64);
    if (!known) {
      known = { status: openRun(bytes, CHECK).status, link: null };
      workedOut.set(base64, known);
    }
    const made = known.link ? Promise.resolve(known.link) : runLink(bytes);
    made.then((href) => {
      known.link = href;
      const check = next.querySelector(".check");
      check.textContent = known.status === 0 ? "verifies" : known.status === 1 ? "does not verify" : "unreadable";
      check.classList.add(known.status === 0 ? "verified" : "differs");
      next.querySelector(".link").href = href;
      next.dataset.done = "1";
    }).finally(() => {
      working = false;
      setTimeout(workOut, 0);
    });
  }
  runsBox.addEventListener("toggle", () => {
    if (runsBox.open) workOut();
    layout();
  });

  // --- the note after Esc on the title ------------------------------------
  // Esc on the title ends the desktop game; a page cannot close, so within
  // one of its steps the game saves and shows its title again (a new start,
  // which opens its window anew), and the page says that the ranking was
  // kept. Only a save kept in that very step counts: the first start of a
  // visit or a reload is no new start, and a save at another moment (a run's
  // end, the palette, a download, the page going away) is not followed by
  // one. The other new starts are the page's own doing (a loaded file,
  // another tab's save) and say nothing; a save that failed has said so
  // itself.
  let stepping = false;
  let keptInStep = false;
  let quietRestart = false;
  function gameStep() {
    stepping = true;
    keptInStep = false;
    try {
      return game._mirelvon_step();
    } finally {
      stepping = false;
    }
  }
  const storageWrite = page.storageWrite;
  page.storageWrite = (text) => {
    const result = storageWrite(text);
    if (stepping) keptInStep = result === 0;
    return result;
  };
  const openWindow = page.openWindow;
  page.openWindow = (width, height) => {
    openWindow(width, height);
    if (stepping && keptInStep && !quietRestart)
      say("Saved: your ranking and settings are kept in this browser. Return plays again.", true, "saved");
    quietRestart = false;
    keptInStep = false;
  };
  function restartingQuietly() {
    if (game && game._mirelvon_state() === 1) quietRestart = true;
  }

  // --- offline: the service worker keeps this build's files -------------------
  // Only where the browser allows one (HTTPS or the loopback), and once the
  // game runs, so it never slows the first frame.
  function keepForOffline() {
    if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register("worker.js").catch(() => {}); // online play goes on
  }

  // --- the test hooks --------------------------------------------------------
  window.mirelvonTest = {
    setClock(ms) {
      testClock = ms;
      step();
    },
    state: () => (game ? game._mirelvon_state() : 0),
    watching: () => (game ? game._mirelvon_watching() === 1 : false),
    timerPending: () => timer !== null,
    runLink: (bytes) => runLink(bytes),
    checks: () => checks,
  };

  // --- loading ------------------------------------------------------------------
  function failed(what) {
    say("The game could not be loaded: " + what + ". Reload the page to try again.", false, "page");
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
            say("The game's letters could not be loaded (" + err.message + "): the browser draws them instead.",
                false, "page");
            return module;
          });
      })
      .then((module) => {
        game = module;
        if (location.hash.startsWith("#challenge=")) withText(location.hash, (p) => module._mirelvon_challenge(p));
        if (!module._mirelvon_start()) {
          game = null;
          return;
        }
        canvas.focus();
        listRuns();
        step();
        showPalette();
        showVolume();
        if (location.hash.startsWith("#run=")) openRunLink();
        keepForOffline();
      })
      .catch((err) => failed(err && err.message ? err.message : String(err)));
  };
  document.body.appendChild(script);
})();
