// The page laid out at every size from a small phone to a large screen, upright and turned, with
// a touch screen and without: nothing outside the window or under a phone's notch, no two
// controls over each other, the page's buttons away from the game's, every button a finger can
// take 44 x 44 px at least with its label clear of its edges, and the picture the largest 4:3
// area the rest leaves. Then what a screen reader and the keyboard meet: one main landmark that
// holds the page, a heading, a name for every control, the picture's frame once Tab moved the
// focus; and the icons a phone puts on its home screen.
//
//   node tests/web/layout_test.mjs PAGE_FOLDER DATA_FOLDER
//
// Prints one line per check; exit status 0 when every check passed.
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {inflateSync} from 'node:zlib';
import {check, dataReader, finish, openPage, sleep, startPage, waitForFrame} from './page_watch.mjs';

const [pageFolder, dataFolder] = process.argv.slice(2);
if (!pageFolder || !dataFolder) {
  console.error('usage: layout_test.mjs PAGE_FOLDER DATA_FOLDER');
  process.exit(2);
}
const {pictureMismatches} = dataReader(dataFolder);

// Upright sizes; each is walked turned as well.
const sizes = [[320, 480], [360, 640], [375, 667], [390, 844], [412, 915], [600, 960], [768, 1024],
  [800, 1280], [1024, 1366], [1080, 1920], [1440, 2560]];
const walk = sizes.flatMap(([w, h]) => [[w, h], [h, w]]);

// The picture, every control that shows (with its label's box) and what else takes room.
function measure() {
  const box = (r) => ({left: r.left, top: r.top, right: r.right, bottom: r.bottom,
                       width: r.width, height: r.height});
  const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
  const controls = [...document.querySelectorAll('button, input:not([type=file])')].filter(shown)
      .map((e) => {
        const range = document.createRange();
        range.selectNodeContents(e);
        const text = e.tagName === 'BUTTON' && e.textContent.trim() ? box(range.getBoundingClientRect()) : null;
        return {id: e.id || e.textContent.trim(), game: !!e.closest('.side'), text,
                onPicture: !!e.closest('#notice'), ...box(e.getBoundingClientRect())};
      });
  const keys = document.getElementById('keys');
  const inset = getComputedStyle(document.querySelector('main') || document.body);
  return {picture: box(document.getElementById('screen').getBoundingClientRect()), controls,
          keys: shown(keys) ? box(keys.getBoundingClientRect()) : null,
          width: innerWidth, height: innerHeight,
          safe: {left: parseFloat(inset.paddingLeft), top: parseFloat(inset.paddingTop),
                 right: innerWidth - parseFloat(inset.paddingRight),
                 bottom: innerHeight - parseFloat(inset.paddingBottom)},
          scrolls: document.scrollingElement.scrollHeight > innerHeight + 1 ||
                   document.scrollingElement.scrollWidth > innerWidth + 1};
}

const gapBetween = (a, b) => Math.max(b.left - a.right, a.left - b.right, b.top - a.bottom, a.top - b.bottom);
const outside = (r, s) => r.left < s.left - 0.5 || r.top < s.top - 0.5 || r.right > s.right + 0.5 ||
                          r.bottom > s.bottom + 0.5;

// What is wrong with one layout, as a list of short descriptions (empty when nothing is).
function faults(view, touch) {
  const found = [];
  const {picture, controls, safe} = view;
  for (const c of controls) {
    if (outside(c, safe)) {
      found.push(`${c.id} outside the window (${c.left.toFixed(0)},${c.top.toFixed(0)} ` +
                 `${c.right.toFixed(0)},${c.bottom.toFixed(0)})`);
    }
    if (gapBetween(c, picture) < 0 && !c.onPicture) {  // (the end's notice is over it)
      found.push(`${c.id} over the picture`);
    }
    if (touch && (c.width < 44 - 0.01 || c.height < 44 - 0.01)) {
      found.push(`${c.id} ${c.width.toFixed(0)} x ${c.height.toFixed(0)} px`);
    }
    if (c.text) {
      const side = Math.min(c.text.left - c.left, c.right - c.text.right);
      const end = Math.min(c.text.top - c.top, c.bottom - c.text.bottom);
      if (side < 6 || (touch && end < 6)) {
        found.push(`the label of ${c.id} ${side.toFixed(1)} / ${end.toFixed(1)} px from its edges`);
      }
    }
  }
  for (let i = 0; i < controls.length; i++) {
    for (let k = i + 1; k < controls.length; k++) {
      const a = controls[i];
      const b = controls[k];
      // A thumb that aims at a game control and lands a little beside it presses nothing else.
      const least = !touch ? 2 : a.game !== b.game ? 16 : 8;
      if (gapBetween(a, b) < least) {
        found.push(`${a.id} and ${b.id} ${gapBetween(a, b).toFixed(1)} px apart`);
      }
    }
  }
  if (view.keys && (gapBetween(view.keys, picture) < 0 || outside(view.keys, safe))) {
    found.push('the line that names the keys over the picture or outside the window');
  }
  // The largest 4:3 picture: grown by 32 x 24 px about its centre (a margin of 16 px at most
  // between it and what limits it) it meets a control, the key line or the window's edge.
  const grown = {left: picture.left - 16, right: picture.right + 16, top: picture.top - 12,
                 bottom: picture.bottom + 12};
  const blocked = outside(grown, safe) || controls.some((c) => gapBetween(c, grown) < 0) ||
                  (view.keys && gapBetween(view.keys, grown) < 0);
  if (Math.abs(picture.width / picture.height - 4 / 3) > 0.01 || !blocked || picture.width < 100) {
    found.push(`the picture ${picture.width.toFixed(1)} x ${picture.height.toFixed(1)} is not the ` +
               'largest 4:3 area left');
  }
  if (view.scrolls) {
    found.push('the page scrolls');
  }
  return found;
}

async function walkSizes(page, touch, screen) {
  const wrong = [];
  for (const [width, height] of walk) {
    await page.setViewportSize({width, height});
    await page.waitForTimeout(60);
    const view = await page.evaluate(measure);
    const found = faults(view, touch);
    if (found.length > 0) {
      wrong.push(`${width} x ${height}: ${found.join('; ')}`);
    }
  }
  check(wrong.length === 0, `${touch ? 'touch' : 'keyboard'}, ${screen}: every size from 320 x 480 ` +
        `to 2560 x 1440 both ways laid out right${wrong.length ? ':\n    ' + wrong.join('\n    ') : ''}`);
}

const {address, browser, stop} = await startPage(pageFolder);
try {
  // ---- A touch screen: the menu, a game, the end -----------------------------------------------
  {
    const context = await browser.newContext({viewport: {width: 390, height: 844}, hasTouch: true,
                                              isMobile: true, deviceScaleFactor: 2});
    const page = await openPage(context, address);
    check(await waitForFrame(page, 20, (f) => pictureMismatches(f, 'Title') === 0) !== null,
          'touch: the title');
    await page.tap('#screen');
    await waitForFrame(page, 8, (f) => pictureMismatches(f, 'Menu') < 64000);
    await sleep(page, 0.5);
    await walkSizes(page, true, 'the menu');

    // A phone with a notch, turned: the controls keep clear of it.
    const cdp = await context.newCDPSession(page);
    const insets = {top: 0, left: 47, right: 47, bottom: 21};
    await page.setViewportSize({width: 844, height: 390});
    const emulated = await cdp.send('Emulation.setSafeAreaInsetsOverride', {insets}).then(() => true, () => false);
    if (emulated) {
      await page.waitForTimeout(100);
      const view = await page.evaluate(measure);
      const inside = view.controls.every((c) => c.left >= insets.left - 0.5 &&
                                                c.right <= view.width - insets.right + 0.5 &&
                                                c.bottom <= view.height - insets.bottom + 0.5);
      check(inside && view.picture.left >= insets.left && faults(view, true).length === 0,
            `touch, 844 x 390 with a notch (${insets.left} px at each side, ${insets.bottom} at the ` +
            `bottom): every control and the picture clear of it ${faults(view, true).join('; ')}`);
      await cdp.send('Emulation.setSafeAreaInsetsOverride', {insets: {}});
    } else {
      check(false, 'the browser emulates a notch (Emulation.setSafeAreaInsetsOverride)');
    }

    await page.setViewportSize({width: 390, height: 844});
    await page.tap('#m-enter');
    await page.waitForFunction(() => document.documentElement.dataset.screen === 'game', null,
                               {timeout: 8000}).catch(() => {});
    await walkSizes(page, true, 'a game');

    // The end: "Play again" is a button for a finger too.
    await page.setViewportSize({width: 390, height: 844});
    await page.tap('#t-end');
    await sleep(page, 1.5);
    await page.tap('#screen');
    const after = await page.waitForFunction(() => ['name', 'menu'].includes(document.documentElement.dataset.screen),
                                             null, {timeout: 10000}).then((h) => h.jsonValue(), () => null);
    if (after === 'name' || await page.evaluate(() => document.documentElement.dataset.screen === 'name')) {
      await page.keyboard.insertText('Layout');
      await page.tap('#name-form button');
      await sleep(page, 1.5);
      await page.tap('#screen');
    }
    await waitForFrame(page, 10, (f) => pictureMismatches(f, 'Menu', {101: [22, 22, 22]}) === 0);
    const quitLit = (f) => pictureMismatches(f, 'Menu', {101: [0, 0, 0], 102: [0, 0, 0], 103: [0, 0, 0],
                                                        104: [0, 0, 0], 105: [22, 22, 22]}) === 0;
    for (let i = 0; i < 8 && await waitForFrame(page, 0.5, quitLit) === null; i++) {
      await page.tap('#m-down');
    }
    await page.tap('#m-enter');
    await sleep(page, 1.5);
    await page.tap('#screen');
    await page.waitForSelector('#again:not([hidden])', {timeout: 10000}).catch(() => {});
    const again = await page.evaluate(measure);
    const playAgain = again.controls.find((c) => c.id === 'again');
    check(playAgain && playAgain.width >= 44 && playAgain.height >= 44 && faults(again, true).length === 0,
          `touch: "Play again" ${playAgain ? `${playAgain.width.toFixed(0)} x ${playAgain.height.toFixed(0)} px` : 'not shown'}` +
          ` ${faults(again, true).join('; ')}`);
    await context.close();
  }

  // ---- The keyboard: every size, the landmark, the heading, the names, the focus frame ---------
  {
    const context = await browser.newContext({viewport: {width: 1024, height: 768}});
    const page = await openPage(context, address);
    check(await waitForFrame(page, 20, (f) => pictureMismatches(f, 'Title') === 0) !== null,
          'keyboard: the title');
    const outline = () => page.evaluate(() => ({focused: document.activeElement?.id,
                                               style: getComputedStyle(document.getElementById('screen')).outlineStyle}));
    const before = await outline();
    check(before.focused === 'screen' && before.style === 'none',
          `the picture has the keys from the start without a frame (${before.style})`);
    await page.keyboard.press('Tab');
    await page.keyboard.press('Shift+Tab');
    const back = await outline();
    check(back.focused === 'screen' && back.style === 'solid',
          `Tab away and back: the picture shows its keyboard frame (${back.focused}, ${back.style})`);

    const structure = await page.evaluate(() => {
      const main = document.querySelectorAll('main, [role=main]');
      const shown = [...document.body.querySelectorAll('*')].filter((e) =>
        e.getClientRects().length > 0 && !['SCRIPT', 'STYLE'].includes(e.tagName) &&
        (e.children.length === 0 || e.tagName === 'BUTTON'));
      const named = (e) => (e.getAttribute('aria-label') || e.textContent || '').trim() ||
                           (e.labels && e.labels.length > 0);
      const headings = [...document.querySelectorAll('h1')].map((h) => h.textContent.trim());
      return {mains: main.length, outsideMain: shown.filter((e) => !e.closest('main')).map((e) => e.id || e.tagName),
              headings, nameless: [...document.querySelectorAll('button, input, canvas')].filter((e) => !named(e))
                .map((e) => e.id || e.tagName),
              lang: document.documentElement.lang};
    });
    check(structure.mains === 1 && structure.outsideMain.length === 0,
          `one main landmark holds all that shows (${structure.mains}; outside it: ${structure.outsideMain.join(' ') || 'nothing'})`);
    check(structure.headings.length === 1 && structure.headings[0] === 'Vorna' && structure.lang === 'en',
          `a heading names the page (${JSON.stringify(structure.headings)}), its language given`);
    check(structure.nameless.length === 0, `every control has a name (${structure.nameless.join(' ') || 'all'})`);

    await page.keyboard.press('Space');
    await waitForFrame(page, 8, (f) => pictureMismatches(f, 'Menu') < 64000);
    await walkSizes(page, false, 'the menu');
    await page.setViewportSize({width: 1024, height: 768});
    await page.keyboard.press('Enter');
    await sleep(page, 2);
    await walkSizes(page, false, 'a game');
    await context.close();
  }

  // ---- The icons a phone puts on its home screen ---------------------------------------------
  {
    const manifest = JSON.parse(readFileSync(join(pageFolder, 'vorna.webmanifest'), 'utf8'));
    const pngSize = (name) => {
      const bytes = readFileSync(join(pageFolder, name));
      return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
    };
    const maskable = manifest.icons.filter((i) => i.purpose.split(' ').includes('maskable'));
    const maskOk = maskable.some((i) => {
      const [w, h] = pngSize(i.src);
      return i.sizes === `${w}x${h}` && w >= 512;
    });
    check(maskOk, `the manifest names a maskable icon of 512 px (${JSON.stringify(maskable)})`);
    const html = readFileSync(join(pageFolder, 'index.html'), 'utf8');
    const touchIcon = /<link rel="apple-touch-icon" href="([^"]+)">/.exec(html);
    const [w, h] = touchIcon ? pngSize(touchIcon[1]) : [0, 0];
    check(w === 180 && h === 180, `the page names a home-screen icon of 180 x 180 px (${w} x ${h})`);
    // Such icons are shown whole, cut to the phone's own shape: no see-through corner. (The
    // first pixel of the first row reads the same whatever the row's filter.)
    for (const name of [touchIcon?.[1], maskable[0]?.src].filter(Boolean)) {
      const bytes = readFileSync(join(pageFolder, name));
      const chunks = [];
      for (let at = 8; at < bytes.length;) {
        const length = bytes.readUInt32BE(at);
        if (bytes.toString('latin1', at + 4, at + 8) === 'IDAT') {
          chunks.push(bytes.subarray(at + 8, at + 8 + length));
        }
        at += 12 + length;
      }
      const rows = inflateSync(Buffer.concat(chunks));
      const rgba = bytes[24] === 8 && bytes[25] === 6;
      check(rgba && rows[4] === 255, `${name}: its corner is opaque (alpha ${rgba ? rows[4] : 'none'})`);
    }
  }
} catch (error) {
  check(false, `the run went through: ${error.stack || error}`);
} finally {
  await stop();
}
finish();
