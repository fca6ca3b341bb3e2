// The on-screen controls of a touch screen: buttons that press the PC's keys (held, they repeat
// as held keys do), the picture as "any key", and the name field that opens the phone's own
// keyboard when the game asks for a name. The controls show once the screen is touched and
// give way when a real keyboard is used.
(function () {
  'use strict';
  const root = document.documentElement;
  const canvas = document.getElementById('screen');
  const nameForm = document.getElementById('name-form');
  const nameField = document.getElementById('name');
  if (!canvas || !nameForm || !nameField) {
    return;
  }

  // `event` is the touch that pressed or let go, for the moment it happened.
  function press(id, code, text, down, event) {
    Module.vornaQueueKey({kind: down ? 1 : 3, id, code, text: down ? text : '', numLock: false,
                          time: Module.vornaEventTime(event)});
  }

  let typed = '';  // what the name field has handed to the game of its line

  // ---- Which controls: the game's or the menu's --------------------------------------------
  // The screen the game shows is told by the picture it loads: a level's picture is the game,
  // the name picture the name entry, every other picture the menu and its screens.
  function showScreen(screen) {
    if (root.dataset.screen === screen) {
      return;
    }
    const wasName = root.dataset.screen === 'name';
    root.dataset.screen = screen;
    if (screen === 'name') {
      nameField.value = '';
      typed = '';
      if (root.classList.contains('touch')) {
        nameField.focus({preventScroll: true});
      }
    } else if (wasName) {
      nameField.blur();  // the phone's keyboard closes
      nameField.value = '';
      typed = '';
      canvas.focus({preventScroll: true});
    }
  }

  function watchPictures() {
    const open = FS.open;
    FS.open = function (path) {
      const match = /(?:^|\/)([^/]+)_1\.vrn$/i.exec(typeof path === 'string' ? path : '');
      if (match) {
        const picture = match[1].toLowerCase();
        showScreen(/^lev[0-9]+$/.test(picture) ? 'game' : picture === 'name' ? 'name' : 'menu');
      }
      return open.apply(this, arguments);
    };
  }
  Module.preRun = Module.preRun || [];
  Module.preRun.push(watchPictures);
  root.dataset.screen = 'menu';
  // Once the program has ended (or stopped) no key reaches anything: the controls go, and the
  // page's notice over the picture is what is left to touch.
  for (const name of ['onGameEnded', 'onAbort']) {
    const then = Module[name];
    Module[name] = function () {
      showScreen('ended');
      if (then) {
        return then.apply(this, arguments);
      }
      return undefined;
    };
  }

  // ---- Touch or keys -----------------------------------------------------------------------
  function useTouch(on) {
    if (root.classList.contains('touch') !== on) {
      root.classList.toggle('touch', on);
      if (!on) {
        releaseAll();
      }
    }
  }
  Module.vornaKeysUsed = () => useTouch(false);
  window.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'touch' || event.pointerType === 'pen') {
      useTouch(true);
    }
  }, true);
  window.addEventListener('keydown', (event) => {
    // The phone's own keyboard types into the name field; a real keyboard anywhere else.
    if (event.target !== nameField && event.isTrusted) {
      useTouch(false);
    }
  }, true);

  // ---- The buttons -------------------------------------------------------------------------
  const heldButtons = new Map();  // button -> the pointer that holds it

  function release(button, event) {
    if (heldButtons.has(button)) {
      heldButtons.delete(button);
      button.classList.remove('down');
      press(Module.vornaKeyNumber('touch ' + button.id), button.dataset.code, '', false, event);
    }
  }

  function releaseAll() {
    [...heldButtons.keys()].forEach((button) => release(button));
  }

  for (const button of document.querySelectorAll('.side button[data-code]')) {
    const id = () => Module.vornaKeyNumber('touch ' + button.id);
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();  // no focus, no mouse events after it, no selection
      Module.vornaStartAudio();
      if (heldButtons.has(button)) {
        return;
      }
      button.setPointerCapture(event.pointerId);
      heldButtons.set(button, event.pointerId);
      button.classList.add('down');
      press(id(), button.dataset.code, button.dataset.text || '', true, event);
    });
    for (const name of ['pointerup', 'pointercancel', 'lostpointercapture']) {
      button.addEventListener(name, (event) => {
        if (heldButtons.get(button) === event.pointerId) {
          release(button, event);
        }
      });
    }
  }
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      releaseAll();  // the page let go of every key already
      heldButtons.clear();
    }
  });

  // No long-press menu, no selection and no double-tap zoom while the page is played by touch.
  for (const name of ['contextmenu', 'selectstart', 'dblclick']) {
    document.addEventListener(name, (event) => {
      if (root.classList.contains('touch') && event.target !== nameField) {
        event.preventDefault();
      }
    });
  }

  // ---- The picture: any key ----------------------------------------------------------------
  // A touch on the picture is a key that only the screens waiting for any key act on: Space,
  // which no screen uses for anything else. At the name entry it opens the keyboard instead.
  canvas.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'mouse') {
      return;
    }
    event.preventDefault();
    if (root.dataset.screen === 'name') {
      nameField.focus({preventScroll: true});
      return;
    }
    const id = Module.vornaKeyNumber('touch picture');
    press(id, 'Space', ' ', true, event);
    press(id, 'Space', '', false, event);
  });

  // ---- The name field ----------------------------------------------------------------------
  // What the field holds is what the game has been given: a change to it becomes Backspaces
  // for what went and characters for what came (the phone's keyboard may replace a whole word).
  const fieldKey = () => Module.vornaKeyNumber('name field');

  function type(code, text) {
    press(fieldKey(), code, text, true);
    press(fieldKey(), code, '', false);
  }

  nameField.addEventListener('input', () => {
    const now = [...nameField.value];
    const before = [...typed];
    let same = 0;
    while (same < before.length && same < now.length && before[same] === now[same]) {
      same++;
    }
    for (let i = before.length; i > same; i--) {
      type('Backspace', '');
    }
    for (const ch of now.slice(same)) {
      type('', ch);
    }
    typed = nameField.value;
  });
  // The game takes the line at Enter (and asks again when it cannot use it), so the field starts
  // empty for the next line. Enter is a key the page hands to the game; a phone's keyboard that
  // sends no key for it sends the form instead.
  function lineTaken() {
    nameField.value = '';
    typed = '';
  }
  nameField.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      setTimeout(lineTaken);
    }
  });
  nameForm.addEventListener('submit', (event) => {
    event.preventDefault();
    type('Enter', '');
    lineTaken();
  });
})();
