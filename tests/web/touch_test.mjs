// The page on a phone, played by touch alone: the controls beside the picture and never over
// it, each big enough for a thumb; the menu and a game through them (a move, a turn, a held
// move that repeats to the wall, a drop); the name typed through the phone's own keyboard; the
// score kept across a reload; a rotation that lays the page out anew while the game goes on.
// Then a small phone, upright and turned, through the page's notes, the name entry, the offer to
// send a game and the end: the picture large enough to read, every control within reach.
//
//   node tests/web/touch_test.mjs PAGE_FOLDER DATA_FOLDER [SCREENSHOT_FOLDER]
//
// Prints one line per check; exit status 0 when every check passed.
import {mkdirSync} from 'node:fs';
import {join} from 'node:path';
import {check, columns, dataReader, finish, frameOf, kTickSeconds, openPage, shape, sleep,
        startPage, toneSteps, waitForFrame} from './page_watch.mjs';

// Ten entries of -1 points, so that the next game's score enters the table.
const writeLowTable = (page) => page.evaluate(() => {
  let table = '';
  for (let i = 0; i < 10; i++) {
    table += ' '.repeat(20) + '\r\n-1 \r\n';
  }
  FS.writeFile('/player/vorna.scr', table);
});

const [pageFolder, dataFolder, shots] = process.argv.slice(2);
if (!pageFolder || !dataFolder) {
  console.error('usage: touch_test.mjs PAGE_FOLDER DATA_FOLDER [SCREENSHOT_FOLDER]');
  process.exit(2);
}
const {pictureMismatches, wellBlocks, pixelsOf, startPalette} = dataReader(dataFolder);
const menuLit = (item, dimmed = []) => {
  const entries = {[100 + item]: [22, 22, 22]};
  for (const other of dimmed) {
    entries[100 + other] = [0, 0, 0];
  }
  return entries;
};

// Where the page put the picture and every control that shows.
async function layout(page) {
  return page.evaluate(() => {
    const box = (element) => {
      const r = element.getBoundingClientRect();
      return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height};
    };
    const shown = [...document.querySelectorAll('.side button, #name-form input, #name-form button')]
        .filter((b) => b.getClientRects().length > 0 && getComputedStyle(b).visibility !== 'hidden')
        .map((b) => ({id: b.id || b.type, label: b.getAttribute('aria-label') || b.labels?.[0]?.textContent || b.textContent,
                      ...box(b)}));
    const keys = document.getElementById('keys');
    return {picture: box(document.getElementById('screen')), controls: shown,
            width: innerWidth, height: innerHeight, touch: document.documentElement.classList.contains('touch'),
            keysShown: keys.getClientRects().length > 0, keysFit: keys.scrollWidth <= keys.clientWidth + 1,
            pageScrolls: document.scrollingElement.scrollHeight > innerHeight + 1 ||
                         document.scrollingElement.scrollWidth > innerWidth + 1,
            touchAction: getComputedStyle(document.body).touchAction,
            userSelect: getComputedStyle(document.body).userSelect,
            overscroll: getComputedStyle(document.documentElement).overscrollBehaviorY,
            rendering: getComputedStyle(document.getElementById('screen')).imageRendering};
  });
}

const gapBetween = (a, b) => Math.max(b.left - a.right, a.left - b.right, b.top - a.bottom,
                                      a.top - b.bottom);
const overlaps = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 &&
                           b.top < a.bottom - 0.5;

// The controls: at least 48 px each, 8 px apart at least, none over the picture, all inside the
// window; the picture 4:3, as large as its place allows.
function checkLayout(view, expected, name) {
  const {picture, controls} = view;
  const small = controls.filter((c) => c.width < 48 || c.height < 48);
  const close = [];
  for (let i = 0; i < controls.length; i++) {
    for (let k = i + 1; k < controls.length; k++) {
      const a = controls[i];
      const b = controls[k];
      const gap = Math.max(b.left - a.right, a.left - b.right, b.top - a.bottom, a.top - b.bottom);
      if (gap < 8) {
        close.push(`${a.id}/${b.id}`);
      }
    }
  }
  const over = controls.filter((c) => overlaps(c, picture));
  const outside = controls.filter((c) => c.left < 0 || c.top < 0 || c.right > view.width + 0.5 ||
                                         c.bottom > view.height + 0.5);
  const unlabelled = controls.filter((c) => !c.label || !c.label.trim());
  check(view.touch && expected.every((id) => controls.some((c) => c.id === id)),
        `${name}: the controls show (${controls.map((c) => c.id).join(' ')})`);
  check(small.length === 0 && close.length === 0 && unlabelled.length === 0,
        `${name}: every control at least 48 x 48 px, 8 px apart, with a label ` +
        `(smallest ${Math.min(...controls.map((c) => Math.min(c.width, c.height))).toFixed(0)} px` +
        `${small.length ? ', too small: ' + small.map((c) => c.id) : ''}` +
        `${close.length ? ', too close: ' + close : ''})`);
  check(over.length === 0 && outside.length === 0,
        `${name}: no control over the picture or outside the window`);
  check(Math.abs(picture.width / picture.height - 4 / 3) < 0.01 && view.rendering === 'pixelated' &&
        !view.pageScrolls,
        `${name}: the picture ${picture.width.toFixed(1)} x ${picture.height.toFixed(1)} at 4:3, sharp, ` +
        'the page does not scroll');
}

const {address, browser, stop} = await startPage(pageFolder);
try {
  const context = await browser.newContext({viewport: {width: 390, height: 844}, hasTouch: true,
                                            isMobile: true, deviceScaleFactor: 3});
  const page = await openPage(context, address);
  const cdp = await context.newCDPSession(page);
  // A finger held on a control and lifted later, as the touch screen reports it.
  const touchDown = async (selector) => {
    const r = await page.locator(selector).boundingBox();
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart',
      touchPoints: [{x: r.x + r.width / 2, y: r.y + r.height / 2, id: 1}]});
  };
  const touchUp = () => cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});

  const title = await waitForFrame(page, 20, (f) => pictureMismatches(f, 'Title') === 0);
  check(title !== null, 'the title on the phone');

  // Portrait: the picture across the top, the menu's controls below it.
  let view = await layout(page);
  check(view.picture.top < 1 && Math.abs(view.picture.width - 390) < 1 &&
        view.controls.every((c) => c.top >= view.picture.bottom - 0.5),
        `portrait: the picture on top across the width (${view.picture.width.toFixed(1)} px), ` +
        'the controls below it');
  checkLayout(view, ['m-up', 'm-down', 'm-enter', 'm-esc'], 'portrait, menu');
  check(view.touchAction === 'none' && view.userSelect === 'none' && view.overscroll === 'none' &&
        !view.keysShown,
        `portrait: the page takes no pan, zoom, selection or pull (touch-action ${view.touchAction}, ` +
        `user-select ${view.userSelect}, overscroll ${view.overscroll}), ` +
        'the line naming the keys gives way to the controls');

  if (shots) {
    mkdirSync(shots, {recursive: true});
    await page.screenshot({path: join(shots, 'phone-portrait-menu.png')});
  }

  // The picture is "any key": the title gives way to the menu.
  await page.tap('#screen');
  const menu = await waitForFrame(page, 8, (f) => pictureMismatches(f, 'Menu', menuLit(1)) === 0);
  check(menu !== null, 'a touch on the picture leaves the title for the menu');
  await page.tap('#m-down');
  check(await waitForFrame(page, 3, (f) => pictureMismatches(f, 'Menu', menuLit(2, [1])) === 0) !== null,
        'the Down control lights item 2');
  await page.tap('#m-up');
  check(await waitForFrame(page, 3, (f) => pictureMismatches(f, 'Menu', menuLit(1, [2])) === 0) !== null,
        'the Up control lights item 1 again');

  await writeLowTable(page);
  await page.tap('#m-enter');
  const spawned = await waitForFrame(page, 8, (f) => wellBlocks(f).length === 4);
  let piece = spawned ? wellBlocks(spawned) : [];
  check(piece.length === 4, 'the Enter control starts a game: a piece in the well');
  view = await layout(page);
  checkLayout(view, ['t-left', 't-right', 't-turn', 't-drop', 't-swap', 't-pause', 't-end'],
              'portrait, game');
  if (shots) {
    await page.screenshot({path: join(shots, 'phone-portrait.png')});
  }

  const toneCount = await page.evaluate(() => window.__tones.length);
  await page.tap('#t-left');
  const moved = await waitForFrame(page, 3, (f) => {
    const blocks = wellBlocks(f);
    return blocks.length === 4 && Math.min(...columns(blocks)) === Math.min(...columns(piece)) - 1;
  });
  check(moved !== null, 'the Left control moves the piece one column');
  piece = moved ? wellBlocks(moved) : piece;

  // The turn: its sweep of tones says the game had an Up; the shape changes unless the piece is
  // the square, which looks the same in every rotation.
  await page.tap('#t-turn');
  await sleep(page, 0.6);
  const turned = wellBlocks(await frameOf(page));
  // (Whether the tones follow each other without a gap is the desktop test's to say: here they
  // only show that the game took the control as its turn key.)
  const steps = toneSteps((await page.evaluate(() => window.__tones)).slice(toneCount))
      .filter((step) => Math.abs(step.end - step.start - 0.05 * kTickSeconds) < 1e-6);
  const sweep = steps.length >= 46 && steps.slice(0, 46).every((step, i) => step.hertz === 50 + 10 * i);
  const square = shape(piece) === '0,0 0,1 1,0 1,1';
  check(sweep && turned.length === 4 && (square || shape(turned) !== shape(piece)),
        `the Turn control turns the piece (${shape(piece)} -> ${shape(turned)}), with its tones`);
  piece = turned.length === 4 ? turned : piece;

  // Held, a control repeats as a held key does: after half a second, 30 times a second.
  await touchDown('#t-right');
  await sleep(page, 0.3);
  const pressed = await page.evaluate(() => {
    const held = document.getElementById('t-right');
    const other = document.getElementById('t-left');
    return {down: held.classList.contains('down'),
            differs: getComputedStyle(held).backgroundColor !== getComputedStyle(other).backgroundColor};
  });
  await sleep(page, 0.9);
  await touchUp();
  check(pressed.down && pressed.differs, 'a pressed control shows that it is pressed');
  const across = await waitForFrame(page, 3, (f) => {
    const blocks = wellBlocks(f);
    return blocks.length === 4 && Math.max(...columns(blocks)) === 11;
  });
  check(across !== null, 'a held Right control carries the piece to the right wall');
  piece = across ? wellBlocks(across) : piece;
  const released = await page.evaluate(() => !document.getElementById('t-right').classList.contains('down'));
  check(released, 'the control shows its release');

  await page.tap('#t-drop');
  const dropped = await waitForFrame(page, 4, (f) => {
    const bottom = wellBlocks(f).filter((b) => b.row >= 15);
    return bottom.length === 4 && bottom.some((b) => b.row === 20);
  });
  const landed = dropped ? wellBlocks(dropped).filter((b) => b.row >= 15) : [];
  check(landed.length === 4 && shape(landed) === shape(piece) &&
        Math.min(...columns(landed)) === Math.min(...columns(piece)),
        `the Drop control puts the piece on the floor in its column: ${JSON.stringify(landed.map((b) => [b.col, b.row]))}`);

  // A rotation to landscape: the controls go to both sides of the picture and the game goes on.
  await page.evaluate(() => {
    window.__beforeRotation = true;
  });
  await page.setViewportSize({width: 844, height: 390});
  await sleep(page, 0.3);
  view = await layout(page);
  const lefts = view.controls.filter((c) => c.right <= view.picture.left + 0.5);
  const rights = view.controls.filter((c) => c.left >= view.picture.right - 0.5);
  check(Math.abs(view.picture.height - 390) < 1 && lefts.length > 0 && rights.length > 0 &&
        lefts.length + rights.length === view.controls.length,
        `landscape: the picture the window's height (${view.picture.width.toFixed(1)} x ` +
        `${view.picture.height.toFixed(1)}), controls on both sides (${lefts.length} left, ${rights.length} right)`);
  checkLayout(view, ['t-left', 't-right', 't-turn', 't-drop', 't-swap', 't-pause', 't-end'],
              'landscape, game');
  const fallen = await waitForFrame(page, 5, (f) => {
    const falling = wellBlocks(f).filter((b) => b.row < 15);
    return falling.length === 4;
  });
  let next = fallen ? wellBlocks(fallen).filter((b) => b.row < 15) : [];
  await page.tap('#t-left');
  const after = await waitForFrame(page, 3, (f) => {
    const falling = wellBlocks(f).filter((b) => b.row < 15);
    return falling.length === 4 && Math.min(...columns(falling)) === Math.min(...columns(next)) - 1;
  });
  check(next.length === 4 && after !== null && await page.evaluate(() => window.__beforeRotation === true),
        'after the rotation, without a reload, the next piece falls and moves on a touch');
  if (shots) {
    await page.screenshot({path: join(shots, 'phone-landscape.png')});
  }

  // The end, then the name through the text field that opens the phone's keyboard.
  await page.tap('#t-end');
  const over = await waitForFrame(page, 4, (f) => pixelsOf(f, 114, 83, 212, 107, startPalette[16]) > 100);
  check(over !== null, 'the End control ends the game: the game-over box');
  await sleep(page, 0.3);
  await page.tap('#screen');
  const naming = await waitForFrame(page, 5, (f) => pictureMismatches(f, 'Name') > 0 &&
                                    pixelsOf(f, 16, 0, 300, 23, startPalette[16]) > 200);
  check(naming !== null, 'a touch on the picture leaves the box for the name entry');
  const field = await page.evaluate(() => ({focused: document.activeElement?.id,
                                            shown: document.getElementById('name').getClientRects().length > 0}));
  check(field.focused === 'name' && field.shown, 'the name field shows and has the focus (the phone\'s keyboard opens)');
  view = await layout(page);
  checkLayout(view, ['name'], 'landscape, name entry');
  if (shots) {
    await page.screenshot({path: join(shots, 'phone-landscape-name.png')});
  }
  // The phone's keyboard gives text without keys; its Backspace is a key the field acts on. A
  // line of two fields is refused ("Redo from start") and the field starts empty again.
  await page.keyboard.insertText('a,b');
  await page.keyboard.press('Enter');
  await sleep(page, 0.5);
  const refused = await page.evaluate(() => ({value: document.getElementById('name').value,
                                              focused: document.activeElement?.id}));
  check(refused.value === '' && refused.focused === 'name',
        'Enter hands the line to the game; asked again, the field starts empty and keeps the focus');
  const redo = await frameOf(page);
  await page.keyboard.insertText('Tess');
  await page.keyboard.press('Backspace');
  await page.keyboard.insertText('ter');
  const echo = await waitForFrame(page, 3, (f) => pixelsOf(f, 0, 32, 319, 63, startPalette[16]) >
                                  pixelsOf(redo, 0, 32, 319, 63, startPalette[16]) + 30);
  check(echo !== null, 'the typed name shows in the game');
  await page.tap('#name-form button');
  const nameArea = (f, entry) => pixelsOf(f, 16, 72 + 8 * entry, 175, 79 + 8 * entry, startPalette[1]);
  const table = await waitForFrame(page, 5, (f) => nameArea(f, 1) > 20);
  check(table !== null, 'OK takes the name: the score table shows it');
  const closed = await page.evaluate(() => ({focused: document.activeElement?.id,
                                             shown: document.getElementById('name').getClientRects().length > 0}));
  check(closed.focused !== 'name' && !closed.shown, 'the name field goes (the phone\'s keyboard closes)');
  await page.evaluate(() => Module.vornaSaved());
  const saved = await page.evaluate(() => new TextDecoder().decode(FS.readFile('/player/vorna.scr')));
  check(saved.startsWith('Tester' + ' '.repeat(14) + '\r\n'),
        `the table holds the name as typed: ${JSON.stringify(saved.slice(0, 22))}`);
  await page.reload();
  await waitForFrame(page, 20, (f) => pictureMismatches(f, 'Title') === 0);
  const kept = await page.evaluate(() => new TextDecoder().decode(FS.readFile('/player/vorna.scr')));
  check(kept.startsWith('Tester' + ' '.repeat(14) + '\r\n'), 'after a reload the score is still in the table');

  // No long-press menu on the controls; a real keyboard sends them away, a touch brings them back.
  const menuRefused = await page.evaluate(() => {
    const event = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});
    return !document.getElementById('m-enter').dispatchEvent(event);
  });
  check(menuRefused, 'a long press on a control opens no menu');
  await page.keyboard.press('Space');
  check(await waitForFrame(page, 8, (f) => pictureMismatches(f, 'Menu', menuLit(1)) === 0) !== null,
        'a key of a real keyboard plays as on the desktop');
  view = await layout(page);
  check(!view.touch && view.controls.length === 0 && view.keysShown,
        `then the controls give way to the line that names the keys (${view.controls.length} controls)`);
  await page.tap('#screen');
  view = await layout(page);
  check(view.touch && view.controls.some((c) => c.id === 'm-enter'), 'the next touch brings them back');

  // ---- A small phone, upright and turned ------------------------------------------------------
  // Its browser keeps nothing for the page (upright, one with full screen; turned, one without);
  // the page's address has no world table. Through the page's notes, the name entry, the offer
  // to send a game and the end, the game's text stays readable (the picture at least 175 px
  // high, so a line of its 8-pixel text is 7 px at least; upright, across the whole width), and
  // every control can be reached and pressed: inside the window, 44 x 44 px at least, 8 px from
  // the next, none over the picture. A note taller than its room scrolls within itself, and a
  // control in it need only be inside the window once scrolled to.
  const smallPhone = {hasTouch: true, isMobile: true, deviceScaleFactor: 3};
  for (const [width, height, fullScreen] of [[360, 640, true], [640, 360, false]]) {
    const size = `${width} x ${height}`;
    const context = await browser.newContext({...smallPhone, viewport: {width, height}});
    await context.addInitScript((fullScreen) => {
      Object.defineProperty(window, 'indexedDB', {value: undefined, configurable: true});
      if (fullScreen) {
        return;
      }
      for (const name of ['fullscreenEnabled', 'webkitFullscreenEnabled']) {
        Object.defineProperty(Document.prototype, name, {get: () => false, configurable: true});
      }
      delete Element.prototype.requestFullscreen;
      delete Element.prototype.webkitRequestFullscreen;
    }, fullScreen);
    const page = await openPage(context, address);
    const view = () => page.evaluate(() => {
      const box = (r) => ({left: r.left, top: r.top, right: r.right, bottom: r.bottom});
      const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
      const cut = (a, b) => ({left: Math.max(a.left, b.left), top: Math.max(a.top, b.top),
                              right: Math.min(a.right, b.right), bottom: Math.min(a.bottom, b.bottom)});
      const controls = [...document.querySelectorAll('button, input:not([type=file])')].filter(shown)
          .map((e) => {
            const whole = box(e.getBoundingClientRect());
            let seen = whole;
            let room = null;  // the box of the nearest note that scrolls
            for (let p = e.parentElement; p && p !== document.body; p = p.parentElement) {
              if (/auto|scroll/.test(getComputedStyle(p).overflowY)) {
                room = room || box(p.getBoundingClientRect());
                seen = cut(seen, p.getBoundingClientRect());
              }
            }
            return {id: e.id || e.textContent.trim(), whole, seen, room, onPicture: !!e.closest('#notice')};
          });
      return {picture: box(document.getElementById('screen').getBoundingClientRect()), controls,
              width: innerWidth, height: innerHeight,
              side: [...document.querySelectorAll('.side button')].filter(shown).map((b) => b.id)};
    });
    const judge = async (screen) => {
      const {picture, controls, width: w, height: h} = await view();
      const found = [];
      const beyond = (r) => r.left < -0.5 || r.top < -0.5 || r.right > w + 0.5 || r.bottom > h + 0.5;
      const high = picture.bottom - picture.top;
      const across = w < h ? picture.right - picture.left >= w - 1 : true;
      if (high < 175 || !across || beyond(picture)) {
        found.push(`the picture ${(picture.right - picture.left).toFixed(0)} x ${high.toFixed(0)} at ` +
                   `${picture.left.toFixed(0)},${picture.top.toFixed(0)}`);
      }
      const visible = controls.filter((c) => c.seen.right - c.seen.left > 0.5 && c.seen.bottom - c.seen.top > 0.5);
      for (const c of controls) {
        if (c.whole.right - c.whole.left < 44 - 0.01 || c.whole.bottom - c.whole.top < 44 - 0.01) {
          found.push(`${c.id} smaller than 44 x 44 px`);
        }
        if (beyond(c.seen) || (c.room && beyond(c.room)) || (!visible.includes(c) && !c.room)) {
          found.push(`${c.id} out of reach`);
        }
        if (!c.onPicture && gapBetween(c.seen, picture) < 0 && visible.includes(c)) {
          found.push(`${c.id} over the picture`);
        }
      }
      for (let i = 0; i < visible.length; i++) {
        for (let k = i + 1; k < visible.length; k++) {
          if (gapBetween(visible[i].seen, visible[k].seen) < 8) {
            found.push(`${visible[i].id} and ${visible[k].id} closer than 8 px`);
          }
        }
      }
      check(found.length === 0, `${size}, ${screen}: readable and within reach ` +
            `(the picture ${(picture.right - picture.left).toFixed(0)} x ${high.toFixed(0)})` +
            `${found.length ? ': ' + found.join('; ') : ''}`);
      if (shots) {
        await page.screenshot({path: join(shots, `phone-${width}x${height}-${screen.split(',')[0].replace(/ /g, '-')}.png`)});
      }
    };

    await waitForFrame(page, 20, (f) => pictureMismatches(f, 'Title') === 0);
    await page.waitForSelector('#storage-notice button', {timeout: 5000}).catch(() => {});
    await judge('the title, told that nothing is kept');
    await page.tap('#storage-notice button');
    check(await page.evaluate(() => document.getElementById('watch').getClientRects().length > 0),
          `${size}: its OK taken, the notice gives the page's buttons back`);
    await page.tap('#screen');
    await waitForFrame(page, 8, (f) => pictureMismatches(f, 'Menu', menuLit(1)) === 0);
    await judge('the menu');
    const buttons = await page.evaluate(() => [...document.querySelectorAll('#bar button')]
        .filter((b) => b.getClientRects().length > 0).map((b) => b.id));
    check(buttons.includes('watch') && buttons.includes('full') === fullScreen,
          `${size}: a full-screen button only where the browser has full screen (${buttons.join(' ')})`);

    await writeLowTable(page);
    await page.tap('#m-enter');
    await waitForFrame(page, 8, (f) => wellBlocks(f).length === 4);
    // "Today's game" in the middle of a game asks first, in its own words.
    await page.tap('#daily');
    await page.waitForSelector('#page-note', {timeout: 3000}).catch(() => {});
    const asked = await page.evaluate(() => document.getElementById('page-note')?.textContent || '');
    check(asked === "Starting today's game ends the game under way.End it and startGo on playing",
          `${size}: "Today's game" during a game asks first: "${asked}"`);
    await judge('a game, with a note');
    await page.tap('#page-note button:text("Go on playing")');
    check(await page.evaluate(() => !document.getElementById('page-note') &&
                                    document.documentElement.dataset.screen === 'game'),
          `${size}: "Go on playing" takes the note away, the game goes on`);
    await page.tap('#t-end');
    await waitForFrame(page, 4, (f) => pixelsOf(f, 114, 83, 212, 107, startPalette[16]) > 100);
    await sleep(page, 0.3);
    await page.tap('#screen');
    await page.waitForFunction(() => document.documentElement.dataset.screen === 'name', null,
                               {timeout: 8000}).catch(() => {});
    await judge('the name entry');
    if (width < height) {
      // The phone's own keyboard comes up over the lower 40 % of the screen or so.
      const clear = await page.evaluate(() => ['name', 'name-form'].map((id) =>
        (id === 'name' ? document.getElementById(id) : document.querySelector('#name-form button'))
            .getBoundingClientRect().bottom / innerHeight));
      check(clear.every((f) => f <= 0.6),
            `${size}: the name field and OK right under the picture, above the phone's keyboard ` +
            `(their lower edges at ${clear.map((f) => (100 * f).toFixed(0) + ' %').join(', ')} of the height)`);
    }
    await page.keyboard.insertText('Thumb');
    await page.tap('#name-form button');
    const told = await page.waitForFunction(() => document.getElementById('world-send')?.disabled, null,
                                            {timeout: 15000}).then(() => true, () => false);
    check(told, `${size}: the high-score table, and the offer says there is no world table here`);
    await judge('the high-score table, with the offer to send the game');
    // A finger drawn up a note taller than its room scrolls it (the page itself takes no pan).
    // The offer with no table is short; its text is made six times as long here, as a note with
    // a longer text (a refusal's reason, the storage notice beside it) can be.
    await page.evaluate(() => {
      const text = document.getElementById('world-offer-text');
      text.textContent = text.textContent.repeat(6);
    });
    const scroller = await page.locator('#notes').boundingBox();
    const touchCdp = await context.newCDPSession(page);
    const finger = (type, y) => touchCdp.send('Input.dispatchTouchEvent', {type,
      touchPoints: type === 'touchEnd' ? [] : [{x: scroller.x + scroller.width / 2, y, id: 1}]});
    const from = scroller.y + scroller.height - 10;
    await finger('touchStart', from);
    for (let step = 1; step <= 8; step++) {
      await finger('touchMove', from - step * 10);
    }
    await finger('touchEnd');
    await sleep(page, 0.3);
    const scrolled = await page.evaluate(() => ({note: document.getElementById('notes').scrollTop,
                                                 page: document.scrollingElement.scrollTop}));
    check(scrolled.note > 20 && scrolled.page === 0,
          `${size}: a finger scrolls the note, not the page (${JSON.stringify(scrolled)})`);
    await page.tap('#world-later', {timeout: 3000}).catch(() => {});
    check(await page.evaluate(() => document.getElementById('world-offer') === null),
          `${size}: "Not now" takes the offer away`);

    await page.tap('#screen');
    await waitForFrame(page, 8, (f) => pictureMismatches(f, 'Menu', menuLit(1)) === 0);
    await page.tap('#m-up');
    await page.tap('#m-enter');
    await waitForFrame(page, 6, (f) => pictureMismatches(f, 'End') === 0);
    await page.tap('#screen');
    await page.waitForSelector('#again:not([hidden])', {timeout: 10000}).catch(() => {});
    await judge('the end');
    const ended = await view();
    check(ended.side.length === 0, `${size}: at the end no control of the game is left without use ` +
          `(${ended.side.join(' ') || 'none'})`);
    await context.close();
  }
} catch (error) {
  check(false, `the run went through: ${error.stack || error}`);
} finally {
  await stop();
}
finish();
