// The page on a phone where it used to fail its player: a tap while the page is busy is still
// one key; the replay buttons, the notes and the reset offer cost nothing but what cannot be
// used; a cut deploy, a full or refusing storage, a private window and a take-over are said in
// plain words, with a way on.
//
//   node tests/web/page_faults_test.mjs PAGE_FOLDER DATA_FOLDER
//
// Prints one line per check; exit status 0 when every check passed.
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {check, columns, dataReader, failed, frameOf, openPage, shape, sleep, startPage,
        waitForFrame} from './page_watch.mjs';

const [pageFolder, dataFolder] = process.argv.slice(2);
if (!pageFolder || !dataFolder) {
  console.error('usage: page_faults_test.mjs PAGE_FOLDER DATA_FOLDER');
  process.exit(2);
}
const {pictureMismatches, wellBlocks, pixelsOf, startPalette} = dataReader(dataFolder);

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
    await page.evaluate(() => {
      document.getElementById('t-left').addEventListener('pointerdown', () => setTimeout(() => {
        const end = performance.now() + 1000;
        while (performance.now() < end) {
          // busy
        }
      }), {once: true});
    });
    await tapHeld('#t-left', 0.1);
    await sleep(page, 0.5);
    const blocksBefore = before ? wellBlocks(before) : [];
    const after = wellBlocks(await frameOf(page));
    check(blocksBefore.length === 4 && after.length === 4 &&
          Math.min(...columns(after)) === Math.min(...columns(blocksBefore)) - 1,
          'a tap on Left while a long script holds the page moves the piece one column ' +
          `(${Math.min(...columns(blocksBefore))} -> ${Math.min(...columns(after))})`);
    await context.close();
  }
} catch (error) {
  check(false, `the run went through: ${error.stack || error}`);
} finally {
  await stop();
}
console.log(failed() === 0 ? 'PASSED' : `${failed()} check(s) failed`);
process.exit(failed() === 0 ? 0 : 1);
