// The world table in the page, in the system's Chromium, headless, on a phone by touch and on
// the desktop by the keys: a game played to the high-score table is offered to the world table
// with the name typed at the name entry and what would be sent, and nothing goes until "Send";
// the answer is said in words (kept and its row, already kept, the server's reason for a
// refusal, no table to be reached); the "World table" view lists the entries, names as text
// whatever markup they hold, and every row plays its game in the page; the game stands still
// while the view covers it.
//
//   node tests/web/world_test.mjs PAGE_FOLDER DATA_FOLDER VORNA_RANK [SCREENSHOT_FOLDER]
//
// The page is served by the world table's own server, VORNA_RANK, started here on a port the
// system gives it, with a store in a folder of this run and DATA_FOLDER to check the games
// against; what the page asked of it is seen from the browser's side.
// Prints one line per check; exit status 0 when every check passed.
import {spawn} from 'node:child_process';
import {mkdirSync, mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';

import {check, dataReader, finish, frameOf, openPage, otherVersion, plant, sleep, waitFor, waitForFrame} from
    './page_watch.mjs';

const [pageFolder, dataFolder, rankServer, shots] = process.argv.slice(2);
if (!pageFolder || !dataFolder || !rankServer) {
  console.error('usage: world_test.mjs PAGE_FOLDER DATA_FOLDER VORNA_RANK [SCREENSHOT_FOLDER]');
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
const kept = join(here, '../replays');
const {startPalette, pictureMismatches, wellBlocks, pixelsOf} = dataReader(dataFolder);

// The table's server with a store of its own, its address, and the requests the pages made of
// it ("GET /api/table?period=all"); ended by the pid it was started as.
async function startTable() {
  const store = mkdtempSync(join(tmpdir(), 'vorna-world-'));
  const child = spawn(rankServer, ['--listen', '127.0.0.1:0', '--store', `sqlite:${store}/table.db`,
                                   '--data-dir', dataFolder, '--page-dir', pageFolder],
                      {stdio: ['ignore', 'pipe', 'inherit']});
  const table = {child, store, requests: [], address: ''};
  let said = '';
  table.address = await new Promise((resolve, reject) => {
    child.once('exit', () => reject(new Error('the world table ended before it listened')));
    child.stdout.on('data', (d) => {
      said += String(d);
      const listening = /listening on (http:\/\/\S+)/.exec(said);
      if (listening) {
        resolve(listening[1].replace(/\/?$/, '/'));
      }
    });
  });
  return table;
}
// Every request a page makes of the table's address is noted.
function noteRequests(page) {
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.pathname.startsWith('/api/')) {
      table.requests.push(`${request.method()} ${url.pathname}${url.search}`);
    }
  });
  return page;
}
const stopTable = (table) => new Promise((resolve) => {
  if (table.child.exitCode !== null) {
    resolve();
    return;
  }
  table.child.once('exit', resolve);
  process.kill(table.child.pid, 'SIGTERM');
});

// A send of a replay straight to the server, as any client could: its status and answer.
async function sendDirectly(table, name, bytes) {
  const response = await fetch(new URL('api/games', table.address), {
    method: 'POST', headers: {'Content-Type': 'application/json'},
    body: JSON.stringify({name, replay: Buffer.from(bytes).toString('base64')}),
  });
  return {status: response.status, body: await response.json()};
}

const phone = {viewport: {width: 390, height: 844}, hasTouch: true, isMobile: true,
               deviceScaleFactor: 3};
const levelNine = readFileSync(join(kept, 'level-nine.vrp'));
const longGame = readFileSync(join(kept, 'long-game.vrp'));
const quitEarly = readFileSync(join(kept, 'quit-early.vrp'));
// A name the game's name entry takes whole (its key buffer holds 15 keys typed at once).
const markup = '<b>Hal</b><i>';
const lowTable = (' '.repeat(20) + '\r\n-1 \r\n').repeat(10);  // any score enters it
// The settings: start level 5, no start rows, sound and fades on.
const levelFive = '[VORNA]\r\n' + ' 5 '.padEnd(14) + ' 0 '.padEnd(14) + '-1 '.padEnd(14) + '-1 \r\n';

const offer = (page) => page.evaluate(() => {
  const box = document.getElementById('world-offer');
  if (!box) {
    return null;
  }
  const send = document.getElementById('world-send');
  const field = document.getElementById('world-name');
  return {text: box.textContent, shown: box.innerText, name: field?.value ?? null,
          fieldShown: Boolean(field && field.offsetParent),
          send: send ? {label: send.textContent, disabled: send.disabled,
                        shown: Boolean(send.offsetParent)} : null};
});
const answered = (page, seconds = 30) => waitFor(seconds, async () => {
  const said = await page.evaluate(() => document.getElementById('world-ok') &&
                                         document.getElementById('world-offer-text').textContent);
  return said || null;
});
const viewState = (page) => page.evaluate(() => {
  const view = document.getElementById('world-view');
  const box = (e) => {
    const r = e.getBoundingClientRect();
    return {left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height};
  };
  return {open: view.open, status: document.getElementById('world-status').textContent,
          rows: [...view.querySelectorAll('.world-row')].map((row) => ({
            id: row.dataset.id, name: row.querySelector('.world-name').textContent,
            figures: ['rank', 'score', 'rows', 'level'].map((c) => row.querySelector('.world-' + c).textContent).join(' '),
            box: box(row)})),
          marked: view.querySelectorAll('#world-rows b, #world-rows i').length,
          tabs: [...view.querySelectorAll('[role="tab"]')].map((t) => ({
            label: t.textContent, box: box(t), whole: t.scrollWidth <= t.clientWidth})),
          close: box(document.getElementById('world-close')),
          focused: document.activeElement?.textContent ?? ''};
});
const listed = (page, count) => waitFor(10, async () => {
  const state = await viewState(page);
  return state.rows.length === count ? state : null;
});
const sendsOf = (table) => table.requests.filter((r) => r.startsWith('POST /api/games')).length;
const titleShown = (page) => waitForFrame(page, 20, (f) => pictureMismatches(f, 'Title') === 0);
const highShown = (page) => waitForFrame(page, 10, (f) => pictureMismatches(f, 'High') > 0 &&
                                          pictureMismatches(f, 'High') < 64000 &&
                                          pixelsOf(f, 16, 80, 175, 87, startPalette[1]) > 20);

const browser = await chromium.launch({
  executablePath: process.env.VORNA_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
});
const table = await startTable();
try {
  // ---- A game played on the phone, offered, sent ---------------------------------------------------
  {
    const context = await browser.newContext(phone);
    const page = noteRequests(await openPage(context, table.address));
    await titleShown(page);
    await plant(page, [['/player/vorna.scr', lowTable], ['/player/vorna.ini', levelFive]]);
    await page.reload();
    await titleShown(page);
    await page.tap('#screen');
    await waitForFrame(page, 8, (f) => pictureMismatches(f, 'Menu', {101: [22, 22, 22]}) === 0);
    await page.tap('#m-enter');
    await waitForFrame(page, 8, (f) => wellBlocks(f).length === 4);
    await page.tap('#t-end');
    await waitForFrame(page, 5, (f) => pixelsOf(f, 114, 83, 212, 107, startPalette[16]) > 100);
    await sleep(page, 0.3);
    await page.tap('#screen');
    await waitFor(5, () => page.evaluate(() => document.activeElement?.id === 'name'));
    await page.keyboard.insertText(markup);
    await page.tap('#name-form button');
    const high = await highShown(page);
    const offered = await waitFor(5, () => offer(page));
    const lastGame = await page.evaluate(() => Array.from(FS.readFile('/player/last.vrp')));
    const size = lastGame.length < 1000 ? `${lastGame.length} bytes`
                                        : (lastGame.length / 1000).toFixed(1) + ' kB';
    check(high !== null && offered !== null && offered.name === markup &&
          offered.text.includes(`(${size}; score 0, rows 0, level 5)`) &&
          /whole replay of this game/.test(offered.text),
          `after the high-score table the game is offered with the name typed at the name entry ` +
          `and what is sent: ${JSON.stringify(offered)}`);
    if (shots) {
      mkdirSync(shots, {recursive: true});
      await page.screenshot({path: join(shots, 'phone-world-offer.png')});
    }
    await sleep(page, 1);
    check(sendsOf(table) === 0, 'nothing is sent before the player says so');
    await page.tap('#world-send');
    const said = await answered(page);
    check(said === 'Kept, row 1 of the world table (score 0, rows 0, level 5).',
          `"Send" sends it and says the answer: "${said}"`);
    check(sendsOf(table) === 1, 'one send');

    // Other players' games, sent straight to the table; the view lists them best first.
    const nine = await sendDirectly(table, 'Nine', levelNine);
    const long = await sendDirectly(table, 'Longer game', longGame);
    check(nine.status === 201 && nine.body.score === 110 && long.status === 201 && long.body.rank === 1,
          `the table keeps kept replays with their figures (${JSON.stringify([nine.body, long.body])})`);
    await page.tap('#world-look');
    const view = await listed(page, 3);
    check(view !== null && view.rows.map((r) => r.name).join('|') === `Longer game|Nine|${markup}` &&
          view.rows[0].figures === '1 450 43 5' && view.rows[1].figures === '2 110 11 10' && view.rows[2].figures === '3 0 0 5',
          `"See the world table" shows the all-time table, best first: ${JSON.stringify(view?.rows.map((r) => [r.name, r.figures]))}`);
    check(view !== null && view.rows[2].name === markup && view.marked === 0,
          'a name with markup shows as the text it is, and makes no element');
    // On the phone: nothing wider than the screen, every control a finger can take.
    const fits = view && [...view.rows.map((r) => r.box), ...view.tabs.map((t) => t.box), view.close]
        .every((b) => b.left >= 0 && b.right <= 390 && b.height >= 44) &&
        view.tabs.every((t) => t.whole);
    check(fits, 'at 390 x 844 the rows, the tables and Close fit the width, each 44 px high at ' +
                'least, and each table\'s name fits its button');
    if (shots) {
      await page.screenshot({path: join(shots, 'phone-world-table.png')});
    }
    for (const [tab, period] of [['This week', 'week'], ['This month', 'month'], ["Today's game", 'day']]) {
      const before = table.requests.length;
      await page.tap(`#world-periods button:text("${tab}")`);
      const state = await waitFor(10, async () => {
        const s = await viewState(page);
        return /Asking/.test(s.status) ? null : s;
      });
      const asked = table.requests.slice(before).some((r) => r === `GET /api/table?period=${period}`);
      check(asked && state.rows.length === (period === 'day' ? 0 : 3) &&
            (period !== 'day' || state.status === 'No game of today has been kept yet.'),
            `"${tab}" asks for that table and shows it (${state.rows.length} rows, "${state.status}")`);
      const offered = await page.evaluate(() => {
        const play = document.getElementById('world-play-today');
        return play !== null && play.getBoundingClientRect().height >= 44;
      });
      check(offered === (period === 'day'),
            `the day's table, and only that one, offers to play today's game (${tab}: ${offered})`);
    }
    // A row watched: the page plays that game back and says what it came to.
    await page.tap('#world-periods button:text("All time")');
    await listed(page, 3);
    await page.tap(`.world-row[data-id="${nine.body.id}"]`);
    const ended = await waitFor(60, () => page.evaluate(() => {
      const notice = document.getElementById('notice');
      return !notice.hidden && /^The replay/.test(document.getElementById('message').textContent) &&
             document.getElementById('message').textContent;
    }).catch(() => null));
    check(ended === 'The replay ended: score 110 rows 11 level 10.',
          `a row's game plays in the page: "${ended}"`);
    check(table.requests.includes(`GET /api/games/${nine.body.id}`), 'its replay came from the table');
    await context.close();
  }

  // ---- Refused, already kept, and what a refusal costs -----------------------------------------------
  {
    const context = await browser.newContext({viewport: {width: 800, height: 600}});
    const page = noteRequests(await openPage(context, table.address));
    await titleShown(page);
    const damaged = otherVersion(quitEarly);
    const direct = await sendDirectly(table, 'Someone', damaged);
    const cases = [
      ['a replay of another version', damaged,
       `Refused by the world table: ${direct.body.error.replace(/^refused: /, '')}.`],
      ['a replay cut short', levelNine.subarray(0, 100),
       'Refused by the world table: cut short (100 of its 1831 bytes).'],
      ['a game kept before', levelNine,
       'Already kept, row 2 of the world table: this game was sent before (score 110, rows 11, level 10).'],
    ];
    check(direct.status === 422 && /7\.7\.7/.test(direct.body.error),
          `the table refuses another version's replay: ${JSON.stringify(direct.body)}`);
    for (const [what, bytes, wanted] of cases) {
      await page.evaluate((bytes) => Module.vornaWorldTable.offerToSend(new Uint8Array(bytes), null, 'Hal'),
                          [...bytes]);
      await page.click('#world-send');
      const said = await answered(page);
      check(said === wanted, `${what}: "${said}"`);
      await page.click('#world-ok');
    }
    // The name: empty or blank is asked for, and nothing is sent.
    const before = sendsOf(table);
    await page.evaluate((bytes) => Module.vornaWorldTable.offerToSend(new Uint8Array(bytes), null, '   '),
                        [...quitEarly]);
    await page.click('#world-send');
    const asked = await page.evaluate(() => document.getElementById('world-offer-problem').textContent);
    check(asked === 'Type the name to be shown in the world table (1 to 20 characters).' &&
          sendsOf(table) === before, `a blank name is asked for and nothing sent: "${asked}"`);
    await page.click('#world-later');
    check(await offer(page) === null, '"Not now" takes the offer away');

    // ---- From the keys: the view opened, its tables and rows, closed; the game stands still ----------
    // An offer left standing goes when the next game starts: it was the game before's.
    await page.evaluate((bytes) => Module.vornaWorldTable.offerToSend(new Uint8Array(bytes), null, 'Hal'),
                        [...quitEarly]);
    await page.keyboard.press('Space');
    await waitForFrame(page, 8, (f) => pictureMismatches(f, 'Menu', {101: [22, 22, 22]}) === 0);
    await page.keyboard.press('Enter');
    await waitForFrame(page, 8, (f) => wellBlocks(f).length === 4);
    check(await offer(page) === null, 'a new game takes away the offer of the game before');
    await page.click('#world');
    const open = await listed(page, 3);
    const still = await frameOf(page);
    await page.keyboard.press('ArrowRight');  // to "This month"
    await page.keyboard.press('ArrowLeft');   // back to "All time"
    await listed(page, 3);
    await page.keyboard.press('ArrowDown');   // the first row
    await page.keyboard.press('ArrowDown');   // the second
    await sleep(page, 2.5);
    const after = await frameOf(page);
    const focused = (await viewState(page)).focused;
    check(open !== null && /^2Nine/.test(focused),
          `the keys move along the tables and down the rows (focus on "${focused}")`);
    check(Buffer.compare(still.data, after.data) === 0,
          'while the view is open the game stands still: the picture does not change in 2.5 s');
    await page.keyboard.press('Escape');
    const closed = await viewState(page);
    const moved = await waitForFrame(page, 5, (f) => Buffer.compare(f.data, after.data) !== 0);
    check(!closed.open && moved !== null, 'Esc closes the view and the game goes on');
    await context.close();
  }

  // ---- No table to be reached ---------------------------------------------------------------------
  {
    const context = await browser.newContext(phone);
    const page = await openPage(context, table.address);
    await titleShown(page);
    await stopTable(table);
    await page.tap('#world');
    const view = await waitFor(15, async () => {
      const s = await viewState(page);
      return /cannot be reached/.test(s.status) ? s : null;
    });
    check(view !== null && view.rows.length === 0,
          `with the server stopped, the view says so: "${view?.status}"`);
    await page.tap('#world-close');
    await page.evaluate((bytes) => Module.vornaWorldTable.offerToSend(new Uint8Array(bytes), null, 'Hal'),
                        [...quitEarly]);
    const told = await waitFor(15, async () => {
      const o = await offer(page);
      return o && o.send && o.send.disabled ? o : null;
    });
    check(told !== null && !told.send.shown &&
          /^This game cannot be sent from here: no world table answers/.test(told.shown),
          `the offer says there is no table instead of its button: ${JSON.stringify(told)}`);
    check(told !== null && !told.fieldShown && !/Your name|Sent with the name/.test(told.shown) &&
          /\nOK$/.test(told.shown),
          `with no table the offer asks for no name, describes no send and has OK: ${JSON.stringify(told)}`);
    await context.close();
  }
} finally {
  await browser.close();
  await stopTable(table);
  rmSync(table.store, {recursive: true, force: true});
}
finish();
