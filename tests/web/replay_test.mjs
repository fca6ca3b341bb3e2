// Replays in the page, in the system's Chromium, headless: a kept replay recorded on the desktop
// opened with the file chooser ends there as it did on the desktop; a game played in the page
// is recorded, downloaded as a replay file, and watched again to the same end.
//
//   node tests/web/replay_test.mjs PAGE_FOLDER
//
// Prints one line per check; exit status 0 when every check passed.
import {spawn} from 'node:child_process';
import {readFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';

import {check, failed} from './page_watch.mjs';

const [pageFolder] = process.argv.slice(2);
if (!pageFolder) {
  console.error('usage: replay_test.mjs PAGE_FOLDER');
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
const kept = join(here, '../replays');

// The figures each kept replay ended with on the desktop.
const expected = new Map();
for (const line of readFileSync(join(kept, 'expected.txt'), 'utf8').split('\n')) {
  const match = /^(\S+\.vrp) (score \d+ rows \d+ level \d+) picture/.exec(line);
  if (match) {
    expected.set(match[1], match[2]);
  }
}

// Waits for the page's notice to say something that `test` accepts; returns it, or what it
// said last after `seconds`.
async function waitForNotice(page, seconds, test) {
  const end = Date.now() + seconds * 1000;
  let text = '';
  while (Date.now() < end) {
    // The page reloads itself to watch a replay: a look during the reload sees nothing.
    text = await page.evaluate(() => (document.getElementById('notice').hidden ? ''
                                      : document.getElementById('message').textContent))
        .catch(() => '');
    if (test(text)) {
      return text;
    }
    await page.waitForTimeout(200);
  }
  return text;
}

const server = spawn(process.execPath, [join(here, '../../web/serve.mjs'), pageFolder],
                     {stdio: ['ignore', 'pipe', 'inherit']});
const address = await new Promise((resolve) => server.stdout.once('data', (d) => resolve(String(d).trim())));
const browser = await chromium.launch({
  executablePath: process.env.VORNA_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
});
try {
  // Each part in a browser context of its own (its own storage, its own tabs), all side by side:
  // two of them wait out whole replays at the speed they were played. What each part found is
  // printed part by part once all have ended.
  const opened = async () => {
    const context = await browser.newContext({viewport: {width: 1024, height: 768},
                                              acceptDownloads: true});
    const page = await context.newPage();
    page.on('pageerror', (error) => check(false, `no error in the page: ${error}`));
    await page.goto(address);
    return page;
  };
  const parts = [];
  const part = (run) => {
    const found = [];
    parts.push(found);
    return run((ok, text) => found.push([ok, text]));
  };

  // Kept replays, opened with the file chooser, each played at its own speed: the figures of
  // the desktop, and no remark (a replay that parts from its recording, or ends on another
  // picture, says so).
  const keptReplays = [['quit-early.vrp', 18.5], ['level-nine.vrp', 50.8]].map(
    ([name, seconds]) => part(async (found) => {
      const page = await opened();
      const started = Date.now();
      await Promise.all([page.waitForNavigation(), page.setInputFiles('#file', join(kept, name))]);
      const said = await waitForNotice(page, 120, (t) => t.startsWith('The replay'));
      found(said === `The replay ended: ${expected.get(name)}.`,
            `${name} opened in the page ends as on the desktop: "${said}"`);
      found(Date.now() - started >= seconds * 1000, `it took the ${seconds} s the game took`);
    }));

  // A game of the page: started from the menu, ended at once with Q, its table passed.
  const ownGame = part(async (found) => {
    const page = await opened();
    await page.waitForTimeout(6500);
    await page.keyboard.press('x');
    await page.waitForTimeout(1500);
    await page.keyboard.press('Enter');
    await page.waitForTimeout(4000);
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowDown');
    await page.waitForTimeout(1000);
    await page.keyboard.press('q');
    await page.waitForTimeout(7000);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
    const bytes = readFileSync(await download.path());
    found(bytes.length > 100 && bytes.subarray(0, 4).toString('latin1') === 'VRP\x1a',
          `the game played in the page downloads as a replay (${bytes.length} bytes)`);
    await Promise.all([page.waitForNavigation(), page.click('#watch')]);
    const again = await waitForNotice(page, 60, (t) => t.startsWith('The replay'));
    found(/^The replay ended: score 0 rows 0 level 1\.$/.test(again),
          `the last game watched again ends as it was played: "${again}"`);
  });

  // A file that is no replay is refused, and says why.
  const strayFile = part(async (found) => {
    const page = await opened();
    await Promise.all([page.waitForNavigation(),
                       page.setInputFiles('#file', {name: 'x.vrp', mimeType: 'application/octet-stream',
                                                    buffer: Buffer.from('not a replay')})]);
    const refused = await waitForNotice(page, 30, (t) => t.startsWith('The replay'));
    found(refused === 'The replay was refused: not a Vorna replay.', `a stray file: "${refused}"`);
  });

  const ended = await Promise.allSettled([...keptReplays, ownGame, strayFile]);
  for (const found of parts) {
    for (const [ok, text] of found) {
      check(ok, text);
    }
  }
  for (const {status, reason} of ended) {
    if (status === 'rejected') {
      check(false, `a part of the run ended early: ${reason}`);
    }
  }
} finally {
  await browser.close();
  server.kill();
}
console.log(failed() === 0 ? 'every replay check passed' : `${failed()} replay checks failed`);
process.exit(failed() === 0 ? 0 : 1);
