// The game of the day in the page, in the system's Chromium, headless: "Today's game" starts the
// program again with the day's game straight after the title (no menu choice); two players of
// the day get the same pieces (the same generator state in their replays), the replay names
// today's date (UTC) and plays at level 1; the menu's game after it is an ordinary one; the
// day's replay watched says whose day it is, and so does the link "Share this game" makes of it.
//
//   node tests/web/day_game_test.mjs PAGE_FOLDER
//
// Prints one line per check; exit status 0 when every check passed.
import {inflateRawSync} from 'node:zlib';

import {check, failed, firstPicture, startPage, waitForPage as waitFor} from './page_watch.mjs';

const [pageFolder] = process.argv.slice(2);
if (!pageFolder) {
  console.error('usage: day_game_test.mjs PAGE_FOLDER');
  process.exit(2);
}

// The replay's header as the program writes it: magic, format, length, the version, then (from
// format 2 on) the day, then the generator's state and the settings.
function header(bytes) {
  const b = Buffer.from(bytes);
  if (b.length < 20 || b.subarray(0, 4).toString('latin1') !== 'VRP\x1a') {
    return null;
  }
  let at = 10 + b[9];
  let day = '';
  if (b[4] >= 2) {
    day = b.subarray(at + 1, at + 1 + b[at]).toString('latin1');
    at += 1 + b[at];
  }
  const randomState = b.readUInt32LE(at);
  at += 8;
  const settings = b.subarray(at + 2, at + 2 + b.readUInt16LE(at)).toString('latin1');
  return {format: b[4], day, randomState, settings};
}

const screen = (page) => page.evaluate(() => document.documentElement.dataset.screen);
const notice = (page, seconds) => waitFor(seconds, () => page.evaluate(() => {
  const text = document.getElementById('message').textContent;
  return !document.getElementById('notice').hidden && text.startsWith('The replay') ? text : null;
}));
const lastGame = (page) => page.evaluate(() => {
  const bytes = Module.vornaReadPlayerFile('last.vrp');
  return bytes ? [...bytes] : null;
});
// Today in UTC as the page's clock has it, before and after the game (a run over midnight).
const utcDay = () => new Date().toISOString().slice(0, 10);

// A game that the title leads into or the menu starts: three pieces dropped, then Q; the
// game-over box and the table passed. Returns whether the game began without a menu choice.
async function playShortGame(page, fromMenu) {
  if (fromMenu) {
    await page.keyboard.press('Enter');
  } else {
    await page.waitForTimeout(6500);  // the start-up report and the title
    await page.keyboard.press('x');
  }
  const began = await waitFor(8, async () => (await screen(page)) === 'game');
  for (let i = 0; i < 3; i++) {
    await page.waitForTimeout(700);
    await page.keyboard.press('ArrowDown');
  }
  await page.waitForTimeout(700);
  await page.keyboard.press('q');
  await page.waitForTimeout(7000);  // the game-over box
  await page.keyboard.press('x');  // the score table
  await waitFor(5, async () => (await screen(page)) === 'menu');
  await page.waitForTimeout(1500);
  return began;
}

const {address, browser, stop} = await startPage(pageFolder);
try {
  const opened = async () => {
    const context = await browser.newContext({viewport: {width: 1024, height: 768}});
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], {origin: address});
    const page = await context.newPage();
    page.on('pageerror', (error) => check(false, `no error in the page: ${error}`));
    await page.goto(address);
    await firstPicture(page);
    return page;
  };
  // Two players, each in a browser of their own, side by side, a few seconds apart so that their
  // clocks differ: "Today's game" at the title starts the program again with the day's game.
  const player = async (delay) => {
    const page = await opened();
    await page.waitForTimeout(delay);
    const before = utcDay();
    await Promise.all([page.waitForNavigation(), page.click('#daily')]);
    await firstPicture(page);
    const said = await page.evaluate(() => document.getElementById('notes').textContent);
    const began = await playShortGame(page, false);
    return {page, began, said, days: [before, utcDay()], replay: await lastGame(page)};
  };
  const [first, second] = await Promise.all([player(0), player(3000)]);
  const one = first.replay && header(first.replay);
  const two = second.replay && header(second.replay);
  check(first.days.some((day) => first.said.startsWith(`Today's game, ${day} (UTC)`)),
        `the page says it is today's game: "${first.said}"`);
  check(first.began && second.began, "the day's game follows the title without a menu choice");
  check(one && one.format === 2 && first.days.includes(one.day),
        `its replay names today (UTC): "${one && one.day}"`);
  check(one && two && one.day === two.day && one.randomState === two.randomState,
        `two players' games of the day start from one state: ${one && one.randomState}, ` +
        `${two && two.randomState}`);
  check(one && /^\[VORNA\]\r\n 1 +0 +/.test(one.settings),
        `it plays at level 1 with no start rows: ${JSON.stringify(one && one.settings)}`);
  check((await screen(first.page)) === 'menu', 'then the menu comes as ever');

  // The menu's game after it is an ordinary one.
  await playShortGame(first.page, true);
  const ordinary = header(await lastGame(first.page));
  check(ordinary && ordinary.format === 2 && ordinary.day === '',
        `the menu's game after it names no day: "${ordinary && ordinary.day}"`);

  // The day's replay watched in the page says which day's game it is.
  await Promise.all([first.page.waitForNavigation(),
                     first.page.setInputFiles('#file', {name: 'day.vrp',
                       mimeType: 'application/octet-stream', buffer: Buffer.from(first.replay)})]);
  const watched = await notice(first.page, 60);
  check(watched === `The replay ended: game of ${one && one.day}, score 0 rows 0 level 1.`,
        `the day's replay watched: "${watched}"`);

  // "Share this game" after the day's game: its link carries that replay, and opened it plays it.
  await second.page.click('#share');
  const link = await waitFor(10, () => second.page.evaluate(() =>
    document.getElementById('share-link')?.value));
  let carried = Buffer.alloc(0);
  try {
    carried = inflateRawSync(Buffer.from(String(link).split('#replay=')[1], 'base64url'));
  } catch {
    // no replay in it: checked below
  }
  check(carried.equals(Buffer.from(second.replay)), "the link carries the day's replay");
  const visitor = await opened();
  await visitor.goto('about:blank');
  await visitor.goto(link);
  const shared = await notice(visitor, 60);
  check(shared === `The replay ended: game of ${two && two.day}, score 0 rows 0 level 1.`,
        `the shared link plays the day's game: "${shared}"`);
} finally {
  await stop();
}
console.log(failed() === 0 ? 'every check of the game of the day passed'
                           : `${failed()} checks of the game of the day failed`);
process.exit(failed() === 0 ? 0 : 1);
