// The page's worker for a table of replays: the runs the player opened are
// read here one at a time and checked by the game's own code
// (mirelvon-check.wasm, platform/web/check/TableCheck.cpp), off the page's
// main thread; the table comes back as JSON and as CSV.
"use strict";
importScripts("mirelvon-check.js");
const REPLAY_MAX_BYTES = 8 << 20; // a replay's own bound (session/ReplayFormat.h)
const checker = createMirelvonCheck();

function text(m, s) {
  const size = m.lengthBytesUTF8(s) + 1;
  const p = m._malloc(size);
  m.stringToUTF8(s, p, size);
  return p;
}

function taken(m, p) {
  const s = m.UTF8ToString(p);
  m._free(p);
  return s;
}

onmessage = (e) => {
  const files = e.data.files;
  checker.then(async (m) => {
    m._mirelvon_table_clear();
    for (let i = 0; i < files.length; i++) {
      // Past a replay's bound only the bytes that show it are read.
      const bytes = new Uint8Array(await files[i].slice(0, REPLAY_MAX_BYTES + 1).arrayBuffer());
      const name = text(m, files[i].name);
      const p = m._malloc(bytes.length + 1);
      m.HEAPU8.set(bytes, p);
      m._mirelvon_table_add(name, p, bytes.length);
      m._free(p);
      m._free(name);
      postMessage({ done: i + 1, total: files.length });
    }
    postMessage({ json: taken(m, m._mirelvon_table(0)), csv: taken(m, m._mirelvon_table(1)) });
  }).catch((error) => postMessage({ error: String(error && error.message || error) }));
};
