// The page in the system's Chromium, headless, played by typed keys: the start-up report, the
// title and its fade, the menu's highlight, a game with a move and a drop checked cell by cell
// against the start palette, the tones on the page's audio graph, the game-over box and the
// name entry, the score table after a reload, the CPU in the menu, and the end of the game.
//
//   node tests/web/browser_test.mjs PAGE_FOLDER DATA_FOLDER
//
// Prints one line per check and the figures; exit status 0 when every check passed.
import {spawn} from 'node:child_process';
import {readFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';

import {check, dataReader, descendantTicks, findToneRun, finish, frameOf, kTickSeconds,
        sleep, toneSteps, waitForFrame, watchPage} from './page_watch.mjs';

const [pageFolder, dataFolder] = process.argv.slice(2);
if (!pageFolder || !dataFolder) {
  console.error('usage: browser_test.mjs PAGE_FOLDER DATA_FOLDER');
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));

// ---- What the screen must show, from the game's own data files --------------------------------
const kRetraceHz = 70.086;
const {startPalette, pictureMismatches, wellBlocks, pixelsOf} = dataReader(dataFolder);

// The finders themselves, on the voices of a drop that landed right after a move: the page played
// the move's 500 Hz and the landing's 50 Hz on one oscillator, as two steps.
{
  const t = 1.25;
  const tick = kTickSeconds;
  const shared = [{starts: [t], stops: [t + 0.1 * tick, t + 0.9 * tick],
                   frequencies: [{value: 500, when: t}, {value: 50, when: t + 0.1 * tick}]}];
  const steps = toneSteps(shared);
  if (steps.length !== 2 || Math.abs(steps[1].end - steps[1].start - 0.8 * tick) > 1e-9 ||
      findToneRun(steps, [[500, 0.1], [50, 0.8]]) === null ||
      findToneRun(steps, [[50, 0.8], [500, 0.1]]) !== null) {
    throw new Error('the tone finders misread a shared oscillator');
  }
  // A run split over two oscillators, the second started late, is still the run; an overlap is not.
  const split = (late) => toneSteps([
    {starts: [t], stops: [t + 0.1 * tick], frequencies: [{value: 50, when: t}, {value: 60, when: t + 0.05 * tick}]},
    {starts: [t + 0.1 * tick + late], stops: [t + 0.15 * tick + late],
     frequencies: [{value: 70, when: t + 0.1 * tick + late}]}]);
  const run = [[50, 0.05], [60, 0.05], [70, 0.05]];
  if (findToneRun(split(0.004), run) === null || findToneRun(split(-0.004), run) !== null) {
    throw new Error('the tone finders misread a run on two oscillators');
  }
}

// Waits until no frame has been put on the canvas for half a second (looking at the canvas
// itself costs the page time, which would disturb a fade).
async function waitForStill(page, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const still = await page.evaluate(() => {
      const last = window.__frames.at(-1);
      return last !== undefined && last.w === 320 && performance.now() - last.t > 500;
    });
    if (still) {
      return;
    }
    await page.waitForTimeout(100);
  }
}

// Processor seconds used so far by the browser and every process it started: the processes
// this test started, but for the server.
function browserSeconds() {
  let ticks = 0;
  for (const [pid, t] of descendantTicks()) {
    if (pid !== server.pid) {
      ticks += t;
    }
  }
  return ticks / 100;  // USER_HZ
}

// ---- The run -------------------------------------------------------------------------------------
const server = spawn(process.execPath, [join(here, '../../web/serve.mjs'), pageFolder],
                     {stdio: ['ignore', 'pipe', 'inherit']});
const address = await new Promise((resolve) => server.stdout.once('data', (d) => resolve(String(d).trim())));
const browser = await chromium.launch({
  executablePath: process.env.VORNA_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
});
const requests = [];
try {
  const context = await browser.newContext({viewport: {width: 1024, height: 768}});
  await context.addInitScript(watchPage);
  const page = await context.newPage();
  const consoleLines = [];
  page.on('console', (message) => consoleLines.push(message.text()));
  page.on('pageerror', (error) => check(false, `no error in the page: ${error}`));
  page.on('request', (request) => requests.push(request.url()));
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');

  await page.goto(address);
  await waitForStill(page, 15);
  const title = await waitForFrame(page, 15, (f) => pictureMismatches(f, 'Title') === 0);
  check(title !== null, 'the title picture, every pixel through its palette');
  check(consoleLines[0] === 'Main()' && consoleLines.includes('InitVGA'),
        `the start-up report on the console (first line "${consoleLines[0]}")`);
  const frames = await page.evaluate(() => window.__frames);
  const firstPicture = frames.length ? frames[0].t : NaN;
  check(frames.length > 0 && frames[0].w === 640 && frames[0].h === 400,
        'the start-up console drawn in the canvas at 640 x 400');
  const first = await page.evaluate(() => new TextDecoder().decode(FS.readFile('/player/vorna.ini')));
  check(first.startsWith('[VORNA]\r\n') && first.length === 56,
        `the first visit makes the player's vorna.ini (${first.length} bytes)`);

  // The title fades in: one step per retrace, 64 steps.
  const fade = [];
  for (const f of frames) {
    if (f.w === 320 && (fade.length > 0 || f.light > 0)) {
      fade.push(f);
    }
  }
  const fadeSeconds = fade.length > 1 ? (fade[fade.length - 1].t - fade[0].t) / 1000 : 0;
  const expected = 63 / kRetraceHz;
  check(fade.length === 64, `the title's fade in shows 64 steps (${fade.length})`);
  check(Math.abs(fadeSeconds - expected) < 0.04,
        `64 steps in ${(fadeSeconds + 1 / kRetraceHz).toFixed(3)} s, one per retrace ` +
        `(${((fade.length - 1) / fadeSeconds).toFixed(1)} a second)`);

  // Any key leaves the title; the menu shows item 1 lit through palette entry 101.
  await page.keyboard.press('Space');
  const lit = (item) => {
    const entries = {};
    entries[100 + item] = [22, 22, 22];
    for (let other = 1; other < item; other++) {
      entries[100 + other] = [0, 0, 0];
    }
    return entries;
  };
  let menu = await waitForFrame(page, 6, (f) => pictureMismatches(f, 'Menu', lit(1)) === 0);
  check(menu !== null, 'the menu with item 1 lit (entry 101 at 22, 22, 22)');

  // CPU while the menu waits for a key.
  const metric = async () => {
    const {metrics} = await cdp.send('Performance.getMetrics');
    return Object.fromEntries(metrics.map((m) => [m.name, m.value]));
  };
  // The program wakes only for a key (or once a second) while the menu waits for one: a
  // menu that only polls changes nothing until a key comes.
  await page.evaluate(() => {
    window.__rests = 0;
    const rest = Module.vornaRest;
    Module.vornaRest = (...args) => {
      window.__rests++;
      return rest(...args);
    };
  });
  const restsFrom = performance.now();
  const before = await metric();
  const browserBefore = browserSeconds();
  const wallBefore = process.hrtime.bigint();
  await sleep(page, 3);
  const after = await metric();
  const browserCpu = (browserSeconds() - browserBefore) /
                     (Number(process.hrtime.bigint() - wallBefore) / 1e9);
  const cpu = (after.TaskDuration - before.TaskDuration) / (after.Timestamp - before.Timestamp);
  const wakes = await page.evaluate(() => window.__rests) / ((performance.now() - restsFrom) / 1000);
  check(wakes <= 1.5, `the still menu wakes the program ${wakes.toFixed(1)} times a second (once at most)`);
  check(cpu < 0.05, `the page rests in the menu: ${(cpu * 100).toFixed(1)} % of one core`);
  check(await page.evaluate(() => window.__suspends.length === 1),
        'the audio, started by the first key, stops running while nothing sounds');
  check(browserCpu < 0.15,
        `the whole browser rests with it: ${(browserCpu * 100).toFixed(1)} % of one core`);

  await page.keyboard.press('ArrowDown');
  menu = await waitForFrame(page, 2, (f) => pictureMismatches(f, 'Menu', lit(2)) === 0);
  check(menu !== null, 'Down lights item 2 (entry 102) and dims item 1');
  await page.keyboard.press('ArrowUp');
  menu = await waitForFrame(page, 2, (f) => pictureMismatches(f, 'Menu', {101: [22, 22, 22], 102: [0, 0, 0]}) === 0);
  check(menu !== null, 'Up lights item 1 again');

  // The player's table holds ten entries of -1 points, so that this game's score enters it.
  await page.evaluate(() => {
    let table = '';
    for (let i = 0; i < 10; i++) {
      table += ' '.repeat(20) + '\r\n-1 \r\n';
    }
    FS.writeFile('/player/vorna.scr', table);
  });

  await page.keyboard.press('Enter');
  const spawned = await waitForFrame(page, 8, (f) => wellBlocks(f).length === 4);
  let piece = spawned ? wellBlocks(spawned) : [];
  check(piece.length === 4 && piece.every((b) => b.kind === piece[0].kind && b.col >= 5 &&
        b.col <= 8 && b.row <= 4),
        `a piece of 4 cells in its kind's colours in the box at column 5, row 1: ` +
        JSON.stringify(piece.map((b) => [b.col, b.row])));
  const kind = piece.length ? piece[0].kind : 0;
  const shape = (blocks) => {
    const left = Math.min(...blocks.map((b) => b.col));
    const top = Math.min(...blocks.map((b) => b.row));
    return blocks.map((b) => `${b.col - left},${b.row - top}`).sort().join(' ');
  };

  const tonesBefore = (await page.evaluate(() => window.__tones)).length;
  await page.keyboard.press('ArrowLeft');
  const moved = await waitForFrame(page, 2, (f) => {
    const blocks = wellBlocks(f);
    return blocks.length === 4 && Math.min(...blocks.map((b) => b.col)) ===
           Math.min(...piece.map((b) => b.col)) - 1;
  });
  check(moved !== null, 'Left moves the piece one column');
  if (moved) {
    piece = wellBlocks(moved);
  }
  // Held down, a key repeats as on the PC (after half a second, 30 times a second), whatever
  // the browser's own repeat: 1.2 s of Right carry the piece across to the right wall.
  await page.keyboard.down('ArrowRight');
  await sleep(page, 1.2);
  await page.keyboard.up('ArrowRight');
  const across = await waitForFrame(page, 2, (f) => {
    const blocks = wellBlocks(f);
    return blocks.length === 4 && Math.max(...blocks.map((b) => b.col)) === 11;
  });
  check(across !== null, 'a held key repeats: Right carries the piece to the right wall');
  if (across) {
    piece = wellBlocks(across);
  }
  // The drop puts the piece on the floor at once: a loop that draws between its polls never
  // rests, so no picture of the piece on its way down reaches the canvas. (One that rested at
  // every poll would show a picture for each row it falls.)
  const framesBeforeDrop = await page.evaluate(() => window.__frames.length);
  await page.keyboard.press('ArrowDown');
  await sleep(page, 0.8);
  const dropFrames = await page.evaluate((n) => window.__frames.length - n, framesBeforeDrop);
  check(dropFrames <= 3, `the drop shows no row on the way down: ${dropFrames} pictures in 0.8 s`);
  const dropped = await waitForFrame(page, 4, (f) => {
    const bottom = wellBlocks(f).filter((b) => b.row >= 15);
    return bottom.length === 4 && bottom.some((b) => b.row === 20);
  });
  const landed = dropped ? wellBlocks(dropped).filter((b) => b.row >= 15) : [];
  check(landed.length === 4 && landed.every((b) => b.kind === kind) &&
        shape(landed) === shape(piece) && Math.max(...landed.map((b) => b.row)) === 20 &&
        Math.min(...landed.map((b) => b.col)) === Math.min(...piece.map((b) => b.col)),
        `Down drops it to the floor in its column, same shape and colours: ` +
        JSON.stringify(landed.map((b) => [b.col, b.row])));

  // A turn plays 46 tones of 0.05 ticks, 50 to 500 Hz, each where the one before it ends (on
  // one oscillator while the page keeps up, as it does on all but a very busy machine).
  await sleep(page, 0.3);
  await page.keyboard.press('ArrowUp');
  await sleep(page, 0.5);
  const tones = (await page.evaluate(() => window.__tones)).slice(tonesBefore);
  const steps = toneSteps(tones);
  // The landing tone follows the last move's tone at once, so the page may play it on that
  // tone's oscillator: it is found as a 50 Hz step of 0.8 ticks in whatever voice it is.
  const landing = steps.find((step) => step.hertz === 50 &&
                             Math.abs(step.end - step.start - 0.8 * kTickSeconds) < 1e-6);
  check(landing !== undefined, 'the landing tone: 50 Hz for 0.8 ticks');
  const sweep = findToneRun(steps, Array.from({length: 46}, (_, i) => [50 + 10 * i, 0.05]));
  if (!check(sweep !== null, 'the turn\'s 46 tones 50..500 Hz follow each other, 0.05 ticks each')) {
    console.log(JSON.stringify(tones.map((v) => v.frequencies.map((f) => [f.value, +f.when.toFixed(5)]))));
  }

  // The game ends at once on "q"; the box, then the name entry.
  await page.keyboard.press('q');
  await sleep(page, 1.5);
  const over = await frameOf(page);
  check(over.width === 320 && pixelsOf(over, 114, 83, 212, 107, startPalette[16]) > 100,
        'the game-over box with its text in colour 16');
  const overTones = findToneRun(
      toneSteps((await page.evaluate(() => window.__tones)).slice(tonesBefore)), [[150, 5], [50, 5]]);
  check(overTones !== null, 'the game-over tones: 150 Hz then 50 Hz, 5 ticks each');
  await page.keyboard.press('Space');
  const naming = await waitForFrame(page, 5, (f) => pictureMismatches(f, 'Name') > 0 &&
                                    pixelsOf(f, 16, 0, 300, 23, startPalette[16]) > 200);
  check(naming !== null, 'the name entry asks for a name');
  await page.keyboard.type('Tester');
  await page.keyboard.press('Enter');
  const nameArea = (f, entry) => pixelsOf(f, 16, 72 + 8 * entry, 175, 79 + 8 * entry, startPalette[1]);
  const table = await waitForFrame(page, 5, (f) => nameArea(f, 1) > 20);
  check(table !== null && [2, 3, 4, 5, 6, 7, 8, 9, 10].every((e) => nameArea(table, e) === 0),
        'the score table: the new name on the first row, the other names blank');
  const firstRow = table ? nameArea(table, 1) : -1;
  await page.evaluate(() => Module.vornaSaved());

  // A reload finds the table in the browser's storage.
  await page.reload();
  await waitForStill(page, 15);
  const again = await waitForFrame(page, 15, (f) => pictureMismatches(f, 'Title') === 0);
  check(again !== null, 'after a reload the title again');
  const saved = await page.evaluate(() => new TextDecoder().decode(FS.readFile('/player/vorna.scr')));
  check(saved.startsWith('Tester' + ' '.repeat(14) + '\r\n 0 \r\n'),
        `the saved table begins with the new entry: ${JSON.stringify(saved.slice(0, 30))}`);
  await page.keyboard.press('Space');
  await waitForFrame(page, 6, (f) => pictureMismatches(f, 'Menu', lit(1)) === 0);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  const shown = await waitForFrame(page, 5, (f) => nameArea(f, 1) > 20);
  check(shown !== null && nameArea(shown, 1) === firstRow,
        'the menu\'s table after the reload shows the same first row');

  // The picture: 4:3, as large as the window holds above the key line, sharp; full screen.
  const box = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const rect = canvas.getBoundingClientRect();
    const bar = document.getElementById('bar').getBoundingClientRect();
    return {w: rect.width, h: rect.height, bottom: rect.bottom, barTop: bar.top,
            rendering: getComputedStyle(canvas).imageRendering, width: innerWidth};
  });
  check(Math.abs(box.w / box.h - 4 / 3) < 0.01 && box.bottom <= box.barTop + 0.5 &&
        (Math.abs(box.w - box.width) < 1 || Math.abs(box.h - box.barTop) < 1) &&
        box.rendering === 'pixelated',
        `the canvas fills the window at 4:3, sharp: ${box.w.toFixed(0)} x ${box.h.toFixed(0)}, ` +
        box.rendering);
  await page.click('#full');
  const fullScreen = await page.waitForFunction(() => document.fullscreenElement?.id === 'stage',
                                                null, {timeout: 3000}).then(() => true, () => false);
  check(fullScreen, 'the full-screen button shows the picture full screen');
  await page.evaluate(() => document.fullscreenElement && document.exitFullscreen());

  // Quit: the closing picture, then the page says the game has ended and offers another.
  await page.keyboard.press('Space');
  await waitForFrame(page, 6, (f) => pictureMismatches(f, 'Menu', lit(1)) === 0);
  for (let i = 0; i < 4; i++) {
    await page.keyboard.press('ArrowDown');
  }
  await page.keyboard.press('Enter');
  const end = await waitForFrame(page, 5, (f) => pictureMismatches(f, 'End') === 0);
  check(end !== null, 'Quit shows the closing picture');
  await page.keyboard.press('Space');
  await page.waitForSelector('#again:not([hidden])', {timeout: 10000}).catch(() => {});
  const notice = await page.evaluate(() => document.getElementById('message').textContent);
  check(notice === 'The game has ended.', `the page says so: "${notice}"`);
  await page.click('#again');
  const restarted = await waitForFrame(page, 15, (f) => pictureMismatches(f, 'Title') === 0);
  check(restarted !== null, 'Play again starts the game anew');

  const outside = requests.filter((url) => !url.startsWith(address));
  check(outside.length === 0, `nothing fetched from outside the page's folder (${outside.length})`);
  console.log(`figure: first picture ${firstPicture.toFixed(0)} ms after navigation start`);
  if (fade.length) {
    console.log(`figure: the title fully shown ${fade.at(-1).t.toFixed(0)} ms after navigation start`);
  }
  console.log(`figure: CPU in the menu ${(cpu * 100).toFixed(2)} % of one core (the page's ` +
              `main thread), ${(browserCpu * 100).toFixed(1)} % (the whole browser)`);
} catch (error) {
  check(false, `the run went through: ${error.stack || error}`);
} finally {
  await browser.close();
  server.kill();
}
finish();
