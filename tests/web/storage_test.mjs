// The page's files and the player's files in the system's Chromium, headless: compressed
// answers and the page's weight, the installable manifest, play without the network after one
// visit, saves that outlive the tab, two tabs, no IndexedDB, and storage faults injected into
// IndexedDB, each of which must end in an error report or a notice within seconds.
//
//   node tests/web/storage_test.mjs PAGE_FOLDER DATA_FOLDER
//
// Prints one line per check and the figures; exit status 0 when every check passed.
import {spawn, spawnSync} from 'node:child_process';
import {cpSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync,
  writeFileSync} from 'node:fs';
import {request as httpRequest, createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';

import {check, finish, waitFor} from './page_watch.mjs';

const [pageFolder, dataFolder] = process.argv.slice(2);
if (!pageFolder || !dataFolder) {
  console.error('usage: storage_test.mjs PAGE_FOLDER DATA_FOLDER');
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '../..');

// ---- What the screen shows, from the game's data files ------------------------------------------
const level = (c) => Math.floor(((c & 63) * 255 + 31) / 63);
function readPalette(name) {
  const bytes = readFileSync(join(dataFolder, name + '.pal'));
  const colours = [];
  for (let i = 0; i < 256; i++) {
    colours.push([level(bytes[3 * i]), level(bytes[3 * i + 1]), level(bytes[3 * i + 2])]);
  }
  return colours;
}
const startPalette = readPalette('vorna');
const hex = (rgb) => '#' + rgb.map((c) => c.toString(16).padStart(2, '0')).join('');

// Whether the frame shows the title picture exactly (entries 0..39 from the start palette).
function showsTitle(frame) {
  const palette = readPalette('Title');
  for (let i = 0; i < 40; i++) {
    palette[i] = startPalette[i];
  }
  for (const half of [1, 2]) {
    const bytes = readFileSync(join(dataFolder, `Title_${half}.vrn`));
    const width = (bytes[7] | (bytes[8] << 8)) / 8;
    const height = bytes[9] | (bytes[10] << 8);
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        const c = palette[bytes[11 + y * width + x]];
        const p = 4 * (((half - 1) * 100 + y) * 320 + x);
        if (frame.data[p] !== c[0] || frame.data[p + 1] !== c[1] || frame.data[p + 2] !== c[2]) {
          return false;
        }
      }
    }
  }
  return true;
}

// Cells of the well in a piece's colours (the outer rim of a cell in its lit shade, c + 1).
function wellCells(frame) {
  let cells = 0;
  for (let row = 1; row <= 20; row++) {
    for (let col = 1; col <= 11; col++) {
      const p = 4 * ((9 * row - 4) * 320 + 92 + 11 * col + 5);
      for (let kind = 1; kind <= 7; kind++) {
        const c = startPalette[3 * kind - 1];
        if (frame.data[p] === c[0] && frame.data[p + 1] === c[1] && frame.data[p + 2] === c[2]) {
          cells++;
          break;
        }
      }
    }
  }
  return cells;
}

// The lit pixels of a row of the score table's name column.
function tableRow(frame, entry) {
  const c = startPalette[1];
  let count = 0;
  for (let y = 72 + 8 * entry; y <= 79 + 8 * entry; y++) {
    for (let x = 16; x <= 175; x++) {
      const p = 4 * (y * 320 + x);
      count += frame.data[p] === c[0] && frame.data[p + 1] === c[1] && frame.data[p + 2] === c[2];
    }
  }
  return count;
}

async function frameOf(page) {
  const shot = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    }
    return {width: canvas.width, height: canvas.height, data: btoa(text)};
  });
  return {width: shot.width, height: shot.height, data: Buffer.from(shot.data, 'base64')};
}

const waitForFrame = (page, seconds, test) => waitFor(seconds, async () => {
  const frame = await frameOf(page).catch(() => null);
  return frame && frame.width === 320 && test(frame) ? frame : null;
});

const titleShown = (page, seconds = 20) => waitForFrame(page, seconds, showsTitle);

// From the title into a game: a piece in the well.
async function startGame(page) {
  await page.keyboard.press('Space');
  await page.waitForTimeout(1500);
  await page.keyboard.press('Enter');
  return waitForFrame(page, 8, (f) => wellCells(f) === 4);
}

// From the title through a game that ends at once to the name entry, a name, and the table.
async function enterScore(page, name, {closeAfterMs, beforeEnter, beforeGame} = {}) {
  await page.evaluate(() => {
    let table = '';
    for (let i = 0; i < 10; i++) {
      table += ' '.repeat(20) + '\r\n-1 \r\n';
    }
    FS.writeFile('/player/vorna.scr', table);
    return Module.vornaSaved();
  });
  if (beforeGame) {
    await page.evaluate(beforeGame);
  }
  if (!(await startGame(page))) {
    return false;
  }
  await page.keyboard.press('q');
  await page.waitForTimeout(1500);
  await page.keyboard.press('Space');
  const naming = await waitForFrame(page, 5, (f) => {
    let ink = 0;
    for (let p = 0; p < 320 * 24; p++) {
      const c = startPalette[16];
      ink += f.data[4 * p] === c[0] && f.data[4 * p + 1] === c[1] && f.data[4 * p + 2] === c[2];
    }
    return ink > 200;
  });
  if (!naming) {
    return false;
  }
  await page.keyboard.type(name);
  if (beforeEnter) {
    await beforeEnter();
  }
  await page.keyboard.press('Enter');
  if (closeAfterMs === 'table') {
    // Closed the moment the table shows the new name.
    await waitForFrame(page, 10, (f) => tableRow(f, 1) > 20);
    await page.close();
  } else if (closeAfterMs !== undefined) {
    await page.waitForTimeout(closeAfterMs);
    await page.close();
  }
  return true;
}

const scoreFile = (page) => page.evaluate(
    () => new TextDecoder().decode(FS.readFile('/player/vorna.scr')));
const noticeText = (page) => page.evaluate(
    () => document.getElementById('storage-notice')?.style.display !== 'none' &&
          document.getElementById('storage-message')?.textContent || '');
const waitForNotice = (page, pattern, seconds = 10) =>
  waitFor(seconds, async () => pattern.test(await noticeText(page).catch(() => '')));
// The page's own report that the game ended (status and text).
const endReport = (page, seconds) => waitFor(seconds, () => page.evaluate(() => {
  const again = document.getElementById('again');
  return again && !again.hidden ? document.getElementById('message').textContent : '';
}).catch(() => ''));

// The stored records, as the page keeps them.
function storedRecords() {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open('/player', 21);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const store = db.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA');
      const keys = store.getAllKeys();
      const values = store.getAll();
      values.onsuccess = () => {
        const out = {};
        keys.result.forEach((key, i) => {
          const v = values.result[i];
          out[key] = v && v.contents ? new TextDecoder().decode(v.contents) : null;
        });
        db.close();
        resolve(out);
      };
    };
  });
}

// Puts records into the page's store as they are given: [key, record] pairs whose `contents`
// is text (made bytes) unless it is absent.
function plantRecords(records) {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open('/player', 21);
    open.onupgradeneeded = () => open.result.createObjectStore('FILE_DATA');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const transaction = db.transaction(['FILE_DATA'], 'readwrite');
      const store = transaction.objectStore('FILE_DATA');
      for (const [key, record] of records) {
        const value = Object.assign({}, record);
        if (typeof value.contents === 'string') {
          value.contents = new TextEncoder().encode(value.contents);
        }
        if (value.timestamp === 'now') {
          value.timestamp = new Date();
        }
        store.put(value, key);
      }
      transaction.oncomplete = () => {
        db.close();
        resolve();
      };
      transaction.onabort = () => reject(transaction.error);
    };
  });
}

const iniText = (level, lines, sound, fades) => {
  const zone = (n) => {
    const text = (n < 0 ? '-' : ' ') + Math.abs(n) + ' ';
    return text + ' '.repeat(14 - (text.length % 14 || 14));
  };
  return '[VORNA]\r\n' + zone(level) + zone(lines) + zone(sound) + ((fades < 0 ? '-' : ' ') +
         Math.abs(fades) + ' ') + '\r\n';
};

// ---- A server that counts what it sends ---------------------------------------------------------
// In front of the page's server: the bytes of every answer's body, by path.
function countingProxy(target) {
  const sent = [];
  const state = {target};
  const proxy = createServer((request, response) => {
    const forward = httpRequest(new URL(request.url, state.target), {method: request.method,
      headers: request.headers}, (answer) => {
      if (state.encodeArchive && request.url.endsWith('vorna-data.tar.gz')) {
        answer.headers['content-encoding'] = 'gzip';
      }
      response.writeHead(answer.statusCode, answer.headers);
      let bytes = 0;
      answer.on('data', (chunk) => {
        bytes += chunk.length;
        response.write(chunk);
      });
      answer.on('end', () => {
        sent.push({path: request.url, status: answer.statusCode,
                   bytes, encoding: answer.headers['content-encoding'] || ''});
        response.end();
      });
    });
    forward.on('error', () => response.writeHead(502).end());
    request.pipe(forward);
  });
  return new Promise((resolve) => proxy.listen(0, '127.0.0.1', () => {
    state.address = `http://127.0.0.1:${proxy.address().port}/`;
    state.sent = sent;
    state.close = () => proxy.close();
    resolve(state);
  }));
}

async function startServer(command, args, cwd) {
  const child = spawn(command, args, {cwd, stdio: ['ignore', 'pipe', 'pipe']});
  const address = await new Promise((resolve) => {
    const seen = (data) => {
      const match = String(data).match(/http:\/\/127\.0\.0\.1:[0-9]+\//) ||
                    String(data).match(/port ([0-9]+)/);
      if (match) {
        resolve(match[0].startsWith('http') ? match[0] : `http://127.0.0.1:${match[1]}/`);
      }
    };
    child.stdout.on('data', seen);
    child.stderr.on('data', seen);
  });
  return {child, address};
}

function get(url, headers) {
  return new Promise((resolve, reject) => {
    httpRequest(url, {headers}, (response) => {
      const chunks = [];
      response.on('data', (c) => chunks.push(c));
      response.on('end', () => resolve({status: response.statusCode, headers: response.headers,
                                        body: Buffer.concat(chunks)}));
    }).on('error', reject).end();
  });
}

// ---- The run --------------------------------------------------------------------------------------
const server = await startServer(process.execPath, [join(root, 'web/serve.mjs'), pageFolder]);
const address = server.address;
const browser = await chromium.launch({
  executablePath: process.env.VORNA_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
});
const errorsIn = (page) => {
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  return errors;
};
const newPage = async (init) => {
  const context = await browser.newContext({viewport: {width: 800, height: 600}});
  if (init) {
    await context.addInitScript(init);
  }
  const page = await context.newPage();
  return {context, page, errors: errorsIn(page)};
};
const extraServers = [];

try {
  // ---- Served compressed, and the page's weight ------------------------------------------------
  const pageFiles = ['index.html', 'vorna.js', 'vorna.wasm', 'vorna.webmanifest',
    'service_worker.js'];
  for (const [encoding, suffix] of [['gzip', '.gz'], ['br', '.br']]) {
    if (!existsSync(join(pageFolder, 'vorna.js' + suffix))) {
      check(encoding !== 'gzip', `the build writes ${suffix} copies`);
      continue;
    }
    let right = 0;
    for (const name of pageFiles) {
      const answer = await get(address + name, {'Accept-Encoding': encoding});
      right += answer.status === 200 && answer.headers['content-encoding'] === encoding &&
               answer.body.equals(readFileSync(join(pageFolder, name + suffix))) &&
               /Accept-Encoding/i.test(answer.headers.vary || '');
    }
    check(right === pageFiles.length,
          `Accept-Encoding: ${encoding} gets the ${suffix} copy with Content-Encoding ` +
          `(${right} of ${pageFiles.length})`);
  }
  const plain = await get(address + 'vorna.wasm', {'Accept-Encoding': 'identity'});
  check(plain.headers['content-encoding'] === undefined &&
        plain.body.equals(readFileSync(join(pageFolder, 'vorna.wasm'))),
        'without Accept-Encoding the file itself');
  const refused = await get(address + 'vorna.js', {'Accept-Encoding': 'gzip;q=0, br;q=0'});
  check(refused.headers['content-encoding'] === undefined, 'an encoding with q=0 is not sent');
  const again = await get(address + 'vorna.js', {'Accept-Encoding': 'gzip',
    'If-None-Match': (await get(address + 'vorna.js', {'Accept-Encoding': 'gzip'})).headers.etag});
  check(again.status === 304 && again.body.length === 0, 'a request with the ETag gets 304');

  // What the files weigh: as they are, and gzip'd (the packed data and the pictures as they are).
  const loaded = [...pageFiles, 'vorna-data.tar.gz', 'icon-192.png', 'icon-512.png',
    'icon-maskable-512.png', 'icon-touch-180.png'];
  const rawSize = (name) => statSync(join(pageFolder, name)).size;
  const gzipSize = (name) => existsSync(join(pageFolder, name + '.gz')) ?
      statSync(join(pageFolder, name + '.gz')).size : rawSize(name);
  const rawTotal = loaded.reduce((sum, name) => sum + rawSize(name), 0);
  const gzipTotal = loaded.reduce((sum, name) => sum + gzipSize(name), 0);
  console.log('figure: ' + loaded.map((n) => `${n} ${rawSize(n)} (gzip ${gzipSize(n)})`).join(', '));

  // The first visit through web.sh --serve: everything the browser and the worker fetched.
  {
    const proxy = await countingProxy(address);
    extraServers.push(proxy);
    const {context, page} = await newPage();
    await page.goto(proxy.address);
    await titleShown(page);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await waitFor(15, () => page.evaluate(async () => (await caches.keys()).length > 0));
    await page.waitForTimeout(1000);
    const total = proxy.sent.reduce((sum, s) => sum + s.bytes, 0);
    check(total <= gzipTotal * 1.05,
          `the first visit through serve.mjs, worker included, moves ${total} bytes: within 5 % ` +
          `of the gzip sizes (${gzipTotal})`);
    console.log(`figure: first visit through serve.mjs ${total} bytes in ${proxy.sent.length} ` +
                `answers (${proxy.sent.filter((s) => s.status === 304).length} of them 304)`);
    await context.close();
  }
  // The same through a server that compresses nothing.
  {
    const python = await startServer('python3', ['-u', '-m', 'http.server', '0', '--bind',
      '127.0.0.1'], pageFolder);
    extraServers.push({close: () => python.child.kill()});
    const proxy = await countingProxy(python.address);
    extraServers.push(proxy);
    const {context, page} = await newPage();
    await page.goto(proxy.address);
    const shown = await titleShown(page);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await waitFor(15, () => page.evaluate(async () => (await caches.keys()).length > 0));
    await page.waitForTimeout(1000);
    const total = proxy.sent.reduce((sum, s) => sum + s.bytes, 0);
    // The page's budget on a host that compresses nothing: 1 MB, the game with its replays.
    check(shown && total < 1000000,
          `through python3 -m http.server the page, worker included, moves ${total} bytes, ` +
          `under 1 MB (the files: ${rawTotal})`);
    console.log(`figure: first visit through python3 -m http.server ${total} bytes`);
    await context.close();
  }

  // A host that sends the packed data with Content-Encoding: gzip (as some do for .gz): the
  // browser unpacks it on the way, and the page takes it as it comes.
  {
    const proxy = await countingProxy(address);
    proxy.encodeArchive = true;
    extraServers.push(proxy);
    const {context, page} = await newPage();
    await page.goto(proxy.address);
    const shown = await titleShown(page);
    const encoded = proxy.sent.find((s) => s.path.endsWith('vorna-data.tar.gz'));
    check(shown !== null && encoded && encoded.encoding === 'gzip',
          'the data archive sent with Content-Encoding: gzip: the title all the same ' +
          `(${shown !== null}, ${JSON.stringify(encoded)})`);
    await page.evaluate(() => navigator.serviceWorker.ready);
    check(await waitFor(15, () => page.evaluate(async () => (await caches.keys()).length === 1)),
          'and the worker keeps it');
    await context.close();
  }

  // ---- Installable, by Chromium's own checks (which a private context always fails) ----------
  {
    const profile = mkdtempSync(join(tmpdir(), 'vorna-profile-'));
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: process.env.VORNA_CHROMIUM || '/usr/bin/chromium',
      headless: true,
      args: ['--no-sandbox'],
    });
    try {
      const page = context.pages()[0] || await context.newPage();
      await page.goto(address);
      await titleShown(page);
      await page.evaluate(() => navigator.serviceWorker.ready);
      const cdp = await context.newCDPSession(page);
      const manifest = await cdp.send('Page.getAppManifest');
      const parsed = JSON.parse(manifest.data || '{}');
      const installability = await cdp.send('Page.getInstallabilityErrors');
      check(installability.installabilityErrors.length === 0,
            'Chromium finds the page installable: ' +
            JSON.stringify(installability.installabilityErrors));
      const iconSize = (name) => {
        const png = readFileSync(join(pageFolder, name));
        return `${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`;
      };
      const icons = parsed.icons || [];
      check(parsed.name === 'Vorna' && parsed.short_name === 'Vorna' &&
            ['fullscreen', 'standalone'].includes(parsed.display) && parsed.orientation === 'any' &&
            icons.map((i) => `${i.sizes} ${iconSize(i.src)}`).join(', ') ===
            '192x192 192x192, 512x512 512x512, 512x512 512x512',
            `the manifest: ${parsed.name}, ${parsed.display}, ${parsed.orientation}, icons ` +
            icons.map((i) => i.sizes).join(' '));
      check(parsed.theme_color === hex(startPalette[25]) &&
            parsed.background_color === hex(startPalette[0]),
            `its colours are the wall's (entry 25, ${parsed.theme_color}) and the well's ` +
            `(entry 0, ${parsed.background_color})`);
    } finally {
      await context.close();
      rmSync(profile, {recursive: true, force: true});
    }
  }

  // ---- Offline after one visit ------------------------------------------------
  {
    const {context, page, errors} = await newPage(() => {
      window.__firstPicture = null;
      const put = CanvasRenderingContext2D.prototype.putImageData;
      CanvasRenderingContext2D.prototype.putImageData = function (...args) {
        if (window.__firstPicture === null) {
          window.__firstPicture = performance.now();
        }
        return put.apply(this, args);
      };
    });
    await page.goto(address);
    check(await titleShown(page) !== null, 'the first visit shows the title');
    await page.evaluate(() => navigator.serviceWorker.ready);
    const cached = await waitFor(15, () => page.evaluate(async () => {
      const names = await caches.keys();
      if (names.length !== 1) {
        return null;
      }
      const keys = await (await caches.open(names[0])).keys();
      return {name: names[0], files: keys.map((r) => new URL(r.url).pathname.slice(1)).sort()};
    }));
    check(cached && /^vorna-[0-9a-f]{16}$/.test(cached.name) &&
          JSON.stringify(cached.files) === JSON.stringify([...loaded].filter((n) =>
            n !== 'service_worker.js').sort()),
          `one cache named by the build holds the page's files: ${JSON.stringify(cached)}`);

    await context.setOffline(true);
    await page.reload();
    const offline = await titleShown(page);
    check(offline !== null, 'offline, a reload shows the title from the kept files');
    const firstPicture = await page.evaluate(() => window.__firstPicture);
    console.log(`figure: first picture on the cached visit ${firstPicture.toFixed(0)} ms after ` +
                'navigation start');
    check(await startGame(page) !== null, 'offline, a game starts: a piece in the well');
    check(errors.length === 0, `no error in the page (${errors.join('; ')})`);

    await context.close();
  }

  // ---- A new build replaces the kept one in one step ---------------------------------------------
  {
    const next = mkdtempSync(join(tmpdir(), 'vorna-page-'));
    cpSync(pageFolder, next, {recursive: true});
    writeFileSync(join(next, 'index.html'),
                  readFileSync(join(next, 'index.html'), 'utf8').replace(
                      '</title>', '</title><meta name="build" content="next">'));
    const made = spawnSync('bash', [join(root, 'src/platform/web/web_pack.sh'), 'finish', next,
      join(root, 'web/service_worker.js')], {encoding: 'utf8'});
    const nextServer = await startServer(process.execPath, [join(root, 'web/serve.mjs'), next]);
    extraServers.push({close: () => {
      nextServer.child.kill();
      rmSync(next, {recursive: true, force: true});
    }});
    // One origin, whose files change from one build to the next.
    const proxy = await countingProxy(address);
    extraServers.push(proxy);
    const {context, page} = await newPage();
    const kept = () => page.evaluate(async () => (await caches.keys()).join(' '));
    await page.goto(proxy.address);
    await titleShown(page);
    await page.evaluate(() => navigator.serviceWorker.ready);
    const before = await waitFor(15, kept);
    proxy.target = nextServer.address;
    await page.reload();
    await titleShown(page);
    const during = await page.evaluate(() => document.querySelector('meta[name=build]') !== null);
    const after = await waitFor(20, async () => {
      const names = await kept();
      return names && names !== before && !names.includes(' ') ? names : null;
    });
    await page.reload();
    await titleShown(page);
    const now = await page.evaluate(() => document.querySelector('meta[name=build]') !== null);
    console.log(`figure: new build: ${JSON.stringify({made: made.status, before, after, during, now})}`);
    check(made.status === 0 && before && after && !during && now,
          `a new build: the old build's page (${before}) until its cache (${after}) is full ` +
          'and has replaced the old one, then the new page');
    await context.close();
  }

  // ---- A score survives the tab closed 50 ms after the name, or the moment the table shows
  // while the storage is busy (held by another transaction for 2.5 s from the moment the game
  // puts the new table in place): the game shows the table only once the save is stored.
  const busyAtRename = () => new Promise((ready) => {
    const open = indexedDB.open('/player', 21);
    open.onsuccess = () => {
      const db = open.result;
      const rename = FS.rename;
      FS.rename = function (from, to) {
        if (to.endsWith('vorna.scr')) {
          const store = db.transaction(['FILE_DATA'], 'readwrite').objectStore('FILE_DATA');
          const end = performance.now() + 2500;
          const spin = () => {
            if (performance.now() < end) {
              store.get('nothing').onsuccess = spin;
            }
          };
          spin();
        }
        return rename.apply(this, arguments);
      };
      ready();
    };
  });
  for (const how of ['50 ms after the name', 'the moment the table shows, the storage busy']) {
    const context = await browser.newContext({viewport: {width: 800, height: 600}});
    const first = await context.newPage();
    await first.goto(address);
    await titleShown(first);
    const entered = await enterScore(first, 'Quick', how.includes('busy') ?
        {closeAfterMs: 'table', beforeEnter: () => first.evaluate(busyAtRename)} :
        {closeAfterMs: 50});
    const next = await context.newPage();
    await next.goto(address);
    await titleShown(next);
    const table = await scoreFile(next);
    check(entered && table.startsWith('Quick' + ' '.repeat(15)),
          `a name entered and the tab closed ${how}: in the next visit's table ` +
          JSON.stringify(table.slice(0, 24)));
    await context.close();
  }

  // ---- Two tabs ------------------------------------------------------------------------------
  {
    const context = await browser.newContext({viewport: {width: 800, height: 600}});
    const one = await context.newPage();
    await one.goto(address);
    await titleShown(one);
    const two = await context.newPage();
    await two.goto(address);
    check(await waitForNotice(two, /already open in another tab/),
          `the second tab says the game is open in another tab: "${await noticeText(two)}"`);
    const notStarted = await two.evaluate(() => typeof FS === 'undefined' ||
                                          !FS.analyzePath('/player/vorna.ini').exists);
    check(notStarted, 'the second tab has not started a game or read the files');
    await one.bringToFront();
    check(await enterScore(one, 'First'), 'the first tab plays on and enters a score');
    await one.evaluate(() => Module.vornaSaved());
    await two.bringToFront();
    await two.click('#storage-notice button');
    check(await waitForNotice(one, /goes on in another tab/),
          `taken over, the first tab says so: "${await noticeText(one)}"`);
    check(await titleShown(two) !== null, 'the second tab starts the game');
    const table = await scoreFile(two);
    check(table.startsWith('First' + ' '.repeat(15)),
          `the second tab's table has the first tab's score: ${JSON.stringify(table.slice(0, 24))}`);
    check(await enterScore(two, 'Second'), 'the second tab enters a score');
    await two.evaluate(() => Module.vornaSaved());
    // The first tab's game stands still: its keys change nothing that is stored.
    await one.keyboard.press('Enter');
    await one.waitForTimeout(500);
    const records = await two.evaluate(storedRecords);
    check((records['/player/vorna.scr'] || '').startsWith('Second' + ' '.repeat(14)),
          `the stored table is the second tab's: ${JSON.stringify((records['/player/vorna.scr'] || '').slice(0, 24))}`);
    await context.close();
  }

  // ---- No IndexedDB --------------------------------------------------------------------------
  {
    const {context, page, errors} = await newPage(() => {
      Object.defineProperty(window, 'indexedDB', {value: undefined, configurable: true});
    });
    await page.goto(address);
    check(await titleShown(page) !== null, 'without IndexedDB the title');
    check(await startGame(page) !== null, 'without IndexedDB a game starts');
    const notices = await page.evaluate(() => document.querySelectorAll('#storage-notice').length);
    check(/will not be kept/.test(await noticeText(page)) && notices === 1,
          `the page says once that the scores will not be kept: "${await noticeText(page)}"`);
    check(errors.length === 0, `no error in the page (${errors.join('; ')})`);
    await context.close();
  }

  // ---- Faults in IndexedDB -------------------------------------------------------------------
  // A quota error at the first visit: every save refused, as a put that throws or as a
  // transaction that aborts with the error.
  const quotaFaults = [
    ['a put that throws', () => {
      IDBObjectStore.prototype.put = function () {
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
    }],
    ['a transaction that aborts', () => {
      const quota = new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function () {
        const request = put.apply(this, arguments);
        this.transaction.quotaFull = true;
        this.transaction.abort();
        return request;
      };
      for (const type of [IDBTransaction, IDBRequest]) {
        const error = Object.getOwnPropertyDescriptor(type.prototype, 'error').get;
        Object.defineProperty(type.prototype, 'error', {get() {
          const transaction = this instanceof IDBTransaction ? this : this.transaction;
          return transaction && transaction.quotaFull ? quota : error.call(this);
        }});
      }
    }],
  ];
  for (const [how, fault] of quotaFaults) {
    const {context, page} = await newPage(fault);
    await page.goto(address);
    check(await titleShown(page) !== null, `a quota error at the first visit (${how}): the title`);
    check(/will not be kept/.test(await noticeText(page)),
          `and the notice: "${await noticeText(page)}"`);
    check(await startGame(page) !== null, 'and a game');
    await context.close();
  }
  // A save refused at the name entry (the transaction aborted), or never answered: the game's
  // error within the save's time limit.
  const saveFaults = [
    ['an aborted save', 57, () => {
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function () {
        const request = put.apply(this, arguments);
        this.transaction.abort();
        return request;
      };
    }],
    ['a save that never answers', 71, () => {
      const transaction = IDBDatabase.prototype.transaction;
      IDBDatabase.prototype.transaction = function (names, mode) {
        if (mode !== 'readwrite') {
          return transaction.apply(this, arguments);
        }
        const store = {put: () => ({}), delete: () => ({})};
        return {objectStore: () => store, commit: () => {}};
      };
    }],
  ];
  for (const [what, code, fault] of saveFaults) {
    const {context, page} = await newPage();
    await page.goto(address);
    await titleShown(page);
    // The fault comes once the name is typed: the game's end has saved its replay by then.
    const entered = await enterScore(page, 'Lost', {beforeEnter: () => page.evaluate(fault)});
    const report = await endReport(page, 15);
    check(entered && report === `The game has ended (status ${code}).`,
          `${what} at the name entry ends with the game's error ${code}: "${report}"`);
    check(await waitForNotice(page, /could not be saved/, 2),
          `and says so: "${await noticeText(page)}"`);
    await context.close();
  }
  // An IndexedDB that never answers the open: the game starts all the same, and says so.
  {
    const {context, page} = await newPage(() => {
      IDBFactory.prototype.open = () => ({});
    });
    await page.goto(address);
    check(await titleShown(page, 25) !== null && /will not be kept/.test(await noticeText(page)),
          `an open that never answers: the title, and the notice "${await noticeText(page)}"`);
    await context.close();
  }
  // Stored files the game cannot use: a bad vorna.ini, and records without contents. The reset
  // offer clears them, and the next start is a first visit.
  const faults = [
    ['a stored vorna.ini whose value overflows', 6,
     [['/player/vorna.ini', {timestamp: 'now', mode: 33188, contents: iniText(99999, 0, -1, -1)}]]],
    ['a stored vorna.ini without contents', 57,
     [['/player/vorna.ini', {timestamp: 'now', mode: 33188}]]],
  ];
  for (const [what, code, records] of faults) {
    const {context, page} = await newPage();
    await page.goto(address);
    await titleShown(page);
    await page.evaluate(plantRecords, records);
    await page.reload();
    const report = await endReport(page, 15);
    check(report === `The game has ended (status ${code}).`, `${what}: error ${code} ("${report}")`);
    check(await waitForNotice(page, /cannot be used/, 2),
          `${what}: the reset offer "${await noticeText(page)}"`);
    await page.click('#storage-notice button');
    check(await titleShown(page) !== null, `${what}: after the reset the game starts`);
    const ini = await page.evaluate(() => new TextDecoder().decode(FS.readFile('/player/vorna.ini')));
    check(ini === iniText(1, 0, -1, -1), `${what}: with the first settings`);
    await context.close();
  }
  // Records that are no loss: a time that is no date keeps the contents; an orphan (below a
  // folder with no record) is no file of the game and is left alone.
  {
    const {context, page, errors} = await newPage();
    await page.goto(address);
    await titleShown(page);
    const own = iniText(7, 3, 0, 0);
    await page.evaluate(plantRecords, [
      ['/player/vorna.ini', {timestamp: 'not a date', mode: 33188, contents: own}],
      ['/player/gone/vorna.scr', {timestamp: 'now', mode: 33188, contents: 'orphan'}],
    ]);
    await page.reload();
    const shown = await titleShown(page);
    const ini = await page.evaluate(() => new TextDecoder().decode(FS.readFile('/player/vorna.ini')));
    check(shown !== null && ini === own,
          'a stored vorna.ini with a time that is no date, and an orphan record: the title, ' +
          'and the stored settings kept');
    check(await noticeText(page) === '' && errors.length === 0, 'and no notice, no error');
    await context.close();
  }
} catch (error) {
  check(false, `the run went through: ${error.stack || error}`);
} finally {
  await browser.close();
  server.child.kill();
  for (const extra of extraServers) {
    extra.close();
  }
}
finish();
