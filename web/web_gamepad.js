// Gamepads through the browser's Gamepad API, mapped as on the desktop: the D-pad and the left
// stick are the arrows (held, they repeat as held keys do), A is Enter, B Down, X Up, Y "s",
// Start "p" and Back Esc. A pad plugged in while the page is open works at once.
(function () {
  'use strict';
  if (!navigator.getGamepads) {
    return;
  }
  // The standard layout's button numbers.
  const buttons = [
    [0, 'Enter', ''], [1, 'ArrowDown', ''], [2, 'ArrowUp', ''], [3, 'KeyS', 's'],
    [9, 'KeyP', 'p'], [8, 'Escape', ''],
    [12, 'ArrowUp', ''], [13, 'ArrowDown', ''], [14, 'ArrowLeft', ''], [15, 'ArrowRight', ''],
  ];
  // The stick counts as pushed beyond half way and as let go below three eighths, so a stick
  // held near the threshold does not chatter.
  const pushed = 0.5;
  const letGo = 0.375;
  const pads = new Map();  // the pad's index -> {down: the inputs held, x, y: -1, 0 or 1}
  let polling = false;

  function send(index, input, code, text, down) {
    Module.vornaQueueKey({kind: down ? 1 : 3, id: Module.vornaKeyNumber(`pad ${index} ${input}`),
                          code, text: down ? text : '', numLock: false, time: performance.now()});
  }

  function set(index, state, input, code, text, down) {
    if (state.down.has(input) === down) {
      return;
    }
    if (down) {
      state.down.set(input, code);
      if (Module.vornaKeysUsed) {
        Module.vornaKeysUsed();  // the touch controls give way
      }
      Module.vornaStartAudio();
    } else {
      state.down.delete(input);
    }
    send(index, input, code, text, down);
  }

  function direction(was, value) {
    const limit = was !== 0 ? letGo : pushed;
    return value <= -limit ? -1 : value >= limit ? 1 : 0;
  }

  function stick(index, state, axis, value, lower, higher) {
    const next = direction(state[axis], value || 0);
    if (next === state[axis]) {
      return;
    }
    if (state[axis] !== 0) {
      const was = state[axis] < 0 ? lower : higher;
      set(index, state, was[0], was[1], '', false);
    }
    state[axis] = next;
    if (next !== 0) {
      const now = next < 0 ? lower : higher;
      set(index, state, now[0], now[1], '', true);
    }
  }

  function letGoOf(index, state) {
    state.down.forEach((code, input) => send(index, input, code, '', false));
    pads.delete(index);
  }

  function poll() {
    polling = false;
    const seen = new Set();
    for (const pad of navigator.getGamepads()) {
      // Only pads the browser knows the layout of, as the desktop takes only known pads.
      if (!pad || !pad.connected || pad.mapping !== 'standard') {
        continue;
      }
      seen.add(pad.index);
      if (!pads.has(pad.index)) {
        pads.set(pad.index, {down: new Map(), x: 0, y: 0});
      }
      const state = pads.get(pad.index);
      for (const mapped of buttons) {
        const button = pad.buttons[mapped[0]];
        set(pad.index, state, 'button ' + mapped[0], mapped[1], mapped[2], !!button && button.pressed);
      }
      stick(pad.index, state, 'x', pad.axes[0], ['left', 'ArrowLeft'], ['right', 'ArrowRight']);
      stick(pad.index, state, 'y', pad.axes[1], ['up', 'ArrowUp'], ['down', 'ArrowDown']);
    }
    pads.forEach((state, index) => {
      if (!seen.has(index)) {
        letGoOf(index, state);  // a pad pulled out with a button held lets it go
      }
    });
    if (seen.size > 0) {
      watch();
    }
  }

  // The browser tells of a pad only through its state: it is read once a frame while a pad is
  // there (and not at all while the page is hidden), and not at all without one.
  function watch() {
    if (!polling) {
      polling = true;
      requestAnimationFrame(poll);
    }
  }

  window.addEventListener('gamepadconnected', watch);
  window.addEventListener('gamepaddisconnected', watch);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      pads.clear();  // the page let go of every key; what is still held presses anew
    } else {
      watch();
    }
  });
  watch();
})();
