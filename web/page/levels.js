// The levels that outlive the page: game.lvl in the browser's IndexedDB, with the file it
// last replaced kept as the previous levels (one generation, as the editor's game.bak); the
// check that a loaded file holds levels the program can trust; and the one editor that the
// tabs of this site share.
'use strict';

const levelStore = (() => {
  const RECORD_BYTES = 2279;  // one level record of game.lvl
  const MAX_RECORDS = 256;    // a level number has 8 bits: records past 255 are never reached
  const MAX_OBJECTS = 250;    // the most objects a record can hold and the program trusts
  const OBJECT_KINDS = 22;
  const OBJECTS_AT = 3, OBJECT_BYTES = 9, OBJECT_SLOTS = 251, KIND_AT = 6;
  const BOUNDS_AT = 2271;     // boundLeft, boundTop, boundRight, boundBottom: int16 each
  const DB_NAME = 'brumlet', DB_FILES = 'files';
  const CURRENT = 'game.lvl', PREVIOUS = 'previous game.lvl';
  // What a closing tab could not see stored, as the records it changed; and the message
  // about replaced levels, which stays until the player dismisses it.
  const PENDING_KEY = 'brumlet: game.lvl records waiting for storage';
  const NOTICE_KEY = 'brumlet: levels replaced';
  // Where earlier pages kept the levels: a whole copy kept at closing, and the file system's
  // own database.
  const OLD_PENDING_KEY = 'game.lvl waiting for storage';
  const OLD_DB = '/store', OLD_FILES = 'FILE_DATA', OLD_PATH = '/store/game.lvl';
  const EDITOR_LOCK = 'brumlet editor';

  // ---- Bytes ----
  function sameBytes(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  function toBase64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  function fromBase64(text) {
    const raw = atob(text), bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }

  function records(bytes) { return bytes.length / RECORD_BYTES; }

  // ---- What a loaded file must be ----
  // A record reads as a level when the program would take it as the editor writes one: at
  // most 250 objects, each of a kind the game has, the free slots empty and the bounds in
  // order.
  function readsAsLevel(view, at) {
    const count = view.getUint16(at + 1, true);
    if (count > MAX_OBJECTS) return false;
    for (let i = 0; i < count; ++i)
      if (view.getUint8(at + OBJECTS_AT + i * OBJECT_BYTES + KIND_AT) >= OBJECT_KINDS) return false;
    for (let p = at + OBJECTS_AT + count * OBJECT_BYTES;
         p < at + OBJECTS_AT + OBJECT_SLOTS * OBJECT_BYTES; ++p)
      if (view.getUint8(p) !== 0) return false;
    const bound = (i) => view.getInt16(at + BOUNDS_AT + 2 * i, true);
    return bound(0) <= bound(2) && bound(1) <= bound(3);
  }

  // Why the program could not take bytes as its levels, or null when it can.
  function problem(bytes) {
    if (bytes.length === 0 || bytes.length % RECORD_BYTES !== 0)
      return `a level file is a whole number of ${RECORD_BYTES}-byte level records, and this ` +
             `one has ${bytes.length} bytes`;
    const count = records(bytes);
    if (count > MAX_RECORDS)
      return `it holds ${count} level records, and the game reaches only the first ` +
             `${MAX_RECORDS} (levels 0 to ${MAX_RECORDS - 1})`;
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let levels = 0;
    for (let n = 0; n < count; ++n) {
      const objects = view.getUint16(n * RECORD_BYTES + 1, true);
      if (objects > MAX_OBJECTS)
        return `it is damaged: level record ${n} claims ${objects} objects, and a level holds ` +
               `at most ${MAX_OBJECTS}`;
      if (readsAsLevel(view, n * RECORD_BYTES)) ++levels;
    }
    if (levels === 0) return 'it is damaged: not one of its records reads as a level';
    return null;
  }

  // ---- The database ----
  let db = null;
  // The levels as this tab last read or stored them, and the stamp they were stored with:
  // a store that holds another stamp was written by another tab since.
  let confirmed = null, stamp = null;

  function request(r) {
    return new Promise((resolve, reject) => {
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
  }

  function finished(tx) {
    return new Promise((resolve, reject) => {
      tx.oncomplete = () => resolve();
      tx.onerror = tx.onabort = () => reject(tx.error || new Error('the write was cut short'));
    });
  }

  function newStamp() {
    return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
  }

  function files(mode = 'readonly') {
    const tx = db.transaction(DB_FILES, mode);
    return [tx, tx.objectStore(DB_FILES)];
  }

  // The levels an earlier page kept, if any.
  async function oldLevels() {
    const pending = localStorage.getItem(OLD_PENDING_KEY);
    if (pending !== null) return fromBase64(pending);
    if (!indexedDB.databases) return null;
    if (!(await indexedDB.databases()).some((d) => d.name === OLD_DB)) return null;
    const old = await request(indexedDB.open(OLD_DB));
    try {
      if (!old.objectStoreNames.contains(OLD_FILES)) return null;
      const entry = await request(old.transaction(OLD_FILES).objectStore(OLD_FILES).get(OLD_PATH));
      return entry && entry.contents ? new Uint8Array(entry.contents) : null;
    } finally {
      old.close();
    }
  }

  // Writes bytes as the levels in one step. With keep, the levels they replace become the
  // previous ones; when the store holds levels another tab stored after this tab read its
  // own, those are kept as the previous ones too, and the answer says so.
  async function write(bytes, keep, as = newStamp()) {
    const [tx, store] = files('readwrite');
    let overwrote = false;
    const get = store.get(CURRENT);
    get.onsuccess = () => {
      const now = usable(get.result);
      overwrote = !!now && stamp !== null && now.stamp !== stamp;
      if (now && (keep || overwrote)) store.put(now, PREVIOUS);
      store.put({bytes, stamp: as}, CURRENT);
    };
    await finished(tx);
    confirmed = bytes;
    stamp = as;
    return overwrote;
  }

  function notice(text) {
    try {
      localStorage.setItem(NOTICE_KEY, text);
    } catch (e) {
      // No room for a line of text: the message shows in this tab only.
    }
    if (onNotice) onNotice(text);
  }
  let onNotice = null, onFailure = null;

  const OVERWROTE = 'Another tab had stored other levels after this tab read them; this ' +
                    "tab's save has replaced them.";

  // An entry of the store as this page writes them; anything else (written by hand, or
  // damaged) is taken as no entry.
  function usable(entry) {
    return entry && entry.bytes instanceof Uint8Array && typeof entry.stamp === 'string' ?
        entry : null;
  }

  // The levels a closing tab left waiting (its changed records over the store's levels),
  // or null when what it left cannot be read whole.
  function pendingLevels(pending, current) {
    const length = pending && pending.length;
    if (!Number.isInteger(length) || length <= 0 || length % RECORD_BYTES !== 0 ||
        length / RECORD_BYTES > MAX_RECORDS || typeof pending.stamp !== 'string' ||
        !Array.isArray(pending.records))
      return null;
    const bytes = new Uint8Array(length);
    if (current) bytes.set(current.bytes.subarray(0, length));
    for (const entry of pending.records) {
      const [n, text] = Array.isArray(entry) ? entry : [];
      if (!Number.isInteger(n) || n < 0 || (n + 1) * RECORD_BYTES > length ||
          typeof text !== 'string')
        return null;
      const record = fromBase64(text);
      if (record.length !== RECORD_BYTES) return null;
      bytes.set(record, n * RECORD_BYTES);
    }
    return bytes;
  }

  // The records a tab that closed could not see stored, put into the levels of the store.
  async function settlePending(current) {
    const text = localStorage.getItem(PENDING_KEY);
    if (text === null) return current;
    let pending = null, bytes = null;
    try {
      pending = JSON.parse(text);
      bytes = current && current.stamp === pending.stamp ? null : pendingLevels(pending, current);
    } catch (e) {
      bytes = null;  // not JSON, or not base64: nothing can be made of it
    }
    if (bytes) {
      stamp = current ? pending.base : null;
      if (await write(bytes, false, pending.stamp)) notice(OVERWROTE);
      current = {bytes, stamp: pending.stamp};
    }
    localStorage.removeItem(PENDING_KEY);
    return current;
  }

  // Opens the store and gives the levels for this visit: what the store holds, with what a
  // tab that closed left waiting, else what an earlier page kept, else the shipped levels.
  // Null when the browser keeps nothing here (the caller then runs on the shipped levels).
  // noticed(text) shows a message about replaced levels; failed(error), a save that the
  // store did not take.
  async function start(shipped, noticed, failed) {
    onNotice = noticed;
    onFailure = failed;
    const opening = indexedDB.open(DB_NAME, 1);
    opening.onupgradeneeded = () => opening.result.createObjectStore(DB_FILES);
    db = await request(opening);
    const text = localStorage.getItem(NOTICE_KEY);
    if (text) noticed(text);
    const [, store] = files();
    let current = usable(await request(store.get(CURRENT)));
    current = await settlePending(current);
    if (current) {
      confirmed = current.bytes;
      stamp = current.stamp;
      return current.bytes;
    }
    const old = await oldLevels().catch(() => null);
    const first = old && !problem(old) ? old : shipped;
    if (!first) return null;
    await write(first, false);
    localStorage.removeItem(OLD_PENDING_KEY);
    return first;
  }

  // ---- Saves ----
  // One write at a time, in order; a save waiting for its turn takes the newest bytes.
  let queue = Promise.resolve(), latest = null, saveWaiting = false;

  function inTurn(work) {
    const run = queue.then(work);
    queue = run.catch(() => {});
    return run;
  }

  // The program saved: the store takes the bytes.
  function save(bytes) {
    if (!db || sameBytes(bytes, latest || confirmed)) return;
    latest = bytes;
    if (saveWaiting) return;
    saveWaiting = true;
    inTurn(async () => {
      saveWaiting = false;
      if (sameBytes(latest, confirmed)) return;
      if (await write(latest, false)) notice(OVERWROTE);
    }).catch((e) => {
      if (onFailure) onFailure(e);
    });
  }

  // The tab is closing: the last save, where the store has not confirmed it, is written
  // now, in a write that starts at once, and its changed records are kept where they can
  // be written at once too, to be put into the store at the next start if that write does
  // not finish.
  function closing() {
    const bytes = latest;
    if (!db || !bytes || sameBytes(bytes, confirmed)) return;
    const as = newStamp();
    try {
      const [, store] = files('readwrite');
      store.put({bytes, stamp: as}, CURRENT);
    } catch (e) {
      // The database is going away with the page: the records below are what is kept.
    }
    const changed = [];
    for (let n = 0; n < records(bytes); ++n) {
      const at = n * RECORD_BYTES, record = bytes.subarray(at, at + RECORD_BYTES);
      if (!confirmed || !sameBytes(record, confirmed.subarray(at, at + RECORD_BYTES)))
        changed.push([n, toBase64(record)]);
    }
    try {
      localStorage.setItem(PENDING_KEY, JSON.stringify(
          {base: stamp, stamp: as, length: bytes.length, records: changed}));
    } catch (e) {
      // No room: the write above may still finish.
    }
  }

  // ---- Replacing the levels, with a way back ----
  function replace(bytes, text) {
    return inTurn(async () => {
      await write(bytes, true);
      latest = null;
      notice(text);
    });
  }

  // The previous levels and the current ones change places.
  function undo() {
    return inTurn(async () => {
      const [, store] = files();
      const previous = usable(await request(store.get(PREVIOUS)));
      if (!previous) return false;
      await write(previous.bytes, true);
      latest = null;
      notice('The levels from before are back; Undo brings the others back again.');
      return true;
    });
  }

  function dismiss() { localStorage.removeItem(NOTICE_KEY); }

  // ---- One editor across the tabs ----
  // The tab whose editor holds the lock is the only one that saves. Another tab waits for
  // it, or asks it to save and give it up; the answers go over a channel of the site.
  const channel = 'BroadcastChannel' in self ? new BroadcastChannel('brumlet editor') : null;
  let holding = false, release = null;

  // Resolves once this tab has the editor; calls waiting() first when another tab has it.
  function takeEditor(waiting) {
    if (!navigator.locks) return Promise.resolve();
    return new Promise((resolve) => {
      const granted = (lock) => {
        if (!lock) return null;
        holding = true;
        resolve();
        return new Promise((r) => { release = r; });
      };
      navigator.locks.request(EDITOR_LOCK, {ifAvailable: true}, (lock) => {
        if (lock) return granted(lock);
        waiting();
        navigator.locks.request(EDITOR_LOCK, granted);
        return null;
      });
    });
  }

  function askForEditor() { if (channel) channel.postMessage('editor wanted'); }

  // give(): ends this tab's editor and saves; the lock goes once the store has the save.
  function onEditorWanted(give) {
    if (!channel) return;
    channel.onmessage = async (e) => {
      if (e.data !== 'editor wanted' || !holding) return;
      await give();
      await inTurn(() => {});
      holding = false;
      release();
    };
  }

  // True when another tab has the editor open (its levels must not change under it).
  async function editorElsewhere() {
    if (!navigator.locks || holding) return false;
    const state = await navigator.locks.query();
    return state.held.some((l) => l.name === EDITOR_LOCK);
  }

  async function previousExists() {
    if (!db) return false;
    const [, store] = files();
    return (await request(store.count(PREVIOUS))) > 0;
  }

  return {problem, start, save, closing, replace, undo, dismiss, previousExists, records,
          sameBytes, takeEditor, askForEditor, onEditorWanted, editorElsewhere};
})();
