// A game shared by a link, in the system's Chromium, headless: "Share this game" gives a link to
// the page's own address whose fragment carries the replay (packed with deflate, in base64url);
// the link opened plays that game back, offline too after one visit, then offers a game of
// one's own; a damaged, foreign, over-long or bomb link is refused as the file chooser refuses
// a file, and the visitor's own files stay as they were. The page's server logs every request:
// no fragment reaches it.
//
//   node tests/web/share_test.mjs PAGE_FOLDER
//
// Prints one line per check (and the link of each kept replay, with its length); exit status 0
// when every check passed.
import {spawn} from 'node:child_process';
import {readdirSync, readFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {deflateRawSync, inflateRawSync} from 'node:zlib';
import {chromium} from 'playwright-core';

import {check, failed, firstPicture, otherVersion, plant, resealed,
        waitForPage as waitFor} from './page_watch.mjs';

const [pageFolder] = process.argv.slice(2);
if (!pageFolder) {
  console.error('usage: share_test.mjs PAGE_FOLDER');
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
const kept = join(here, '../replays');

const base64url = (bytes) => Buffer.from(bytes).toString('base64url');
const linkFragment = (bytes) => base64url(deflateRawSync(bytes));

// A kept replay whose first data file's digest is changed, its check sum made right again.
function otherData(bytes) {
  const out = Buffer.from(bytes);
  let at = 10 + out[9] + 8;
  at += 2 + out.readUInt16LE(at);  // the settings
  const firstName = out[at + 1];
  out[at + 2 + firstName + 4] ^= 0x55;  // the first data file's digest
  return resealed(out);
}

const quitEarly = readFileSync(join(kept, 'quit-early.vrp'));  // plays for 18.5 s
const levelNine = readFileSync(join(kept, 'level-nine.vrp'));

// The page's own server, with its request log.
const server = spawn(process.execPath, [join(here, '../../web/serve.mjs'), pageFolder, '--log'],
                     {stdio: ['ignore', 'pipe', 'inherit']});
let log = '';
const address = await new Promise((resolve) => server.stdout.once('data', (d) => {
  const lines = String(d).split('\n');
  log += lines.slice(1).join('\n');
  resolve(lines[0].trim());
}));
server.stdout.on('data', (d) => {
  log += String(d);
});
const browser = await chromium.launch({
  executablePath: process.env.VORNA_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
});

// What the picture's notice says once it shows (the end of a replay, a refusal), and its button.
const pictureNotice = (page) => page.evaluate(() => {
  const notice = document.getElementById('notice');
  const again = document.getElementById('again');
  return notice.hidden ? null : {text: document.getElementById('message').textContent,
                                 button: again.hidden ? '' : again.textContent};
});
const ended = (page, seconds) => waitFor(seconds, async () => {
  const said = await pictureNotice(page);
  return said && said.text.startsWith('The replay') ? said : null;
});
const noteText = (page) => page.evaluate(() =>
  [...document.querySelectorAll('#notes > div')].map((n) => n.textContent).join(' | '));
// Everything the page keeps for its visitor: the stored files, byte for byte, and the
// browser's other storage of the page.
const keptByVisitor = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const open = indexedDB.open('/player', 21);
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const db = open.result;
    const store = db.transaction(['FILE_DATA']).objectStore('FILE_DATA');
    const keys = store.getAllKeys();
    const values = store.getAll();
    store.transaction.oncomplete = () => {
      db.close();
      const files = keys.result.map((key, i) => {
        const v = values.result[i];
        return [key, v.timestamp.getTime(), Array.from(v.contents || []).join(',')];
      });
      resolve(JSON.stringify({files, local: {...localStorage}, session: {...sessionStorage}}));
    };
  };
}));

// The replay a link carries, as any inflater unpacks it.
function carriedBy(link) {
  try {
    return inflateRawSync(Buffer.from(String(link).split('#replay=')[1], 'base64url'));
  } catch {
    return Buffer.alloc(0);
  }
}

const fragments = [];
try {
  const context = await browser.newContext({viewport: {width: 1024, height: 768}});
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], {origin: address});
  const page = await context.newPage();
  page.on('pageerror', (error) => check(false, `no error in the page: ${error}`));
  await page.goto(address);
  await firstPicture(page);

  // ---- The link of each kept replay, packed as this browser packs it ----------------------------
  for (const name of readdirSync(kept).filter((n) => n.endsWith('.vrp')).sort()) {
    const bytes = readFileSync(join(kept, name));
    const packed = await page.evaluate(async (bytes) => {
      const stream = new Blob([new Uint8Array(bytes)]).stream()
          .pipeThrough(new CompressionStream('deflate-raw'));
      return new Uint8Array(await new Response(stream).arrayBuffer()).length;
    }, [...bytes]);
    console.log(`figure: ${name}: ${bytes.length} bytes of replay, ${packed} packed, a link of ` +
                `${address.length + 8 + Math.ceil(packed * 4 / 3)} characters`);
  }

  // The visitor's own files: scores, settings and a last game, as earlier visits left them.
  const table = 'Keeper'.padEnd(20) + '\r\n 500 \r\n' +
                (' '.repeat(20) + '\r\n-1 \r\n').repeat(9);
  await plant(page, [['/player/vorna.scr', table], ['/player/last.vrp', [...levelNine]]], 1e12);
  await page.reload();
  await firstPicture(page);
  const own = await keptByVisitor(page);
  check(own.includes('/player/vorna.scr') && own.includes('/player/last.vrp'),
        'the visitor has scores and a last game of their own');

  // ---- "Share this game" after a game: the last game's link, copied and shown ------------------
  await page.click('#share');
  const shown = await waitFor(10, () => page.evaluate(() => {
    const field = document.getElementById('share-link');
    return field && field.value;
  }));
  const copied = await page.evaluate(() => navigator.clipboard.readText()).catch(() => '');
  const said = await noteText(page);
  const fragment = shown ? shown.slice(shown.indexOf('#') + 1) : '';
  check(shown && shown.startsWith(address + '#replay=') && /^replay=[A-Za-z0-9_-]+$/.test(fragment) &&
        carriedBy(shown).equals(levelNine),
        `"Share this game" gives a link to the page's own address carrying the last game ` +
        `(${shown ? shown.length : 0} characters for its ${levelNine.length} bytes)`);
  check(copied === shown && said.startsWith('The link to this game is copied:'),
        `without a share sheet the link is copied and shown in a note: "${said}"`);
  check(shown && shown.length < address.length + 8 + Math.ceil(levelNine.length * 4 / 3),
        'the link is packed: shorter than the replay in plain base64');

  // Where the browser has a share sheet, the link goes to it, and no note is needed.
  await page.evaluate(() => {
    window.__shared = [];
    Object.defineProperty(navigator, 'share', {configurable: true,
      value: async (data) => { window.__shared.push(data); }});
    document.getElementById('notes').replaceChildren();
  });
  await page.click('#share');
  const sheet = await waitFor(10, () => page.evaluate(() => window.__shared[0] || null));
  check(sheet && sheet.url === shown && (await noteText(page)) === '',
        `with a share sheet the link goes to it (${sheet ? sheet.url.length : 0} characters)`);

  // ---- Links that carry no replay of this game -------------------------------------------------
  // Each as the chooser refuses the same bytes, when there are bytes to choose.
  const chooserSays = async (bytes) => {
    await page.goto(address);
    await firstPicture(page);
    await Promise.all([page.waitForNavigation(),
                       page.setInputFiles('#file', {name: 'x.vrp', mimeType: 'application/octet-stream',
                                                    buffer: bytes})]);
    return (await ended(page, 30))?.text;
  };
  const bomb = deflateRawSync(Buffer.alloc(6 << 20));
  const cut = linkFragment(quitEarly);
  const cases = [
    ['a huge fragment', 'A'.repeat(300000), 'The replay was refused: too long for a replay.'],
    ['a fragment that is no base64', 'not*base64!~%20', 'The replay was refused: the link is damaged.'],
    [`a deflate bomb (${bomb.length} bytes unpacking to 6 MB)`, base64url(bomb),
     'The replay was refused: too long for a replay.'],
    ['a link cut short', cut.slice(0, cut.length >> 1), 'The replay was refused: the link is damaged.'],
    ['a link of other bytes', linkFragment(Buffer.from('not a replay')),
     await chooserSays(Buffer.from('not a replay'))],
    ['a replay of another version', linkFragment(otherVersion(quitEarly)),
     await chooserSays(otherVersion(quitEarly))],
    ['a replay of other data', linkFragment(otherData(quitEarly)),
     await chooserSays(otherData(quitEarly))],
  ];
  check(/^The replay was refused: \S/.test(cases[4][2]) && /^The replay was refused: \S/.test(cases[5][2]) &&
        /^The replay was refused: \S/.test(cases[6][2]) && cases[5][2] !== cases[6][2],
        `the chooser refuses the foreign files: "${cases[5][2]}", "${cases[6][2]}"`);
  for (const [what, text, expected] of cases) {
    fragments.push(text);
    await page.goto('about:blank');
    await page.goto(address + '#replay=' + text);
    const refused = await ended(page, 10);
    const address1 = await page.evaluate(() => location.href);
    const unchanged = (await keptByVisitor(page)) === own;
    check(refused && refused.text === expected && refused.button === 'Play a game of your own' &&
          address1 === address && unchanged,
          `${what}: "${refused?.text}" offering "${refused?.button}", the fragment gone from the ` +
          `address (${address1 === address}), the visitor's files and storage as they were ` +
          `(${unchanged})`);
  }

  // ---- The link opened: the game plays back, then a game of one's own --------------------------
  // Opened in the tab of the page itself, where only the fragment changes, in a game: the page
  // asks first, as for any replay.
  const link = address + '#replay=' + linkFragment(quitEarly);
  fragments.push(linkFragment(quitEarly));
  await page.goto(address);
  await firstPicture(page);
  await page.waitForTimeout(4000);
  await page.keyboard.press('x');
  await page.waitForTimeout(1500);
  await page.keyboard.press('Enter');
  const inGame = await waitFor(10, () => page.evaluate(() =>
    document.documentElement.dataset.screen === 'game'));
  await page.goto(link);
  const asked = await waitFor(5, () => noteText(page));
  const stayed = await page.evaluate(() => document.documentElement.dataset.screen);
  check(inGame && /ends the game under way/.test(asked) && stayed === 'game',
        `the link opened in the tab of a game asks first: "${asked}", the game goes on (${stayed})`);
  const started = Date.now();
  await Promise.all([page.waitForNavigation(),
                     page.click('#page-note button:text("End it and watch")')]);
  const watched = await ended(page, 90);
  check(watched && watched.text === 'The replay ended: score 0 rows 0 level 1.' &&
        watched.button === 'Play a game of your own' && Date.now() - started >= 18000,
        `the link plays the game back at its own pace: "${watched?.text}", then offers ` +
        `"${watched?.button}"`);
  // The replay watched shares as the same game.
  await page.evaluate(() => document.getElementById('notes').replaceChildren());
  await page.click('#share');
  const again = await waitFor(10, () => page.evaluate(() => window.__shared?.[0]?.url ||
    document.getElementById('share-link')?.value));
  check(again && again.startsWith(address + '#replay=') && carriedBy(again).equals(quitEarly),
        'the replay watched shares as the game it is');
  check((await keptByVisitor(page)) === own, "watching it, the visitor's files stay as they were");
  await Promise.all([page.waitForNavigation(), page.click('#again')]);
  await firstPicture(page);
  await page.waitForTimeout(1500);
  const after = await page.evaluate(() => ({href: location.href,
                                            notice: document.getElementById('notice').hidden,
                                            watching: Module.vornaReplayFile || ''}));
  check(after.href === address && after.notice && after.watching === '',
        `"Play a game of your own" starts the game at the page's own address (${JSON.stringify(after)})`);
  await context.close();

  // ---- Offline, in a fresh browser after one visit ---------------------------------------------
  // The first visit stays open with its own game: the link in a second tab is watched there
  // and leaves the first tab its game and its files.
  {
    const fresh = await browser.newContext({viewport: {width: 390, height: 844}, hasTouch: true,
                                            isMobile: true});
    const first = await fresh.newPage();
    first.on('pageerror', (error) => check(false, `no error in the page: ${error}`));
    await first.goto(address);
    await firstPicture(first);
    await first.evaluate(() => navigator.serviceWorker.ready);
    await waitFor(15, () => first.evaluate(async () => (await caches.keys()).length === 1));
    await fresh.setOffline(true);
    const offline = await fresh.newPage();
    offline.on('pageerror', (error) => check(false, `no error in the page: ${error}`));
    await offline.goto(link);
    const back = await ended(offline, 90);
    check(back && back.text === 'The replay ended: score 0 rows 0 level 1.',
          `offline, the link opened in a new tab plays back: "${back?.text}"`);
    const notices = await Promise.all([first, offline].map((p) => p.evaluate(() => {
      const box = document.getElementById('storage-notice');
      return box && box.style.display !== 'none' ? box.textContent : '';
    })));
    check(notices[0] === '' && notices[1] === '',
          `and the tab with the game keeps it: nothing asks for a take-over (${JSON.stringify(notices)})`);
    await fresh.close();
  }

  // ---- The server never saw a fragment --------------------------------------------------------
  const requests = log.split('\n').filter((l) => l.trim());
  const leaked = requests.filter((l) => l.includes('#') || l.includes('replay=') ||
                                        fragments.some((f) => f.length > 8 && l.includes(f.slice(0, 12))));
  check(requests.length > 10 && leaked.length === 0,
        `the server's ${requests.length} requests carry no fragment (${leaked.slice(0, 2).join('; ')})`);
} catch (error) {
  check(false, `the run went through: ${error.stack || error}`);
} finally {
  await browser.close();
  server.kill();
}
console.log(failed() === 0 ? 'every share check passed' : `${failed()} share checks failed`);
process.exit(failed() === 0 ? 0 : 1);
