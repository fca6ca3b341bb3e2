// The page's side of the browser machine, run before the program starts: the key events, the
// waits, the canvas and the speaker. (The player's files: web_player_files.js.)
(function () {
  'use strict';
  // ---- Keys --------------------------------------------------------------------------------
  Module.vornaKeys = [];
  const keyLimit = 64;  // more than the PC's buffer holds; the rest would be lost there anyway
  const keyNumbers = new Map();
  const browserKeys = new Set(['F5', 'F11', 'F12']);
  const modifiers = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock',
    'NumLock', 'ScrollLock', 'Fn']);
  let wake = null;  // ends a rest early when a key comes

  function keyNumber(code) {
    if (!keyNumbers.has(code)) {
      keyNumbers.set(code, keyNumbers.size + 1);
    }
    return keyNumbers.get(code);
  }

  function queueKey(event) {
    if (standsStill() && !runHidden) {
      return;  // the machine stands still meanwhile
    }
    // A release always goes in: a key the game never sees let go would repeat for good.
    if (Module.vornaKeys.length < keyLimit || event.kind >= 3) {
      Module.vornaKeys.push(event);
    }
    if (wake) {
      wake();
    }
  }

  // When an input event happened on the browser's clock: a page busy for a while is handed its
  // events late, and a tap must still count as held only as long as it was.
  function eventTime(event) {
    const now = performance.now();
    const at = event && event.timeStamp;
    return Number.isFinite(at) && at > 0 && at < now ? at : now;
  }

  // The on-screen controls, the gamepads and the name field press keys of their own.
  Module.vornaQueueKey = queueKey;
  Module.vornaEventTime = eventTime;
  Module.vornaKeyNumber = keyNumber;

  // Keys that belong to the page rather than the game: Tab moves the focus through the page,
  // Enter and Space press a focused button, and the name field takes what is typed into it
  // (it hands it on to the game itself).
  function pageKey(event) {
    if (event.key === 'Tab') {
      return true;
    }
    const target = event.target;
    // The page's own panels (the world table, the offer to send a game) take every key typed
    // in them.
    if (target instanceof Element && target.closest('[data-page-keys]')) {
      return true;
    }
    if (target instanceof HTMLButtonElement || target instanceof HTMLAnchorElement) {
      return event.key === 'Enter' || event.key === ' ';
    }
    if (target instanceof HTMLInputElement) {
      return event.key !== 'Enter' && ([...event.key].length === 1 || event.key === 'Backspace' ||
                                       event.key === 'Delete' || event.key === 'Unidentified' ||
                                       event.key === 'Process');
    }
    return false;
  }

  function onKey(event, down) {
    startAudio();
    // The browser keeps its own keys (reload, full screen, tools) and every Ctrl or Meta chord.
    if (browserKeys.has(event.code) || event.ctrlKey || event.metaKey || modifiers.has(event.key) ||
        pageKey(event)) {
      return;
    }
    event.preventDefault();  // arrows and space must not scroll the page
    const text = down && [...event.key].length === 1 ? event.key : '';
    queueKey({
      kind: down ? (event.repeat ? 2 : 1) : 3,
      id: keyNumber(event.code || event.key),
      code: event.code || '',
      text: text,
      numLock: event.getModifierState ? event.getModifierState('NumLock') : false,
      time: eventTime(event),
    });
  }

  window.addEventListener('keydown', (event) => onKey(event, true), true);
  window.addEventListener('keyup', (event) => onKey(event, false), true);
  window.addEventListener('blur', () => queueKey({kind: 4, id: 0, code: '', text: '', time: performance.now()}));
  window.addEventListener('pointerdown', () => startAudio(), true);
  Module.vornaStartAudio = () => startAudio();

  // ---- Hidden ------------------------------------------------------------------------------
  // While the page is hidden, or a panel of the page covers the game (the world table), the
  // machine stands still (its clock, its keys, its tones); the program asks vornaHiddenSince
  // and then waits for the page to be shown.
  let covered = false;
  const standsStill = () => document.hidden || covered;
  Module.vornaHiddenSince = document.hidden ? performance.now() : -1;
  let shownWaiters = [];
  let endRest = null;  // ends the rest under way, so the program sees the change at once
  let runHidden = false;  // the machine runs on hidden (a game finishing for another tab)

  function wakeShown() {
    const waiters = shownWaiters;
    shownWaiters = [];
    waiters.forEach((resolve) => resolve());
  }

  // While `on`, the machine runs hidden as shown; then it stands still again if hidden.
  Module.vornaRunHidden = (on) => {
    runHidden = on;
    if (on) {
      Module.vornaHiddenSince = -1;
      wakeShown();
    } else if (standsStill() && Module.vornaHiddenSince < 0) {
      Module.vornaHiddenSince = performance.now();
    }
    if (endRest) {
      endRest();
    }
  };

  Module.vornaWaitUntilShown = () => new Promise((resolve) => {
    if (standsStill() && !runHidden) {
      shownWaiters.push(resolve);
    } else {
      resolve();
    }
  });

  function stillnessChanged() {
    if (standsStill()) {
      if (Module.vornaHiddenSince < 0 && !runHidden) {
        Module.vornaHiddenSince = performance.now();
      }
      // Nothing pressed before stays pressed; the controls let go of what they held.
      Module.vornaKeys.length = 0;
      Module.vornaKeys.push({kind: 4, id: 0, code: '', text: '', time: performance.now()});
      holdSpeaker(true);
    } else {
      Module.vornaHiddenSince = -1;
      holdSpeaker(false);
      wakeShown();
    }
    if (endRest) {
      endRest();
    }
  }
  document.addEventListener('visibilitychange', stillnessChanged);
  // A panel over the game (true) or gone (false): the game stands still meanwhile.
  Module.vornaCover = (on) => {
    if (covered !== on) {
      covered = on;
      stillnessChanged();
    }
  };

  // ---- Waits -------------------------------------------------------------------------------
  // Timers are coarse (4 ms at least once they nest): a wait that long sleeps on a timer and
  // ends a little late, which the waits of the program allow for; a shorter one (a tone of a
  // few milliseconds) is handed over in message turns, which come back at once.
  const channel = new MessageChannel();
  let channelTurn = null;
  channel.port1.onmessage = () => {
    const turn = channelTurn;
    channelTurn = null;
    if (turn) {
      turn();
    }
  };

  // A turn that comes much later than it was asked for follows a spell in which the page was
  // busy (a long script, a slow phone). The input events of that spell are handed over only
  // after it, and not always before the turn, so for a while after it what the keys did is
  // known only up to the moment the spell began.
  const lateTurnMs = 50;
  const settleMs = 150;
  let busyFrom = 0;
  let busyUntil = -Infinity;

  function keysKnownAt(now, due) {
    if (now - due > lateTurnMs) {
      if (now - busyUntil >= settleMs) {
        busyFrom = due;
      }
      busyUntil = now;
    }
    return now - busyUntil < settleMs ? busyFrom : now;
  }

  // Resolves with the moment up to which the browser has handed over its key events (see
  // above), or -1 when key events were waiting already. A rest asked for a moment that has
  // passed is a held key's repeat that falls due: it takes one turn, which says whether the key
  // is still held.
  Module.vornaRest = (untilMs, wakeOnKey) => new Promise((resolve) => {
    let timer = 0;
    let turn = -1;
    let due = 0;
    const done = () => {
      clearTimeout(timer);
      channelTurn = null;
      wake = null;
      endRest = null;
      resolve(turn);
    };
    const step = () => {
      if (wakeOnKey && Module.vornaKeys.length > 0) {
        done();
        return;
      }
      const now = performance.now();
      const left = untilMs - now;
      if (left <= 0 && turn >= 0) {
        done();
      } else if (left > 4) {
        due = now + left;
        timer = setTimeout(inTurn, Math.ceil(left));
      } else {
        due = now;
        channelTurn = inTurn;
        channel.port2.postMessage(0);
      }
    };
    const inTurn = () => {
      turn = keysKnownAt(performance.now(), due);
      step();
    };
    const ended = () => {
      const now = performance.now();
      turn = keysKnownAt(now, now);
      done();
    };
    wake = wakeOnKey ? ended : null;
    endRest = ended;
    step();
  });

  // ---- Canvas ------------------------------------------------------------------------------
  let context = null;

  // The frame goes onto the canvas from the program's memory itself, with no copy between.
  Module.vornaShowFrame = (bytes, width, height) => {
    const canvas = Module.canvas;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    if (!context) {
      context = canvas.getContext('2d', {alpha: false});
    }
    const pixels = new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, width * height * 4);
    context.putImageData(new ImageData(pixels, width, height), 0, 0);
    if (Module.onFirstPicture) {
      const first = Module.onFirstPicture;
      Module.onFirstPicture = null;
      first();
    }
  };

  // ---- Speaker -----------------------------------------------------------------------------
  // Browsers let a page sound only after the player has pressed a key or clicked. Two seconds
  // after the last tone the audio stops running, so a quiet page costs nothing; the next tone
  // starts it again.
  let audio = null;
  let offset = 0;      // audio clock minus the browser's clock, in seconds, for the tones now
  let voice = null;    // the oscillator of the running tone and the ones that follow it
  let voiceEnd = -1;   // where its last tone ends, in seconds of the browser's clock
  const scheduleLead = 0.03;  // the audio clock is read ahead of what it plays
  const restAfter = 2;        // seconds of silence before the audio stops running
  let restTimer = 0;
  let waking = null;          // the tones handed over while the audio starts running again
  let held = false;           // the page is hidden: the audio clock stands still with the machine
  let heldRunning = false;    // it was running when held

  // The audio stops running `restAfter` seconds after the given moment of the audio clock.
  function restLater(fromAudioSeconds) {
    clearTimeout(restTimer);
    const delay = (fromAudioSeconds - audio.currentTime + restAfter) * 1000;
    restTimer = setTimeout(() => {
      if (audio && audio.state === 'running') {
        voice = null;
        audio.suspend();
      }
    }, Math.max(0, delay));
  }

  function startAudio() {
    if (audio) {
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (Context) {
      audio = new Context({latencyHint: 'interactive'});
      restLater(audio.currentTime);
    }
  }

  // A tone that starts where the one before it ends follows it on the same oscillator, without
  // a gap or a jump in phase; the first tone after silence is placed from the moment it was
  // handed over.
  function schedule(start, end, hertz, amplitude, now) {
    const follows = voice && Math.abs(start - voiceEnd) < 1e-6 && voiceEnd + offset > audio.currentTime;
    if (!follows) {
      offset = audio.currentTime + scheduleLead - now;
      const oscillator = audio.createOscillator();
      oscillator.type = 'square';
      const gain = audio.createGain();
      gain.gain.value = 0;
      oscillator.connect(gain);
      gain.connect(audio.destination);
      oscillator.start(start + offset);
      voice = {oscillator, gain};
    }
    const at = start + offset;
    voice.oscillator.frequency.setValueAtTime(hertz > 0 ? hertz : 440, at);
    voice.gain.gain.setValueAtTime(hertz > 0 ? amplitude : 0, at);
    voice.oscillator.stop(end + offset);
    voiceEnd = end;
    restLater(end + offset);
  }

  // A tone that was sounding when the page was hidden plays on from where it stood once the
  // page is shown, as the machine's own time does.
  function holdSpeaker(hold) {
    if (!audio || hold === held) {
      return;
    }
    held = hold;
    if (hold) {
      clearTimeout(restTimer);
      heldRunning = audio.state === 'running' || waking !== null;
      if (heldRunning) {
        audio.suspend();
      }
    } else if (heldRunning) {
      audio.resume();
      restLater(voice ? Math.max(voiceEnd + offset, audio.currentTime) : audio.currentTime);
    }
  }

  Module.vornaTone = (start, end, hertz, amplitude, now) => {
    if (!audio || audio.state === 'closed') {
      return;
    }
    if (audio.state === 'running' && !waking) {
      schedule(start, end, hertz, amplitude, now);
      return;
    }
    // Waking up: the tones wait for the running audio clock, in order, their spacing kept.
    if (!waking) {
      waking = [];
      audio.resume().then(() => {
        const tones = waking;
        waking = null;
        // The first is placed as if handed over now, the rest after it as they were given.
        tones.forEach((tone) => schedule(tone[0], tone[1], tone[2], tone[3], tones[0][4]));
      });
    }
    if (waking.length < 256) {
      waking.push([start, end, hertz, amplitude, now]);
    }
  };

  // ---- The end -----------------------------------------------------------------------------
  Module.vornaEnded = (status) => {
    if (Module.onGameEnded) {
      Module.onGameEnded(status);
    }
  };
})();
