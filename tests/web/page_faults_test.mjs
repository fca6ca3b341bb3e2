// The page on a phone where it used to fail its player: a tap while the page is busy is still
// one key; the replay buttons, the notes and the reset offer cost nothing but what cannot be
// used; a cut deploy, a full or refusing storage, a private window and a take-over are said in
// plain words, with a way on.
//
//   node tests/web/page_faults_test.mjs PAGE_FOLDER DATA_FOLDER
//
// Prints one line per check; exit status 0 when every check passed.
import {spawn} from 'node:child_process';
import {cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {check, columns, dataReader, finish, frameOf, openPage, plant, shape, sleep,
        startPage, waitFor, waitForFrame} from './page_watch.mjs';

const [pageFolder, dataFolder] = process.argv.slice(2);
if (!pageFolder || !dataFolder) {
  console.error('usage: page_faults_test.mjs PAGE_FOLDER DATA_FOLDER');
  process.exit(2);
}
const {pictureMismatches, wellBlocks, pixelsOf, startPalette} = dataReader(dataFolder);
const here = dirname(fileURLToPath(import.meta.url));
const keptReplay = readFileSync(join(here, '../replays/quit-early.vrp'));

// Where each kind of piece starts: its first turn's shape and its leftmost column (the piece
// stands at column 5 with the shape's 4 x 4 cells to its right).
const pieceFile = readFileSync(join(dataFolder, 'vorna.pce'));
const starts = [];
for (let kind = 1; kind <= 7; kind++) {
  const cells = [];
  for (let y = 1; y <= 4; y++) {
    for (let x = 1; x <= 4; x++) {
      if (pieceFile[(kind - 1) * 64 + (y - 1) * 4 + (x - 1)] === 0x31) {
        cells.push({col: 4 + x, row: y});
      }
    }
  }
  starts.push({shape: shape(cells), left: Math.min(...columns(cells))});
}
const startColumn = (blocks) => starts.find((s) => s.shape === shape(blocks))?.left;

const phone = {viewport: {width: 390, height: 844}, hasTouch: true, isMobile: true,
               deviceScaleFactor: 3};
const gameOverBox = (f) => pixelsOf(f, 114, 83, 212, 107, startPalette[16]) > 100;
const lit = (f) => {
  let count = 0;
  for (let p = 0; p < f.data.length; p += 4) {
    count += f.data[p] + f.data[p + 1] + f.data[p + 2] > 0;
  }
  return count;
};

const {address, browser, stop} = await startPage(pageFolder);
try {
  // ---- A tap while the level's box shows ------------------------------------------------------
  // The game reads only the clock for the two seconds of "Level 1", and leaves a key pressed
  // meanwhile in the buffer: the tap is one key, and the page keeps answering.
  {
    const context = await browser.newContext(phone);
    const page = await openPage(context, address);
    const cdp = await context.newCDPSession(page);
    const tapHeld = async (selector, seconds) => {
      const r = await page.locator(selector).boundingBox();
      await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart',
        touchPoints: [{x: r.x + r.width / 2, y: r.y + r.height / 2, id: 1}]});
      await sleep(page, seconds);
      await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
    };
    const toMenu = async () => {
      await waitForFrame(page, 20, (f) => pictureMismatches(f, 'Title') === 0);
      await page.tap('#screen');
      await waitForFrame(page, 8, (f) => pictureMismatches(f, 'Menu', {101: [22, 22, 22]}) === 0);
    };
    // The level's picture with its box: no piece yet, most of the screen lit.
    const levelBox = (f) => wellBlocks(f).length === 0 && lit(f) > 30000;
    const intoLevelBox = async () => {
      await page.tap('#m-enter');
      const box = await waitForFrame(page, 8, levelBox);
      return box ? page.evaluate(() => window.__frames.length) : -1;
    };

    for (const [what, control, after] of [['the Left control', '#t-left', 0.1],
                                          ['the End control', '#t-end', 0.1]]) {
      await toMenu();
      const shownAt = await intoLevelBox();
      await sleep(page, 0.3);
      await tapHeld(control, after);
      // The page answers at once while the box shows: a timer of 50 ms comes back before the
      // game draws its next picture (the end of the box, two seconds after it showed).
      const answer = await page.evaluate(() => new Promise((resolve) => {
        const asked = window.__frames.length;
        setTimeout(() => resolve({framesBefore: asked, framesAfter: window.__frames.length}), 50);
      }));
      const tappedInBox = shownAt >= 0 && answer.framesBefore === shownAt;
      check(tappedInBox && answer.framesAfter === shownAt,
            `${what} tapped while "Level 1" shows: the page answers meanwhile ` +
            `(frames ${shownAt} ${answer.framesBefore} ${answer.framesAfter})`);
      if (control === '#t-left') {
        const piece = await waitForFrame(page, 5, (f) => wellBlocks(f).length === 4);
        const blocks = piece ? wellBlocks(piece) : [];
        const left = blocks.length ? Math.min(...columns(blocks)) : -1;
        check(blocks.length === 4 && left === startColumn(blocks) - 1,
              `then the piece stands one column left of its start (column ${left}, starts at ` +
              `${startColumn(blocks)})`);
      } else {
        const over = await waitForFrame(page, 5, gameOverBox);
        await sleep(page, 1);
        const still = gameOverBox(await frameOf(page));
        check(over !== null && still, 'then the game ends on its "GAME OVER" box, which waits for a key');
      }
      await page.reload();
    }

    // A tap while a long script holds the page for a second: the release is handed over only
    // after it, and the tap is still one key.
    await toMenu();
    await page.tap('#m-enter');
    const before = await waitForFrame(page, 8, (f) => wellBlocks(f).length === 4);
    const busyAfterPress = (control, ms) => page.evaluate(([control, ms]) => {
      document.getElementById(control).addEventListener('pointerdown', () => setTimeout(() => {
        const end = performance.now() + ms;
        while (performance.now() < end) {
          // busy
        }
      }), {once: true});
    }, [control, ms]);
    await busyAfterPress('t-left', 1000);
    await tapHeld('#t-left', 0.1);
    await sleep(page, 0.5);
    const blocksBefore = before ? wellBlocks(before) : [];
    const after = wellBlocks(await frameOf(page));
    check(blocksBefore.length === 4 && after.length === 4 &&
          Math.min(...columns(after)) === Math.min(...columns(blocksBefore)) - 1,
          'a tap on Left while a long script holds the page moves the piece one column ' +
          `(${Math.min(...columns(blocksBefore))} -> ${Math.min(...columns(after))})`);
    // Held for a second of such a script, the key repeats for as long as it was held: half a
    // second, then 30 times a second, carry the piece to the right wall.
    await busyAfterPress('t-right', 1500);
    await tapHeld('#t-right', 1.0);
    const across = await waitForFrame(page, 3, (f) => {
      const blocks = wellBlocks(f).filter((b) => b.row < 15);
      return blocks.length === 4 && Math.max(...columns(blocks)) === 11;
    });
    check(across !== null, 'a second of Right held while a long script holds the page carries ' +
          'the piece to the right wall');
    // And held as ever, the piece travels while the finger is still down.
    const r = await page.locator('#t-left').boundingBox();
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart',
      touchPoints: [{x: r.x + r.width / 2, y: r.y + r.height / 2, id: 1}]});
    const atWall = await waitForFrame(page, 3, (f) => {
      const blocks = wellBlocks(f).filter((b) => b.row < 15);
      return blocks.length === 4 && Math.min(...columns(blocks)) === 1;
    });
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
    check(atWall !== null, 'Left held carries the piece to the left wall while it is held');
    await context.close();
  }

  // ---- The page's notes and the replay buttons --------------------------------------------------
  const note = (page) => page.evaluate(() => {
    const shown = [...document.querySelectorAll('#notes > div')]
        .filter((n) => n.getClientRects().length > 0 && getComputedStyle(n).display !== 'none');
    const r = (e) => e.getBoundingClientRect();
    const overlaps = (a, b) => a.top < b.bottom - 0.5 && a.bottom > b.top + 0.5 &&
                               a.left < b.right - 0.5 && a.right > b.left + 0.5;
    const controls = [document.getElementById('screen'),
      ...[...document.querySelectorAll('.side button')].filter((b) => b.getClientRects().length > 0)];
    return {text: shown.map((n) => n.textContent).join(' | '),
            over: shown.some((n) => controls.some((c) => overlaps(r(n), r(c)))),
            pictureNotice: document.getElementById('notice').hidden ? '' :
                document.getElementById('message').textContent};
  });
  const menuShown = (page, seconds) =>
    waitForFrame(page, seconds, (f) => pictureMismatches(f, 'Menu', {101: [22, 22, 22]}) === 0);
  const titleShown = (page) => waitForFrame(page, 20, (f) => pictureMismatches(f, 'Title') === 0);
  const navigates = (page, seconds) => page.waitForNavigation({timeout: seconds * 1000})
      .then(() => true, () => false);
  const storedText = (page, name) => page.evaluate((name) => new Promise((resolve) => {
    const open = indexedDB.open('/player', 21);
    open.onsuccess = () => {
      const get = open.result.transaction(['FILE_DATA']).objectStore('FILE_DATA').get('/player/' + name);
      get.onsuccess = () => {
        open.result.close();
        resolve(get.result && get.result.contents ? new TextDecoder().decode(get.result.contents) : null);
      };
    };
  }), name);
  const storageNotice = (page) => page.evaluate(() => {
    const box = document.getElementById('storage-notice');
    return box && box.style.display !== 'none' ? box.textContent : '';
  }).catch(() => '');
  const table = (name) => {
    let text = name.padEnd(20) + '\r\n 500 \r\n';
    for (let i = 1; i < 10; i++) {
      text += ' '.repeat(20) + '\r\n-1 \r\n';
    }
    return text;
  };

  {
    // Before any game: both buttons say so in a note below the picture, which takes none of
    // its taps and goes by itself.
    const context = await browser.newContext(phone);
    const page = await openPage(context, address);
    await titleShown(page);
    for (const button of ['#save', '#watch']) {
      const moved = navigates(page, 1.5);
      await page.click(button);
      const said = await note(page);
      check(!(await moved) && said.text === 'No game has been played here yet.' && !said.over &&
            said.pictureNotice === '',
            `${button} before any game: "${said.text}" beside the picture and the controls, the ` +
            `page stays (over them: ${said.over}, on the picture: "${said.pictureNotice}")`);
    }
    await page.tap('#screen');
    check(await menuShown(page, 8) !== null, 'with the note showing, a tap on the picture leaves the title');
    const gone = await waitFor(12, async () => (await note(page)).text === '');
    check(gone, 'the note goes by itself');

    // In a game (a replay of an earlier one kept): watching asks first, and the game goes on
    // until the player says so.
    await page.evaluate((bytes) => FS.writeFile('/player/last.vrp', new Uint8Array(bytes)), [...keptReplay]);
    await page.tap('#m-enter');
    const playing = await waitForFrame(page, 8, (f) => wellBlocks(f).length === 4);
    const moved = navigates(page, 1.5);
    await page.click('#watch');
    const asked = await note(page);
    check(playing !== null && !(await moved) && /ends the game under way/.test(asked.text) && !asked.over,
          `"Watch the last game" in a game asks first: "${asked.text}"`);
    await page.click('#page-note button:text("Go on playing")');
    // Sideways, the question has room beside the controls too.
    await page.setViewportSize({width: 844, height: 390});
    await page.click('#watch');
    const sideways = await note(page);
    check(/ends the game under way/.test(sideways.text) && !sideways.over,
          'sideways, the question covers neither the picture nor a control');
    await page.click('#page-note button:text("Go on playing")');
    await page.setViewportSize(phone.viewport);
    await sleep(page, 1.2);
    const still = wellBlocks(await frameOf(page));
    check((await note(page)).text === '' && still.length >= 4, 'answered "Go on playing", the game goes on');
    await page.click('#watch');
    const away = navigates(page, 5);
    await page.click('#page-note button:text("End it and watch")');
    check(await away, 'answered "End it and watch", the replay starts');

    // A file over the longest replay is refused at once, and says so.
    await titleShown(page).catch(() => null);
    const huge = navigates(page, 2);
    await page.setInputFiles('#file', {name: 'big.vrp', mimeType: 'application/octet-stream',
                                       buffer: Buffer.alloc(8 << 20, 7)});
    const refused = await waitFor(2, async () => (await note(page)).text);
    check(!(await huge) && refused === 'The replay was refused: too long for a replay.',
          `an 8 MB replay file is refused at once: "${refused}"`);
    await context.close();
  }

  {
    // A damaged last.vrp costs only itself: watched, it is refused, and nothing offers to clear
    // the scores. A damaged vorna.ini is reset alone: the scores stay.
    const context = await browser.newContext(phone);
    const page = await openPage(context, address);
    await titleShown(page);
    await plant(page, [['/player/vorna.scr', table('Keeper')], ['/player/last.vrp', 'not a replay']]);
    await page.reload();
    await titleShown(page);
    await page.click('#watch');
    const said = await waitFor(30, () => page.evaluate(() => {
      const m = document.getElementById('message');
      return !document.getElementById('notice').hidden && m.textContent.startsWith('The replay') ? m.textContent : '';
    }).catch(() => ''));
    await sleep(page, 1);
    const offer = await storageNotice(page);
    check(said === 'The replay was refused: not a Vorna replay.' && offer === '',
          `a damaged last.vrp watched: "${said}", and no reset offered ("${offer}")`);
    check((await storedText(page, 'vorna.scr') || '').startsWith('Keeper'), 'the scores are still stored');

    await plant(page, [['/player/vorna.ini', '[VORNA]\r\n 99999 \r\n']]);
    await page.reload();
    const offered = await waitFor(20, () => storageNotice(page));
    check(/vorna\.ini cannot be used/.test(offered) && /other saved files are kept/.test(offered),
          `a damaged vorna.ini: "${offered}"`);
    await page.click('#storage-notice button');
    await titleShown(page);
    const scores = await page.evaluate(() => new TextDecoder().decode(FS.readFile('/player/vorna.scr')));
    const ini = await page.evaluate(() => new TextDecoder().decode(FS.readFile('/player/vorna.ini')));
    check(scores.startsWith('Keeper') && !ini.includes('99999'),
          `reset, vorna.ini has its first settings and the scores stay (${JSON.stringify(scores.slice(0, 8))})`);
    await context.close();
  }

  // ---- Storage that refuses -------------------------------------------------------------------------
  {
    // Every save refused from the first visit on: the page says once that nothing is kept,
    // whatever number of saves were on their way (and no error in the page).
    const context = await browser.newContext(phone);
    await context.addInitScript(() => {
      IDBObjectStore.prototype.put = function () {
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
    });
    const page = await openPage(context, address);
    await titleShown(page);
    await sleep(page, 1);
    check(/will not be kept/.test(await storageNotice(page)),
          `refused first saves: "${await storageNotice(page)}"`);
    await context.close();
  }
  {
    // A full storage later on: error 61, said as a full storage with what frees it.
    const context = await browser.newContext(phone);
    const page = await openPage(context, address);
    await titleShown(page);
    await page.evaluate(() => Module.vornaSaved());
    await page.evaluate(() => {
      IDBObjectStore.prototype.put = function () {
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
    });
    await page.tap('#screen');
    await menuShown(page, 8);
    await page.tap('#m-enter');
    await waitForFrame(page, 8, (f) => wellBlocks(f).length === 4);
    await page.tap('#t-end');
    const said = await waitFor(15, async () => {
      const text = await storageNotice(page);
      return /could not be saved/.test(text) ? text : '';
    });
    check(/error 61/.test(said) && /is full/.test(said) && /makes room/.test(said),
          `a full storage: "${said}"`);
    await context.close();
  }

  // ---- Taken over at the name entry ----------------------------------------------------------------
  {
    // The game at the name entry, "Hal" typed, the tab in the back: another tab takes the game
    // over, and the score is in its table under the name typed so far.
    const context = await browser.newContext({viewport: {width: 800, height: 600}});
    const one = await openPage(context, address);
    await titleShown(one);
    await one.evaluate(() => {
      FS.writeFile('/player/vorna.scr', (' '.repeat(20) + '\r\n-1 \r\n').repeat(10));
      return Module.vornaSaved();
    });
    await one.keyboard.press('Space');
    await menuShown(one, 8);
    await one.keyboard.press('Enter');
    await waitForFrame(one, 8, (f) => wellBlocks(f).length === 4);
    await one.keyboard.press('q');
    await waitForFrame(one, 5, gameOverBox);
    await one.keyboard.press('Space');
    const naming = await waitForFrame(one, 8, (f) => pixelsOf(f, 0, 0, 319, 23, startPalette[16]) > 200);
    await one.keyboard.type('Hal');
    await sleep(one, 0.3);
    await one.evaluate(() => window.__setHidden(true));
    const two = await context.newPage();
    two.on('pageerror', (error) => check(false, `no error in the second tab: ${error}`));
    await two.goto(address);
    await waitFor(10, async () => /already open/.test(await storageNotice(two)));
    await two.click('#storage-notice button');
    const handed = await waitFor(10, async () => /goes on in another tab/.test(await storageNotice(one)));
    await titleShown(two);
    const scores = await two.evaluate(() => new TextDecoder().decode(FS.readFile('/player/vorna.scr')));
    check(naming !== null && handed && scores.startsWith('Hal' + ' '.repeat(17)),
          `taken over at the name entry, hidden: the other tab's table has the score under the ` +
          `name typed so far (${JSON.stringify(scores.slice(0, 22))})`);
    await context.close();
  }

  // ---- A copy of the page that did not arrive whole ------------------------------------------------
  for (const [what, file] of [['the program', 'vorna.wasm'], ['the data', 'vorna-data.tar.gz'],
                              ['the page\'s script', 'vorna.js']]) {
    const copy = mkdtempSync(join(tmpdir(), 'vorna-cut-'));
    let server = null;
    try {
      cpSync(pageFolder, copy, {recursive: true});
      const whole = readFileSync(join(copy, file));
      writeFileSync(join(copy, file), whole.subarray(0, whole.length >> 1));
      for (const packed of ['.gz', '.br']) {
        rmSync(join(copy, file + packed), {force: true});
      }
      server = spawn(process.execPath, [join(here, '../../web/serve.mjs'), copy],
                     {stdio: ['ignore', 'pipe', 'inherit']});
      const cutAddress = await new Promise((resolve) => server.stdout.once('data', (d) => resolve(String(d).trim())));
      const context = await browser.newContext(phone);
      const page = await context.newPage();
      await page.goto(cutAddress);
      const said = await waitFor(20, () => page.evaluate(() => {
        const m = document.getElementById('message');
        const again = document.getElementById('again');
        const box = m.getBoundingClientRect();
        return /incomplete or damaged/.test(m.textContent)
            ? {text: m.textContent, button: again.hidden ? '' : again.textContent,
               inside: box.left >= 0 && box.right <= innerWidth}
            : null;
      }).catch(() => null));
      check(said && said.button === 'Reload' && said.inside,
            `${what} cut in half: "${said && said.text}" with "${said && said.button}", inside the window`);
      if (said) {
        const reloads = navigates(page, 5);
        await page.click('#again');
        check(await reloads, 'and Reload reloads the page');
      }
      await context.close();
    } finally {
      if (server) {
        server.kill();
      }
      rmSync(copy, {recursive: true, force: true});
    }
  }
} catch (error) {
  check(false, `the run went through: ${error.stack || error}`);
} finally {
  await stop();
}
finish();
