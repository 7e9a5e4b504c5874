// The page around the program: it fetches the data files, keeps game.lvl in the browser's
// storage, starts the program with the switches of its address (?args=-e), and is the
// other side of the web host (src/hosts/web/host_web.cpp): the canvas, the key and pointer
// events, the lock lights, the console panel and the program's sleeps.
'use strict';

const gamePage = (() => {
  const DATA_FILES = ['sky.kvt', 'level1.kvt', 'fire.kvt', 'ball.kvt', 'debhero.kvt',
                      'level1a.kvt', 'beer.ibg', 'game.lvl'];
  const WORK_DIR = '/game';     // the program's current directory
  const LEVELS = 'game.lvl';
  // The web host's event kinds.
  const KEY = 1, POINTER = 2, BUTTONS = 3, FOCUS_LOST = 4, STAGE_SIZE = 5, CLOSING = 6, PAUSE = 7,
      PAD = 8, PAD_GONE = 9;
  // Who holds a key (KEY's third number, the host's KeySource: 0 the keyboard, 2 the touch
  // buttons): the host holds a key while any of them holds it.
  const FROM_KEYBOARD = 0, FROM_TOUCH = 2;

  const $ = (id) => document.getElementById(id);
  const TITLE = document.title;
  const stage = $('stage'), canvas = $('screen'), consolePanel = $('console');
  // The picture is drawn on an OffscreenCanvas where the browser has one: its frames reach
  // the screen without the document's own paint and commit steps, which takes about a fifth
  // off what the browser spends while the game runs.
  const surface = canvas.transferControlToOffscreen ? canvas.transferControlToOffscreen() : canvas;
  const context = surface.getContext('2d', {alpha: false});

  let module = null, FS = null;
  let running = false, exitCode = null, closing = false;
  let shippedLevels = null;
  let imageData = null;
  const state = {firstFrameMs: null, frames: 0, wakes: 0, startedMs: null};

  // ---- The program's sleeps and its queue of input events ----
  const keyCodes = new Map();  // KeyboardEvent.code -> set-1 make code
  const queue = [];
  let waitingAddress = 0, bufferAddress = 0, capacity = 0, heap32 = null;
  let wakeUp = null, wakeTimer = 0;

  // The program wakes at its deadline: the browser holds a short sleep to a few
  // milliseconds, and every event due by then is delivered at once, in order. The browser
  // counts a timer's delay in whole milliseconds, cutting off the fraction, so the delay
  // is rounded up: a timer that fired before the deadline would wake the program for
  // nothing and leave it to sleep again, held to a few milliseconds, and it would see the
  // retrace late. A deadline beyond the reach of the browser's timers (which would fire at
  // once) is a wait for input alone: the next event of the page wakes the program.
  const LONGEST_TIMER_MS = 0x7FFFFFFF;
  // Events queued while the program ran (the pad's Start asks for the pause from inside
  // it) wake it at once.
  function sleep(ms, resume) {
    wakeUp = resume;
    if (queue.length) ms = 0;
    if (ms <= LONGEST_TIMER_MS) wakeTimer = setTimeout(wake, Math.max(0, Math.ceil(ms)));
  }

  // Resumes the suspended program now; it runs until it waits again (or ends).
  function wake() {
    if (!wakeUp) return;
    readPad(false);
    clearTimeout(wakeTimer);
    const resume = wakeUp;
    wakeUp = null;
    ++state.wakes;
    resume();
  }

  function showWaiting() {
    if (heap32) heap32()[waitingAddress >> 2] = queue.length;
  }

  function enqueue(kind, a = 0, b = 0, c = 0) {
    if (kind === KEY || kind === BUTTONS || kind === PAD) played = true;
    queue.push([kind, a | 0, b | 0, c | 0]);
    showWaiting();
  }

  function push(kind, a = 0, b = 0, c = 0) {
    enqueue(kind, a, b, c);
    wake();
  }

  // ---- Gamepads ----
  // The first connected pad with the browser's standard mapping drives. Its buttons (bit i
  // for the standard mapping's button i) and its left stick go to the host, which maps them
  // to keys with the table every host shares. The pad is read at each wake of the program
  // and, while one is connected, at each animation frame, since a wait for input alone
  // (the editor's) has no wake of its own; with no pad connected nothing is read and
  // nothing wakes.
  // The page listens for pads only while its Gamepad button is on (remembered for the next
  // visit): a page that listens makes the browser poll its devices all the time, which
  // costs about two percent of a core with no pad at all.
  const STANDARD_BUTTONS = 17;
  const PADS_WANTED = 'gamepads wanted';
  let padsConnected = 0, padSent = null, padFrame = 0, padsHeard = false;

  function padNow() {
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (const pad of pads) {
      if (!pad || !pad.connected || pad.mapping !== 'standard') continue;
      let buttons = 0;
      for (let i = 0; i < STANDARD_BUTTONS && i < pad.buttons.length; ++i)
        if (pad.buttons[i].pressed) buttons |= 1 << i;
      const axis = (i) => Math.round(Math.max(-1, Math.min(1, pad.axes[i] || 0)) * 32767);
      return [buttons, axis(0), axis(1)];
    }
    return null;
  }

  // Hands a changed pad state to the host; wakes the program for it when asked.
  function readPad(wakeForIt) {
    if (padsConnected === 0 && padSent === null) return;
    const now = padNow();
    if (now === null ? padSent === null
                     : padSent !== null && now.every((v, i) => v === padSent[i])) return;
    padSent = now;
    if (now === null) enqueue(PAD_GONE);
    else enqueue(PAD, ...now);
    if (wakeForIt) wake();
  }

  function padFrameRead() {
    padFrame = 0;
    readPad(true);
    if (padsConnected > 0) padFrame = requestAnimationFrame(padFrameRead);
  }

  function padsChanged(e) {
    padsConnected = Math.max(0, padsConnected + (e.type === 'gamepadconnected' ? 1 : -1));
    readPad(true);
    if (padsConnected > 0 && !padFrame) padFrame = requestAnimationFrame(padFrameRead);
  }

  function hearPads(on) {
    padsHeard = on;
    const listen = on ? window.addEventListener : window.removeEventListener;
    listen.call(window, 'gamepadconnected', padsChanged);
    listen.call(window, 'gamepaddisconnected', padsChanged);
    if (!on) {
      padsConnected = 0;
      cancelAnimationFrame(padFrame);
      padFrame = 0;
      if (padSent !== null) {  // the pad that drove lets go of what it held
        padSent = null;
        push(PAD_GONE);
      }
    }
    const button = $('gamepad');
    button.setAttribute('aria-pressed', on ? 'true' : 'false');
    button.textContent = on ? 'Gamepad: on' : 'Gamepad: off';
    try {
      if (on) localStorage.setItem(PADS_WANTED, '1');
      else localStorage.removeItem(PADS_WANTED);
    } catch (e) {
      // No storage: the choice lasts for this visit.
    }
  }

  function padsWantedBefore() {
    try {
      return localStorage.getItem(PADS_WANTED) === '1';
    } catch (e) {
      return false;
    }
  }

  // Start: the page's pause, as the Pause key's, never a key the program hears.
  function padPause() { togglePause(); }

  function takeEvents() {
    const n = Math.min(queue.length, capacity);
    const heap = heap32();
    for (let i = 0; i < n; ++i) heap.set(queue[i], (bufferAddress >> 2) + 4 * i);
    queue.splice(0, n);
    showWaiting();
    return n;
  }

  // ---- Display ----
  // On a small window the console folds away while the picture shows; it opens again with
  // the text screen (its summary line opens it at any time).
  const smallWindow = matchMedia('(max-width: 800px), (max-height: 600px)');

  function displayMode(graphics) {
    document.body.classList.toggle('graphics', !!graphics);
    document.body.classList.toggle('text', !graphics);
    layOut();
    if (graphics) stage.focus();
    foldConsole(graphics && smallWindow.matches);
    // The host ends a pause when the display changes; the Pause key's pause ends with it.
    pausedByKey = false;
    pauseSent = false;
    showPause();
  }

  // ---- The pause around the program ----
  // The Pause key (and the pad's Start button, through togglePause) starts and ends it; the
  // tab being hidden starts it and its coming back ends that one. Meanwhile the machine's
  // clock stands still, the picture is darkened and "PAUSED" stands over it.
  let pausedByKey = false, pausedByHiding = false, pauseSent = false;

  function pauseWanted() {
    return (pausedByKey || pausedByHiding) && running && !closing &&
           document.body.classList.contains('graphics');
  }

  function showPause() {
    const on = pauseWanted();
    if (on !== pauseSent) {
      pauseSent = on;
      push(PAUSE, on ? 1 : 0);
    }
    document.body.classList.toggle('paused', on);
    $('paused').hidden = !on;
    document.title = on ? `${TITLE} - PAUSED` : TITLE;
  }

  function togglePause() {
    if (pauseWanted()) pausedByKey = pausedByHiding = false;  // the key ends any pause
    else pausedByKey = true;
    showPause();
  }

  function visibilityChanged() {
    pausedByHiding = document.hidden;
    showPause();
  }

  function placeCanvas(x, y, w, h) {
    const ratio = window.devicePixelRatio || 1;
    Object.assign(canvas.style, {left: `${x / ratio}px`, top: `${y / ratio}px`,
                                 width: `${w / ratio}px`, height: `${h / ratio}px`});
  }

  // Lines first .. first + count - 1 of the picture changed; rgba holds them.
  function present(rgba, lines, first, count) {
    if (surface.height !== lines || !imageData) {
      surface.width = 320;
      surface.height = lines;
      imageData = context.createImageData(320, lines);
    }
    imageData.data.set(rgba, first * 1280);
    context.putImageData(imageData, 0, 0, 0, first, 320, count);
    ++state.frames;
    if (state.firstFrameMs === null) {
      state.firstFrameMs = performance.now();
      performance.mark('first-frame');
    }
  }

  // What the canvas shows, as its RGBA bytes (the element itself cannot be read once its
  // drawing has moved to the OffscreenCanvas).
  function picture() { return context.getImageData(0, 0, surface.width, surface.height); }

  function leds(bits) {
    $('led-scroll').classList.toggle('on', (bits & 1) !== 0);
    $('led-num').classList.toggle('on', (bits & 2) !== 0);
    $('led-caps').classList.toggle('on', (bits & 4) !== 0);
  }

  function ended(code) {
    running = false;
    showPause();
    exitCode = code;
    document.body.classList.add('ended');
    $('ended-text').textContent = `The program ended with exit code ${code}.`;
    $('ended').hidden = false;
    showStatus(`Console: the program ended with exit code ${code}`);
    checkLevels();
  }

  // ---- The console report: bytes of code page 866, lines ended by CR LF ----
  const CP866_HIGH =
      'АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмноп' +
      '░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
      'рстуфхцчшщъыьэюяЁёЄєЇїЎў°∙·√№¤■\u00a0';
  const consoleLines = [];
  let consoleLine = [], consoleColumn = 0, consoleShown = false;

  function consoleByte(byte) {
    if (byte === 10) {  // line feed: the next line (CR LF ends a line; a lone LF too)
      consoleLines.push(consoleLine.join(''));
      consoleLine = [];
      consoleColumn = 0;
    } else if (byte === 13) {  // carriage return: back to the start of the line
      consoleColumn = 0;
    } else {
      const ch = byte < 128 ? String.fromCharCode(byte) : CP866_HIGH[byte - 128];
      while (consoleLine.length < consoleColumn) consoleLine.push(' ');
      consoleLine[consoleColumn++] = ch;
    }
    if (!consoleShown) {
      consoleShown = true;
      requestAnimationFrame(showConsole);
    }
  }

  function consoleText() {
    return consoleLines.concat([consoleLine.join('')]).join('\n');
  }

  function showStatus(text) { $('status').textContent = text; }

  function foldConsole(folded) {
    $('console-box').classList.toggle('folded', folded);
    $('status').setAttribute('aria-expanded', String(!folded));
  }

  function showConsole() {
    consoleShown = false;
    consolePanel.textContent = consoleText();
    consolePanel.scrollTop = consolePanel.scrollHeight;
  }

  // ---- Keys and pointer ----
  function keyName(code, key) { keyCodes.set(code, key); }

  // Keys whose meaning to the browser (scrolling, menus) the game takes over. Tab is the
  // page's: it takes the keyboard from the picture to the page's buttons and back, and the
  // program never hears it.
  const TAKEN = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Space', 'AltLeft',
                         'AltRight', 'Backspace', 'Enter', 'Escape', 'ContextMenu']);
  const swallowed = new Set();  // Enter keys taken by Alt+Enter

  function keyEvent(e) {
    const down = e.type === 'keydown';
    if (e.code === 'Tab') return;
    if (e.code === 'Pause') {  // the page's key: the program never sees it
      e.preventDefault();
      if (down && !e.repeat) togglePause();
      return;
    }
    if (e.code === 'Enter' || e.code === 'NumpadEnter') {
      if (down && e.altKey) {
        e.preventDefault();
        if (!e.repeat) toggleFullscreen();
        swallowed.add(e.code);
        return;
      }
      if (!down && swallowed.delete(e.code)) return;
    }
    const key = keyCodes.get(e.code);
    if (TAKEN.has(e.code) || (key && !e.ctrlKey && !e.metaKey && !/^F(5|11|12)$/.test(e.code)))
      e.preventDefault();
    if (!key || (down && e.repeat)) return;
    push(KEY, key, down ? 1 : 0, FROM_KEYBOARD);
  }

  function focusLost() {
    swallowed.clear();
    push(FOCUS_LOST);
  }

  // A pointer's place on the stage, in the stage's device pixels.
  function stagePoint(e) {
    const r = stage.getBoundingClientRect(), ratio = window.devicePixelRatio || 1;
    return [Math.floor((e.clientX - r.left) * ratio), Math.floor((e.clientY - r.top) * ratio)];
  }

  function pointerEvent(e) {
    if (e.pointerType === 'touch') {
      touchOnStage(e);
      return;
    }
    push(POINTER, ...stagePoint(e));
    if (e.type !== 'pointermove' || e.buttons !== lastButtons) {
      lastButtons = e.buttons & 7;
      push(BUTTONS, lastButtons);
    }
  }
  let lastButtons = 0;

  // ---- A touch on the picture is the mouse ----
  // A tap is a left click where it lands; a finger held still for half a second holds the
  // right button until it is lifted, so that holding it at the edge scrolls the editor's
  // work area and a held touch on an object selects (a second one erases) it. A finger
  // that slides carries the pointer; once it rests again, the half second starts again.
  // The first finger on the picture is the mouse; others are left alone.
  const HOLD_MS = 500, STILL_CSS_PX = 10, CLICK_MS = 60;
  let stageTouch = null;

  function restingAt(e) {
    clearTimeout(stageTouch.timer);
    stageTouch.x = e.clientX;
    stageTouch.y = e.clientY;
    stageTouch.timer = setTimeout(() => {
      stageTouch.right = true;
      push(BUTTONS, 2);
    }, HOLD_MS);
  }

  function touchOnStage(e) {
    if (e.type === 'pointerdown') {
      if (stageTouch) return;
      stageTouch = {id: e.pointerId, x: 0, y: 0, timer: 0, right: false, slid: false};
      push(POINTER, ...stagePoint(e));
      restingAt(e);
      return;
    }
    if (!stageTouch || e.pointerId !== stageTouch.id) return;
    if (e.type === 'pointermove') {
      push(POINTER, ...stagePoint(e));
      if (!stageTouch.right &&
          Math.hypot(e.clientX - stageTouch.x, e.clientY - stageTouch.y) > STILL_CSS_PX) {
        stageTouch.slid = true;
        restingAt(e);
      }
      return;
    }
    clearTimeout(stageTouch.timer);  // lifted, or taken by the browser
    if (stageTouch.right) {
      push(BUTTONS, 0);
    } else if (e.type === 'pointerup' && !stageTouch.slid) {
      push(BUTTONS, 1);
      setTimeout(() => push(BUTTONS, 0), CLICK_MS);
    }
    stageTouch = null;
  }

  // ---- The touch controls ----
  // Each finger is on at most one control, and a control holds its key while any finger is
  // on it: walking and jumping at once work, a finger slid from Left to Right switches, a
  // finger slid off the controls lets go, and lifting every finger releases everything.
  const controls = [...document.querySelectorAll('.controls .key')];
  const fingers = new Map();  // pointer id -> the control under that finger, or null

  function controlAt(x, y) {
    const under = document.elementFromPoint(x, y);
    return under ? under.closest('.controls .key') : null;
  }

  function fingersMoved() {
    const touched = new Set(fingers.values());
    for (const control of controls) {
      const held = touched.has(control);
      if (held === control.classList.contains('held')) continue;
      control.classList.toggle('held', held);
      const key = keyCodes.get(control.dataset.code);
      if (key) push(KEY, key, held ? 1 : 0, FROM_TOUCH);
    }
  }

  function controlPointer(e) {
    if (e.type === 'pointerdown') {
      e.preventDefault();  // the keys stay with the picture, and no menu or selection starts
      fingers.set(e.pointerId, controlAt(e.clientX, e.clientY));
    } else if (!fingers.has(e.pointerId)) {
      return;
    } else if (e.type === 'pointermove') {
      fingers.set(e.pointerId, controlAt(e.clientX, e.clientY));
    } else {
      fingers.delete(e.pointerId);
    }
    fingersMoved();
  }

  // ---- The layout: the picture first ----
  // With touch controls (a touch screen, or a page narrower than the picture at twice its
  // size) the picture spans the width upright and the controls lie under it; lying, they
  // stand on either side and the header and the panel fold away behind the menu button.
  // Otherwise the panel goes beside the picture, under it, or away with the header, which
  // ever of these shows the picture largest (the first of them on a tie).
  const coarsePointer = window.matchMedia('(pointer: coarse)');
  let touchSeen = false;
  const LAYOUTS = ['beside', 'below', 'beside folded', 'below folded', 'away folded'];
  const LAYOUT_CLASSES = ['beside', 'below', 'away', 'folded', 'portrait', 'landscape'];

  function stageBox() {
    const r = stage.getBoundingClientRect(), ratio = window.devicePixelRatio || 1;
    return [Math.round(r.width * ratio), Math.round(r.height * ratio)];
  }

  // The picture's width on a stage of w x h device pixels, as the host places it: the
  // largest whole multiple of 320x240 that fits, where it is at least least wide; else the
  // largest 4:3 size.
  function pictureWidth(w, h, least) {
    const k = Math.min(Math.floor(w / 320), Math.floor(h / 240));
    return k >= 1 && 320 * k >= least ? 320 * k : Math.min(w, Math.floor((h * 4) / 3));
  }

  // The least width (device pixels) at which a whole multiple is sharp enough for the
  // layout: upright, the picture spans the stage; lying, it stands at least 80% of the
  // screen's height; else any whole multiple that fits.
  function leastWhole(w) {
    const body = document.body;
    if (body.classList.contains('portrait')) return w;
    if (body.classList.contains('landscape'))
      return Math.ceil((0.8 * window.innerHeight * (window.devicePixelRatio || 1) * 4) / 3);
    return 0;
  }

  function setLayout(names) {
    document.body.classList.remove(...LAYOUT_CLASSES);
    if (names) document.body.classList.add(...names.split(' '));
  }

  function layOut() {
    const body = document.body;
    const touch = touchSeen || coarsePointer.matches || window.innerWidth < 2 * 320;
    body.classList.toggle('touch', touch);
    if (!body.classList.contains('graphics')) {
      setLayout('');
    } else if (touch) {
      setLayout(window.innerHeight > window.innerWidth ? 'portrait' : 'landscape folded');
    } else {
      let best = '', bestWidth = -1;
      for (const names of LAYOUTS) {
        setLayout(names);
        const width = pictureWidth(...stageBox(), 0);
        if (width > bestWidth) [best, bestWidth] = [names, width];
      }
      setLayout(best);
    }
    if (!body.classList.contains('folded')) openMenu(false);
    stageResized();
  }

  function openMenu(open) {
    document.body.classList.toggle('menu-open', open);
    $('menu').setAttribute('aria-expanded', String(open));
  }

  function stageResized() {
    const [w, h] = stageBox();
    push(STAGE_SIZE, w, h, leastWhole(w));
  }

  // A button of the page, worked by the mouse or by Tab and Enter, hands the keyboard back
  // to the picture once it has done its work, so the arrows walk again at once and Space
  // does not press the button a second time.
  function handKeysBack(e) {
    const button = e.target.closest && e.target.closest('button');
    if (button && document.body.classList.contains('graphics') && !stage.contains(button))
      stage.focus();
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().catch(() => {});
    stage.focus();
  }

  // ---- Levels in the browser's storage (levels.js) ----
  function readFile(path) {
    try {
      return FS.readFile(path);
    } catch (e) {
      return null;
    }
  }

  let watchedNode = null, watchedStamp = -1;

  // Hands a changed game.lvl of the program's directory to the store. The program saves
  // only between its waits, so here the file is never half written.
  function checkLevels() {
    if (!FS) return;
    let node;
    try {
      node = FS.lookupPath(`${WORK_DIR}/${LEVELS}`).node;
    } catch (e) {
      return;
    }
    if (node === watchedNode && node.timestamp === watchedStamp) return;
    watchedNode = node;
    watchedStamp = node.timestamp;
    const bytes = readFile(`${WORK_DIR}/${LEVELS}`);
    if (bytes) levelStore.save(bytes);
  }

  // The program ends now, as when its window is closed: the editor saves its level, and the
  // store is given the save.
  function endProgram() {
    if (running && !closing) push(CLOSING);
    closing = true;
    showPause();
    checkLevels();
  }

  // The page is going away: what the store has not confirmed yet is kept at once.
  function closeNow() {
    endProgram();
    levelStore.closing();
  }

  function message(text, error = false) {
    const line = $('message');
    line.textContent = text;
    line.classList.toggle('error', error);
  }

  // What replaced the levels, with the way back; it stays until dismissed.
  async function showNotice(text) {
    $('notice-text').textContent = text;
    $('notice').hidden = false;
    // Where the panel is folded behind the menu button, the button shows that a message
    // waits there, so that the way back is not hidden from a player on a small screen.
    $('menu').classList.add('waiting');
    $('menu').title = 'Menu: a message about the levels waits here';
    $('undo').hidden = !(await levelStore.previousExists().catch(() => false));
  }

  function dismissNotice() {
    levelStore.dismiss();
    $('notice').hidden = true;
    $('menu').classList.remove('waiting');
    $('menu').title = '';
  }

  function download() {
    const bytes = readFile(`${WORK_DIR}/${LEVELS}`);
    if (!bytes) {
      message('There is no game.lvl yet.', true);
      return;
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    link.download = LEVELS;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // Replacing the levels under another tab's editor would lose its next save or this one.
  async function mayReplace() {
    if (!(await levelStore.editorElsewhere())) return true;
    message('The editor is open in another tab: change the levels there, or close it first. ' +
            'Nothing was replaced.', true);
    return false;
  }

  // Ends the program, has the store make the change (keeping the levels it replaces) and
  // starts the page again with the new levels.
  async function changeLevels(change) {
    if (!(await mayReplace())) return;
    endProgram();
    try {
      if ((await change()) === false) return;
    } catch (e) {
      message(`The browser did not store the levels (${e.message || e}); nothing was replaced.`,
              true);
      return;
    }
    location.reload();
  }

  function countText(bytes) {
    const count = levelStore.records(bytes);
    return `${count} level${count === 1 ? '' : 's'}`;
  }

  async function upload(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const why = levelStore.problem(bytes);
    if (why) {
      message(`Refused ${file.name}: ${why}. Nothing was replaced.`, true);
      return;
    }
    await changeLevels(() => levelStore.replace(
        bytes, `Loaded ${file.name} (${countText(bytes)}) in place of the levels you had. ` +
               'Undo puts those back.'));
  }

  function shipped() {
    if (!shippedLevels) return;
    changeLevels(() => levelStore.replace(
        shippedLevels, `The shipped levels (${countText(shippedLevels)}) are back in place of ` +
                       'the levels you had. Undo puts those back.'));
  }

  // ---- Loading ----
  // The files arrive with a bar that shows how much of them has come: each file is counted
  // against its size as the site lists it (files.json), which holds whether or not the
  // server sends it compressed.
  const loading = {sizes: {}, got: new Map(), failed: false};

  function cover(text, {bar = false, buttons = []} = {}) {
    $('cover').hidden = false;
    $('cover-text').textContent = text;
    $('progress').hidden = !bar;
    $('cover-buttons').replaceChildren(...buttons.map(([label, act]) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = label;
      button.addEventListener('click', act);
      return button;
    }));
  }

  function kilobytes(n) { return `${Math.round(n / 1024).toLocaleString('en')} KB`; }

  function showLoading() {
    if (loading.failed) return;  // the files still coming do not hide the failure
    let got = 0, total = 0;
    const coming = [];
    for (const [name, n] of loading.got) {
      const size = Math.max(loading.sizes[name] || 0, n);
      got += n;
      total += size;
      if (n < size || !size) coming.push(name.replace(/^data\//, ''));
    }
    const bar = $('progress');
    bar.max = Math.max(total, 1);
    bar.value = got;
    cover(coming.length ? `Loading ${coming.join(', ')}: ${kilobytes(got)} of ${kilobytes(total)}`
                        : 'Starting the program...', {bar: true});
  }

  async function fetchBytes(path) {
    loading.got.set(path, 0);
    const response = await fetch(path);
    if (!response.ok) throw new Error(`${path}: the server answered ${response.status}`);
    const parts = [];
    let length = 0;
    const reader = response.body.getReader();
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      parts.push(value);
      length += value.length;
      loading.got.set(path, length);
      showLoading();
    }
    const bytes = new Uint8Array(length);
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    return bytes;
  }

  async function fetchFiles() {
    cover('Loading...', {bar: true});
    loading.sizes = await fetch('files.json').then((r) => (r.ok ? r.json() : {}), () => ({}));
    const paths = ['game.wasm', ...DATA_FILES.map((name) => `data/${name}`)];
    for (const path of paths) loading.got.set(path, 0);
    showLoading();
    const bytes = await Promise.all(paths.map(fetchBytes));
    return new Map(paths.map((path, i) => [path, bytes[i]]));
  }

  function loadFailed(what) {
    loading.failed = true;
    document.body.classList.remove('text', 'graphics');
    document.body.classList.add('loading');
    cover(`The game could not be loaded: ${what}. Check the connection and try again.`,
          {buttons: [['Try again', () => location.reload()]]});
  }

  // Begins at once, while game.js is still on its way.
  const arriving = fetchFiles();
  arriving.catch(() => {});

  // ---- One editor across the tabs ----
  function startsEditor(args) { return args.some((a) => a.length >= 2 && /e/i.test(a[1])); }

  function editorTaken(args) {
    const play = new URL(location.href);
    const rest = args.filter((a) => !(a.length >= 2 && /e/i.test(a[1])));
    if (rest.length) play.searchParams.set('args', rest.join(' '));
    else play.searchParams.delete('args');
    cover('The editor is open in another tab. This tab opens it as soon as that tab closes ' +
          'it, or takes it over once that tab has saved.',
          {buttons: [['Take over', () => {
                        levelStore.askForEditor();
                        cover('Waiting for the other tab to save its level and give the ' +
                              'editor up...');
                      }],
                     ['Play instead', () => { location.href = play.href; }]]});
  }

  // Another tab takes the editor over: this one saves and ends.
  function giveEditorUp() {
    message('The editor went to another tab; the level on the screen was saved.');
    endProgram();
  }

  // ---- Offline, and a new build ----
  // The service worker (sw.js) keeps the site's files, so that the page starts again with no
  // network. A new build is installed beside the running one, whole; a page that has not
  // been played yet lets it take over and starts again with it, while one in play goes on
  // with its own build whole and the new one comes at the next visit.
  let played = false;  // a key, a button or a pad has reached the program
  let takingOver = false;

  function newBuildReady(worker) {
    if (!navigator.serviceWorker.controller) return;  // the first visit: nothing older runs
    if (played) {
      message('A new version of the page is ready: it starts when the page is opened again.');
    } else if (!takingOver) {
      takingOver = true;
      worker.postMessage('take over');
    }
  }

  function keepOffline() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (takingOver) location.reload();
    });
    navigator.serviceWorker.register('sw.js').then((registration) => {
      if (registration.waiting) newBuildReady(registration.waiting);
      registration.addEventListener('updatefound', () => {
        const worker = registration.installing;
        worker.addEventListener('statechange', () => {
          if (worker.state === 'installed') newBuildReady(worker);
        });
      });
    }, () => {});  // no worker (a private window, a file: address): the page needs the server
  }

  // ---- Start ----
  function markMode(args) {
    const wanted = args.join(' ');
    for (const link of document.querySelectorAll('#modes a')) {
      const linkArgs = (new URL(link.href).searchParams.get('args') || '').trim();
      link.classList.toggle('current', linkArgs === wanted);
    }
  }

  function saveFailed(e) {
    message(`The browser did not keep the last save (${e && e.message ? e.message : e}): ` +
            'download the levels to keep them.', true);
  }

  // game.lvl for this visit, from the store (levels.js); the shipped levels where the browser
  // keeps nothing.
  async function prepareLevels() {
    let levels = null;
    try {
      levels = await levelStore.start(shippedLevels, showNotice, saveFailed);
    } catch (e) {
      message('The browser keeps no levels here: saved levels last until the page is closed.',
              true);
    }
    levels = levels || shippedLevels;
    if (levels) FS.writeFile(`${WORK_DIR}/${LEVELS}`, levels);
  }

  async function start() {
    state.startedMs = performance.now();
    const args = (new URLSearchParams(location.search).get('args') || '').split(/\s+/)
                     .filter(Boolean);
    markMode(args);
    let files;
    try {
      files = await arriving;
    } catch (e) {
      loadFailed(e instanceof TypeError ? 'the connection failed' : e.message);
      return;
    }
    keepOffline();  // the page has all its files: a new build may take over from here on
    cover('Starting the program...');
    module = await createGame({
      page: {sleep, connect, takeEvents, keyName, displayMode, placeCanvas, present, leds, ended,
             padPause},
      wasmBinary: files.get('game.wasm'),
      thisProgram: new URL('game.wasm', location.href).href,
      preRun: [(m) => m.FS.init(null, consoleByte, consoleByte)],
    });
    FS = module.FS;
    FS.mkdir(WORK_DIR);
    for (const name of DATA_FILES) {
      const bytes = files.get(`data/${name}`);
      if (name === LEVELS) shippedLevels = bytes;
      else FS.writeFile(`${WORK_DIR}/${name}`, bytes);
    }
    if (startsEditor(args)) {
      await levelStore.takeEditor(() => editorTaken(args));
      levelStore.onEditorWanted(giveEditorUp);
    }
    await prepareLevels();
    FS.chdir(WORK_DIR);
    setInterval(checkLevels, 250);
    $('cover').hidden = true;
    document.body.classList.replace('loading', 'text');
    // The levels' buttons work once there are levels.
    for (const id of ['download', 'upload', 'shipped']) $(id).disabled = false;
    running = true;
    showStatus(`Console: the ${startsEditor(args) ? 'editor' : 'game'} is running`);
    module.callMain(args);
  }

  function connect(waiting, buffer, events, heap) {
    waitingAddress = waiting;
    bufferAddress = buffer;
    capacity = events;
    heap32 = heap;
    showWaiting();
  }

  // ---- Wiring ----
  stage.addEventListener('keydown', keyEvent);
  stage.addEventListener('keyup', keyEvent);
  stage.addEventListener('blur', focusLost);
  window.addEventListener('blur', focusLost);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) focusLost();
    visibilityChanged();
  });
  for (const type of ['pointermove', 'pointerdown', 'pointerup', 'pointercancel'])
    stage.addEventListener(type, pointerEvent);
  stage.addEventListener('pointerdown', (e) => {
    openMenu(false);
    stage.focus();
    stage.setPointerCapture(e.pointerId);
  });
  stage.addEventListener('contextmenu', (e) => e.preventDefault());
  for (const pad of document.querySelectorAll('.controls')) {
    pad.addEventListener('pointerdown', controlPointer);
    pad.addEventListener('contextmenu', (e) => e.preventDefault());
  }
  for (const type of ['pointermove', 'pointerup', 'pointercancel'])
    window.addEventListener(type, controlPointer);
  // The first touch anywhere shows the touch controls, on any screen.
  window.addEventListener('pointerdown', (e) => {
    if (e.pointerType !== 'touch' || touchSeen) return;
    touchSeen = true;
    layOut();
  }, true);
  coarsePointer.addEventListener('change', layOut);
  window.addEventListener('resize', layOut);
  $('menu').addEventListener('click', () => openMenu(!document.body.classList.contains('menu-open')));
  new ResizeObserver(stageResized).observe(stage);
  $('gamepad').addEventListener('click', () => {
    hearPads(!padsHeard);
    stage.focus();
  });
  hearPads(padsWantedBefore());
  window.addEventListener('pagehide', closeNow);
  window.addEventListener('pageshow', (e) => { if (e.persisted) location.reload(); });
  $('fullscreen').addEventListener('click', toggleFullscreen);
  $('download').addEventListener('click', download);
  $('upload').addEventListener('click', () => $('file').click());
  $('file').addEventListener('change', (e) => {
    if (e.target.files.length) upload(e.target.files[0]);
    e.target.value = '';
  });
  $('shipped').addEventListener('click', shipped);
  $('undo').addEventListener('click', () => changeLevels(() => levelStore.undo()));
  $('dismiss').addEventListener('click', dismissNotice);
  $('again').addEventListener('click', () => location.reload());
  $('status').addEventListener('click',
                               () => foldConsole(!$('console-box').classList.contains('folded')));
  document.addEventListener('click', handKeysBack);

  return {start, failed: loadFailed, state, consoleText, picture, togglePause,
          get paused() { return pauseSent; }, get running() { return running; },
          get exitCode() { return exitCode; }, close: closeNow};
})();
