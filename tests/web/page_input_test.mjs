// The page with a gamepad, hidden and shown again, and used from the keyboard: a scripted pad
// (as the Gamepad API reports one) plugged in while the page is open moves through the menu and
// plays; the page hidden for five seconds in a game and during a tone stands still; Tab reaches
// the page's buttons and Enter presses them; the line that names the keys fits a narrow window.
//
//   node tests/web/page_input_test.mjs PAGE_FOLDER DATA_FOLDER
//
// Prints one line per check; exit status 0 when every check passed.
import {check, columns, dataReader, finish, frameOf, kTickSeconds, openPage, shape, sleep,
        startPage, toneSteps, waitForFrame} from './page_watch.mjs';

const [pageFolder, dataFolder] = process.argv.slice(2);
if (!pageFolder || !dataFolder) {
  console.error('usage: page_input_test.mjs PAGE_FOLDER DATA_FOLDER');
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

// A pad of the standard layout that the test plugs in, presses and pushes.
function scriptedPad() {
  const buttons = Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}));
  const pad = {id: 'Scripted pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
               axes: [0, 0, 0, 0], buttons};
  let plugged = false;
  Object.defineProperty(navigator, 'getGamepads',
                        {value: () => [plugged ? pad : null, null, null, null], configurable: true});
  window.__plug = (on) => {
    plugged = on;
    const event = new Event(on ? 'gamepadconnected' : 'gamepaddisconnected');
    event.gamepad = pad;
    window.dispatchEvent(event);
  };
  window.__button = (n, down) => {
    buttons[n].pressed = down;
    buttons[n].value = down ? 1 : 0;
    pad.timestamp = performance.now();
  };
  window.__stick = (x, y) => {
    pad.axes[0] = x;
    pad.axes[1] = y;
    pad.timestamp = performance.now();
  };
}

const emptyTable = () => {
  let table = '';
  for (let i = 0; i < 10; i++) {
    table += ' '.repeat(20) + '\r\n-1 \r\n';
  }
  FS.writeFile('/player/vorna.scr', table);
};

const {address, browser, stop} = await startPage(pageFolder);
try {
  // ---- A gamepad -------------------------------------------------------------------------------
  const context = await browser.newContext({viewport: {width: 1024, height: 768}});
  await context.addInitScript(scriptedPad);
  const page = await openPage(context, address);
  const button = async (n) => {
    await page.evaluate((b) => window.__button(b, true), n);
    await sleep(page, 0.15);
    await page.evaluate((b) => window.__button(b, false), n);
  };
  check(await waitForFrame(page, 20, (f) => pictureMismatches(f, 'Title') === 0) !== null,
        'the title, before any pad is there');
  await page.evaluate(() => window.__plug(true));
  await button(0);
  check(await waitForFrame(page, 8, (f) => pictureMismatches(f, 'Menu', menuLit(1)) === 0) !== null,
        'a pad plugged in while the page is open: A leaves the title for the menu');
  await button(13);
  check(await waitForFrame(page, 3, (f) => pictureMismatches(f, 'Menu', menuLit(2, [1])) === 0) !== null,
        'the D-pad\'s Down lights item 2');
  await button(12);
  check(await waitForFrame(page, 3, (f) => pictureMismatches(f, 'Menu', menuLit(1, [2])) === 0) !== null,
        'the D-pad\'s Up lights item 1 again');
  // What reading the pad once a frame costs while the menu waits.
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics
                                                    .map((m) => [m.name, m.value]));
  const before = await metric();
  await sleep(page, 2);
  const after = await metric();
  console.log(`figure: the page's main thread in the menu with a pad plugged in: ` +
              `${(100 * (after.TaskDuration - before.TaskDuration) / (after.Timestamp - before.Timestamp)).toFixed(2)} % of one core`);
  await page.evaluate(emptyTable);
  await button(0);
  const spawned = await waitForFrame(page, 8, (f) => wellBlocks(f).length === 4);
  let piece = spawned ? wellBlocks(spawned) : [];
  check(piece.length === 4, 'A starts a game');

  // X is Up, the turn (its 46 rising tones, 50..500 Hz); Y is "s", the swap (its tones that
  // rise to 1000 Hz, or the refusal's 500 Hz for 0.1 tick when the other piece does not fit).
  const tonesAfter = async (n) => {
    await button(n);
    await sleep(page, 0.8);
    return toneSteps(await page.evaluate(() => window.__tones.splice(0)));
  };
  await page.evaluate(() => window.__tones.splice(0));
  const short = (steps) => steps.filter((step) => Math.abs(step.end - step.start - 0.05 * kTickSeconds) < 1e-6);
  const turn = short(await tonesAfter(2));
  check(turn.length === 46 && turn.every((step, i) => step.hertz === 50 + 10 * i),
        `X turns the piece: ${turn.length} tones of 0.05 ticks, ${turn[0]?.hertz}..${turn.at(-1)?.hertz} Hz`);
  const swap = await tonesAfter(3);
  check(short(swap).some((step) => step.hertz === 1000) ||
        swap.some((step) => step.hertz === 500 && Math.abs(step.end - step.start - 0.1 * kTickSeconds) < 1e-6),
        'Y swaps the piece (its tones, or those of a refused swap)');
  piece = wellBlocks(await frameOf(page));

  // The stick held to the left repeats as a held arrow: the piece goes to the left wall.
  await page.evaluate(() => window.__stick(-0.9, 0.1));
  await sleep(page, 1.2);
  await page.evaluate(() => window.__stick(0, 0));
  const across = await waitForFrame(page, 3, (f) => {
    const blocks = wellBlocks(f);
    return blocks.length === 4 && Math.min(...columns(blocks)) === 1;
  });
  check(across !== null, 'the left stick held to the left carries the piece to the left wall');
  piece = across ? wellBlocks(across) : piece;
  await button(1);
  const dropped = await waitForFrame(page, 4, (f) => {
    const bottom = wellBlocks(f).filter((b) => b.row >= 15);
    return bottom.length === 4 && bottom.some((b) => b.row === 20);
  });
  const landed = dropped ? wellBlocks(dropped).filter((b) => b.row >= 15) : [];
  check(landed.length === 4 && shape(landed) === shape(piece) && Math.min(...columns(landed)) === 1,
        `B drops the piece to the floor: ${JSON.stringify(landed.map((b) => [b.col, b.row]))}`);

  // A pad pulled out with the stick held lets go of it: the next piece moves one column, not on
  // to the wall. (The pad goes two frames after the stick was pushed, long before the half
  // second after which a held direction repeats, whatever the test's own pace.)
  const fresh = await waitForFrame(page, 5, (f) => wellBlocks(f).filter((b) => b.row < 15).length === 4);
  const top = fresh ? wellBlocks(fresh).filter((b) => b.row < 15) : [];
  const topColumn = (f) => {
    const falling = wellBlocks(f).filter((b) => b.row < 15);
    return falling.length === 4 ? Math.min(...columns(falling)) : -1;
  };
  await page.evaluate(() => new Promise((resolve) => {
    window.__stick(0.9, 0);
    requestAnimationFrame(() => requestAnimationFrame(() => {
      window.__plug(false);
      resolve();
    }));
  }));
  const stepped = await waitForFrame(page, 3, (f) => topColumn(f) === Math.min(...columns(top)) + 1);
  await sleep(page, 1.2);
  const stayed = topColumn(await frameOf(page));
  check(stepped !== null && stayed === Math.min(...columns(top)) + 1,
        `a pad pulled out with the stick pushed lets go: the piece moved one column (to ${stayed})`);
  await page.evaluate(() => {
    window.__stick(0, 0);
    window.__plug(true);
  });

  // Start pauses ("Paused" in the side panel, colour 10); the next button ends the pause.
  await sleep(page, 0.5);
  await button(9);
  const paused = await waitForFrame(page, 3, (f) => pixelsOf(f, 240, 160, 287, 167, startPalette[10]) > 20);
  check(paused !== null, 'Start pauses the game');
  await button(0);
  check(await waitForFrame(page, 3, (f) => pixelsOf(f, 240, 160, 287, 167, startPalette[10]) === 0) !== null,
        'a button ends the pause');

  // ---- Hidden: the game's clock stands still -----------------------------------------------------
  // At level 1 the piece falls a row every 18 clock ticks, and each fall puts one picture on the
  // canvas. The page is hidden right after a fall, for five seconds: no picture meanwhile, and
  // the next fall comes one row's time of the page being shown after the one before.
  await sleep(page, 2.5);
  await page.evaluate(() => {
    window.__onFrame = () => {
      window.__onFrame = null;
      queueMicrotask(() => window.__setHidden(true));
    };
  });
  await page.waitForFunction(() => window.__visibility.length === 1, null, {timeout: 5000});
  await sleep(page, 5);
  await page.evaluate(() => window.__setHidden(false));
  await page.waitForFunction(() => window.__frames.at(-1).t > window.__visibility[1].t, null,
                             {timeout: 5000}).catch(() => {});
  const clock = await page.evaluate(() => {
    const [hide, show] = window.__visibility;
    const frames = window.__frames.map((f) => f.t);
    const last = frames.filter((t) => t <= hide.t).at(-1);
    const next = frames.find((t) => t > hide.t);
    const before = frames.filter((t) => t <= hide.t).slice(-4);
    return {hidden: (show.t - hide.t) / 1000, during: frames.filter((t) => t > hide.t && t < show.t).length,
            visible: (next - last - (show.t - hide.t)) / 1000,
            rows: before.slice(1).map((t, i) => (t - before[i]) / 1000)};
  });
  const row = Math.max(...clock.rows);
  check(clock.hidden >= 5 && clock.during === 0,
        `hidden for ${clock.hidden.toFixed(2)} s: no picture drawn meanwhile`);
  check(clock.visible > 16.5 * kTickSeconds && clock.visible < row + 0.3,
        `the game's clock stood still: the next fall came ${clock.visible.toFixed(3)} s of the page ` +
        `being shown after the last (a row takes ${clock.rows.map((r) => r.toFixed(3)).join(', ')} s)`);

  // Hidden during a tone: the game-over box's 150 Hz, 5 ticks, then 50 Hz. Nothing is handed to
  // the speaker and the audio clock stands still while hidden; the 50 Hz comes once the page is
  // shown, five ticks of the page being shown after the 150 Hz.
  await page.evaluate(() => {
    window.__onTone = (hertz) => {
      if (hertz === 150) {
        window.__onTone = null;
        queueMicrotask(() => window.__setHidden(true));
      }
    };
  });
  const toneCount = await page.evaluate(() => window.__tones.length);
  await button(8);  // Back: Esc, the end of the game
  await page.waitForFunction(() => window.__visibility.length === 3, null, {timeout: 5000});
  await sleep(page, 1.5);
  const middle = await page.evaluate(() => ({state: window.__audios[0].state, time: window.__audios[0].currentTime}));
  await sleep(page, 1.5);
  const late = await page.evaluate(() => window.__audios[0].currentTime);
  await page.evaluate(() => window.__setHidden(false));
  await sleep(page, 1);
  const held = await page.evaluate((n) => ({voices: window.__tones.slice(n), visibility: window.__visibility.slice(2)}),
                                   toneCount);
  const steps = toneSteps(held.voices);
  const [hide, show] = held.visibility;
  const high = steps.find((s) => s.hertz === 150);
  const low = steps.find((s) => s.hertz === 50);
  check(steps.every((s) => s.given <= hide.t || s.given > show.t),
        `no tone handed to the speaker while hidden (${steps.map((s) => `${s.hertz} Hz at ` +
        `${((s.given - hide.t) / 1000).toFixed(3)} s`).join(', ')} of the hidden ${((show.t - hide.t) / 1000).toFixed(3)} s)`);
  check(middle.state !== 'running' && Math.abs(late - middle.time) < 1e-9,
        `the audio stood still while hidden (${middle.state})`);
  const lowAfter = high && low ? (low.given - high.given - (show.t - hide.t)) / 1000 : NaN;
  check(high !== undefined && low !== undefined && low.given > show.t &&
        lowAfter > 4.5 * kTickSeconds && lowAfter < 5 * kTickSeconds + 0.3,
        `the 50 Hz tone came once shown, ${(lowAfter / kTickSeconds).toFixed(2)} ticks of the page being ` +
        'shown after the 150 Hz');
  const over = await frameOf(page);
  check(pixelsOf(over, 114, 83, 212, 107, startPalette[16]) > 100, 'Back ended the game: the game-over box');
  await context.close();

  // ---- The keyboard and the page's buttons ------------------------------------------------------
  const keys = await browser.newContext({viewport: {width: 1024, height: 768}});
  const page2 = await openPage(keys, address);
  await waitForFrame(page2, 20, (f) => pictureMismatches(f, 'Title') === 0);
  const about = await page2.evaluate(() => {
    const named = (e) => (e.getAttribute('aria-label') || e.labels?.[0]?.textContent || e.textContent || '').trim();
    const controls = [...document.querySelectorAll('button, input, canvas')];
    return {lang: document.documentElement.lang, title: document.title,
            description: document.querySelector('meta[name="description"]')?.content || '',
            unnamed: controls.filter((e) => !named(e)).map((e) => e.id || e.tagName), count: controls.length};
  });
  check(about.lang === 'en' && about.title.length > 0 && about.description.length > 40 &&
        about.unnamed.length === 0,
        `the page says its language, title and what it is; all ${about.count} controls have a name` +
        (about.unnamed.length ? ` (not: ${about.unnamed})` : ''));
  const focused = () => page2.evaluate(() => document.activeElement?.id || document.activeElement?.tagName);
  check(await focused() === 'screen', 'the game has the keyboard focus from the start');
  await page2.keyboard.press('Space');
  check(await waitForFrame(page2, 8, (f) => pictureMismatches(f, 'Menu', menuLit(1)) === 0) !== null,
        'a key leaves the title');
  await page2.keyboard.press('Tab');
  const ring = await page2.evaluate(() => {
    const style = getComputedStyle(document.activeElement);
    return {id: document.activeElement.id, outline: style.outlineStyle, width: parseFloat(style.outlineWidth)};
  });
  check(ring.id === 'full' && ring.outline !== 'none' && ring.width >= 2,
        `Tab moves the focus to "Full screen", which shows it (${ring.outline} ${ring.width} px)`);
  await page2.keyboard.press('Enter');
  const fullScreen = await page2.waitForFunction(() => document.fullscreenElement !== null, null,
                                                 {timeout: 3000}).then(() => true, () => false);
  check(fullScreen, 'Enter presses it: the picture goes full screen');
  check(await focused() === 'screen', 'the keys go back to the game');
  await page2.evaluate(() => document.fullscreenElement && document.exitFullscreen());
  await page2.keyboard.press('Tab');
  await page2.keyboard.press('Space');
  const again = await page2.waitForFunction(() => document.fullscreenElement !== null, null,
                                            {timeout: 3000}).then(() => true, () => false);
  check(again, 'Space presses it too');
  await page2.evaluate(() => document.fullscreenElement && document.exitFullscreen());
  await sleep(page2, 0.5);
  check(pictureMismatches(await frameOf(page2), 'Menu', menuLit(1)) === 0,
        'the game got neither Tab nor the keys that pressed the button: the menu as it was');

  // A narrow window: the line that names the keys fits, the picture above it.
  await page2.setViewportSize({width: 390, height: 700});
  const narrow = await page2.evaluate(() => {
    const keysLine = document.getElementById('keys');
    const picture = document.getElementById('screen').getBoundingClientRect();
    const bar = document.getElementById('bar').getBoundingClientRect();
    return {fits: keysLine.scrollWidth <= keysLine.clientWidth + 1 && bar.bottom <= innerHeight + 0.5,
            clear: picture.bottom <= bar.top + 0.5, width: picture.width};
  });
  check(narrow.fits && narrow.clear && Math.abs(narrow.width - 390) < 1,
        `a narrow window: the line naming the keys fits below the picture (${narrow.width.toFixed(0)} px wide)`);
  await page2.setViewportSize({width: 1024, height: 768});

  // Quit, then "Play again" has the focus and Enter starts the game anew.
  for (let i = 0; i < 4; i++) {
    await page2.keyboard.press('ArrowDown');
  }
  await page2.keyboard.press('Enter');
  check(await waitForFrame(page2, 6, (f) => pictureMismatches(f, 'End') === 0) !== null,
        'Quit shows the closing picture');
  await page2.keyboard.press('Space');
  await page2.waitForSelector('#again:not([hidden])', {timeout: 10000}).catch(() => {});
  check(await focused() === 'again', '"Play again" has the focus at the end');
  const reloaded = page2.waitForEvent('load', {timeout: 10000});
  await page2.keyboard.press('Enter');
  await reloaded.catch(() => {});
  check(await waitForFrame(page2, 20, (f) => pictureMismatches(f, 'Title') === 0) !== null,
        'Enter on "Play again" starts the game anew');
} catch (error) {
  check(false, `the run went through: ${error.stack || error}`);
} finally {
  await stop();
}
finish();
