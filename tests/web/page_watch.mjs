// What the page tests share: the page served and Chromium started, the screen read back and
// compared with the game's own data files, the well's blocks, and a watch on every picture and
// tone the page gives out.
import {spawn} from 'node:child_process';
import {readdirSync, readFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));

export const kTickSeconds = 65536 / 1193182;

let failures = 0;
export function check(ok, text) {
  console.log(ok ? `ok: ${text}` : `FAILED: ${text}`);
  if (!ok) {
    failures++;
  }
  return ok;
}
export const failed = () => failures;
// The verdict of the run, and its exit status: 0 when every check passed.
export function finish() {
  console.log(failures === 0 ? 'PASSED' : `${failures} check(s) failed`);
  process.exit(failures === 0 ? 0 : 1);
}

// ---- The game's data ---------------------------------------------------------------------------
const level = (c) => Math.floor(((c & 63) * 255 + 31) / 63);  // a DAC component as 8 bits

export function dataReader(dataFolder) {
  function readPalette(name) {
    const bytes = readFileSync(join(dataFolder, name + '.pal'));
    const colours = [];
    for (let i = 0; i < 256; i++) {
      colours.push([level(bytes[3 * i]), level(bytes[3 * i + 1]), level(bytes[3 * i + 2])]);
    }
    return colours;
  }
  const startPalette = readPalette('vorna');

  // A picture's palette indices, 320 x 200, from its two half-screen files.
  function readPicture(name) {
    const indices = new Uint8Array(320 * 200);
    for (const half of [1, 2]) {
      const bytes = readFileSync(join(dataFolder, `${name}_${half}.vrn`));
      const width = (bytes[7] | (bytes[8] << 8)) / 8;
      const height = bytes[9] | (bytes[10] << 8);
      const top = half === 1 ? 0 : 100;
      for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
          indices[(top + y) * 320 + x] = bytes[11 + y * width + x];
        }
      }
    }
    return indices;
  }

  // How many pixels differ from the picture through its palette, entries 0..39 from the start
  // palette, some entries replaced (as 6-bit components).
  function pictureMismatches(frame, name, replaced = {}) {
    const indices = readPicture(name);
    const palette = readPalette(name);
    for (let i = 0; i < 40; i++) {
      palette[i] = startPalette[i];
    }
    for (const [index, rgb] of Object.entries(replaced)) {
      palette[index] = rgb.map(level);
    }
    let wrong = 0;
    for (let p = 0; p < 320 * 200; p++) {
      const c = palette[indices[p]];
      if (frame.data[4 * p] !== c[0] || frame.data[4 * p + 1] !== c[1] || frame.data[4 * p + 2] !== c[2]) {
        wrong++;
      }
    }
    return wrong;
  }

  // A board cell in block colour c: bevelled outlines in c, c + 1, c + 2 around a core.
  const cellPattern = (() => {
    const pattern = Array.from({length: 9}, () => new Array(11).fill(0));
    const outline = (x1, y1, x2, y2, shade) => {
      for (let x = x1; x <= x2; x++) {
        pattern[y1][x] = pattern[y2][x] = shade;
      }
      for (let y = y1; y <= y2; y++) {
        pattern[y][x1] = pattern[y][x2] = shade;
      }
    };
    outline(0, 0, 10, 8, 1);
    outline(1, 1, 10, 8, 2);
    outline(1, 1, 9, 7, 0);
    outline(2, 2, 8, 6, 2);
    outline(3, 3, 8, 6, 1);
    for (let y = 3; y <= 5; y++) {
      for (let x = 3; x <= 7; x++) {
        pattern[y][x] = 0;
      }
    }
    return pattern;
  })();

  function cellKind(frame, col, row) {
    for (let kind = 1; kind <= 7; kind++) {
      const base = 3 * kind - 2;
      let all = true;
      for (let y = 0; y < 9 && all; y++) {
        for (let x = 0; x < 11 && all; x++) {
          const p = 4 * ((9 * row - 4 + y) * 320 + 92 + 11 * col + x);
          const c = startPalette[base + cellPattern[y][x]];
          all = frame.data[p] === c[0] && frame.data[p + 1] === c[1] && frame.data[p + 2] === c[2];
        }
      }
      if (all) {
        return kind;
      }
    }
    return 0;
  }

  // The well's cells (columns 1..11, rows 1..20) that show a block.
  function wellBlocks(frame) {
    const blocks = [];
    for (let row = 1; row <= 20; row++) {
      for (let col = 1; col <= 11; col++) {
        const kind = cellKind(frame, col, row);
        if (kind) {
          blocks.push({col, row, kind});
        }
      }
    }
    return blocks;
  }

  function pixelsOf(frame, x1, y1, x2, y2, rgb) {
    let count = 0;
    for (let y = y1; y <= y2; y++) {
      for (let x = x1; x <= x2; x++) {
        const p = 4 * (y * 320 + x);
        if (frame.data[p] === rgb[0] && frame.data[p + 1] === rgb[1] && frame.data[p + 2] === rgb[2]) {
          count++;
        }
      }
    }
    return count;
  }

  return {startPalette, pictureMismatches, wellBlocks, pixelsOf};
}

// The falling piece: the blocks of the top rows' kind that are not yet on the floor, as found
// by the caller; its columns and shape.
export const columns = (blocks) => blocks.map((b) => b.col);
export const shape = (blocks) => {
  const left = Math.min(...blocks.map((b) => b.col));
  const top = Math.min(...blocks.map((b) => b.row));
  return blocks.map((b) => `${b.col - left},${b.row - top}`).sort().join(' ');
};

// ---- Watching the page from inside -------------------------------------------------------------
// Runs in the page before its own scripts: every frame put on the canvas, every tone given to
// the audio graph (with the browser's clock when it was given) and every audio context.
export function watchPage() {
  window.__frames = [];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    let light = 0;
    for (let p = 0; p < image.data.length; p += 4 * 97) {
      light += image.data[p] + image.data[p + 1] + image.data[p + 2];
    }
    window.__frames.push({t: performance.now(), w: image.width, h: image.height, light});
    const result = put.call(this, image, ...rest);
    if (window.__onFrame) {
      window.__onFrame();
    }
    return result;
  };
  window.__tones = [];
  window.__audios = [];
  window.__suspends = [];
  const Context = window.AudioContext;
  const suspend = Context.prototype.suspend;
  Context.prototype.suspend = function () {
    window.__suspends.push(performance.now());
    return suspend.apply(this, arguments);
  };
  window.AudioContext = function (...args) {
    const audio = new Context(...args);
    window.__audios.push(audio);
    return audio;
  };
  window.AudioContext.prototype = Context.prototype;
  const create = Context.prototype.createOscillator;
  Context.prototype.createOscillator = function () {
    const oscillator = create.call(this);
    const voice = {starts: [], stops: [], frequencies: []};
    window.__tones.push(voice);
    const start = oscillator.start;
    oscillator.start = function (when) {
      voice.starts.push(when);
      return start.apply(this, arguments);
    };
    const stop = oscillator.stop;
    oscillator.stop = function (when) {
      voice.stops.push(when);
      return stop.apply(this, arguments);
    };
    const set = oscillator.frequency.setValueAtTime;
    oscillator.frequency.setValueAtTime = function (value, when) {
      voice.frequencies.push({value, when, given: performance.now()});
      if (window.__onTone) {
        window.__onTone(value);
      }
      return set.apply(this, arguments);
    };
    return oscillator;
  };
  // The page hidden and shown again as a tab in the back or a locked phone would be.
  let hidden = false;
  window.__visibility = [];
  Object.defineProperty(document, 'hidden', {get: () => hidden, configurable: true});
  Object.defineProperty(document, 'visibilityState',
                        {get: () => (hidden ? 'hidden' : 'visible'), configurable: true});
  window.__setHidden = (on) => {
    hidden = on;
    window.__visibility.push({hidden: on, t: performance.now()});
    document.dispatchEvent(new Event('visibilitychange'));
  };
}

// The tones as the speaker played them, whatever oscillators the page used: each frequency step
// of a voice lasts until the voice's next step or its end. Where two tones share an oscillator
// depends on how soon the second was handed over, so no check may rest on it.
export function toneSteps(voices) {
  const steps = [];
  voices.forEach((voice, index) => {
    const end = voice.stops.length ? voice.stops.at(-1) : Infinity;
    voice.frequencies.forEach((f, i) => {
      const next = i + 1 < voice.frequencies.length ? voice.frequencies[i + 1].when : end;
      steps.push({hertz: f.value, start: f.when, end: next, given: f.given, voice: index});
    });
  });
  return steps.sort((a, b) => a.start - b.start);
}

// The first run of steps that sound the given [hertz, ticks] one after the other, each for exactly
// its length; null when there is none. On one oscillator a step starts where the one before it
// ends; a tone handed over late (a busy machine) starts a fresh oscillator a little later, which
// only must not overlap the one before.
export function findToneRun(steps, wanted) {
  const fits = (step, [hertz, ticks]) => step.hertz === hertz &&
                                         Math.abs(step.end - step.start - ticks * kTickSeconds) < 1e-6;
  const follows = (step, before) => step.voice === before.voice
                                        ? Math.abs(step.start - before.end) < 1e-6
                                        : step.start > before.end - 1e-6;
  for (let i = 0; i + wanted.length <= steps.length; i++) {
    const run = steps.slice(i, i + wanted.length);
    if (run.every((step, k) => fits(step, wanted[k]) && (k === 0 || follows(step, run[k - 1])))) {
      return run;
    }
  }
  return null;
}

// ---- Reading the page --------------------------------------------------------------------------
export async function frameOf(page) {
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

// The frame the canvas shows once `test` accepts it; null after `seconds`. A page on its way to
// a reload has no canvas to read for a moment.
export async function waitForFrame(page, seconds, test) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const frame = await frameOf(page).catch(() => null);
    if (frame && frame.width === 320 && test(frame)) {
      return frame;
    }
    if (Date.now() > end) {
      return null;
    }
    await page.waitForTimeout(100);
  }
}

export const sleep = (page, seconds) => page.waitForTimeout(seconds * 1000);

// The first true answer of `test` (asked every 0.1 s), or its last answer after `seconds`.
export async function waitFor(seconds, test) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const result = await test();
    if (result || Date.now() > end) {
      return result;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// As waitFor, for a test that asks the page: a page between two documents (a reload) has no
// answer then, which is no failure.
export const waitForPage = (seconds, test) => waitFor(seconds, () => test().catch(() => null));

// The page's first picture is up: its loading notice has gone.
export const firstPicture = (page, seconds = 30) => waitForPage(seconds, () => page.evaluate(() =>
  document.getElementById('notice').hidden));

// Processor time (user and system, in clock ticks of 1/100 s) used so far by each process below
// this one, by pid, read from /proc.
export function descendantTicks() {
  const parents = new Map();
  const used = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(entry)) {
      continue;
    }
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entry), Number(fields[1]));
      used.set(Number(entry), Number(fields[11]) + Number(fields[12]));
    } catch {
      // gone meanwhile
    }
  }
  const mine = (pid) => {
    for (let p = pid; p > 1; p = parents.get(p) ?? 0) {
      if (p === process.pid) {
        return true;
      }
    }
    return false;
  };
  const ticks = new Map();
  for (const [pid, t] of used) {
    if (pid !== process.pid && mine(pid)) {
      ticks.set(pid, t);
    }
  }
  return ticks;
}

// Records put into the page's store of files (before a reload): [name, contents] pairs, the
// contents text or bytes, stamped `time` (milliseconds since 1970) or, without it, now.
export const plant = (page, records, time = null) => page.evaluate(([records, time]) =>
  new Promise((resolve, reject) => {
    const open = indexedDB.open('/player', 21);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const transaction = db.transaction(['FILE_DATA'], 'readwrite');
      for (const [key, contents] of records) {
        const bytes = typeof contents === 'string' ? new TextEncoder().encode(contents)
                                                   : new Uint8Array(contents);
        transaction.objectStore('FILE_DATA').put(
            {timestamp: time === null ? new Date() : new Date(time), mode: 33188, contents: bytes},
            key);
      }
      transaction.oncomplete = () => {
        db.close();
        resolve();
      };
    };
  }), [records, time]);

// ---- Replays made other --------------------------------------------------------------------
// A kept replay with one header field changed, its check sum made right again, so that only
// what the field says refuses it. The check sum: FNV-1a, 64 bits, over all bytes before it.
function fnv64(bytes) {
  let hash = 0xcbf29ce484222325n;
  for (const b of bytes) {
    hash = ((hash ^ BigInt(b)) * 0x100000001b3n) & 0xffffffffffffffffn;
  }
  return hash;
}
export function resealed(bytes) {
  const out = Buffer.from(bytes);
  out.writeBigUInt64LE(fnv64(out.subarray(0, out.length - 8)), out.length - 8);
  return out;
}
export function otherVersion(bytes) {
  const out = Buffer.from(bytes);
  const length = out[9];
  for (let i = 10; i < 10 + length; i++) {
    out[i] = out[i] >= 0x30 && out[i] <= 0x39 ? 0x37 : out[i];  // "1.0.0" becomes "7.7.7"
  }
  return resealed(out);
}

// ---- The server and the browser ----------------------------------------------------------------
export async function startPage(pageFolder) {
  const server = spawn(process.execPath, [join(here, '../../web/serve.mjs'), pageFolder],
                       {stdio: ['ignore', 'pipe', 'inherit']});
  const address = await new Promise((resolve) => server.stdout.once('data', (d) => resolve(String(d).trim())));
  const browser = await chromium.launch({
    executablePath: process.env.VORNA_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
  });
  return {address, browser, stop: async () => {
    await browser.close();
    server.kill();
  }};
}

// A new page of the context, watched, with every error of the page a failed check.
export async function openPage(context, address) {
  await context.addInitScript(watchPage);
  const page = await context.newPage();
  page.on('pageerror', (error) => check(false, `no error in the page: ${error}`));
  await page.goto(address);
  return page;
}
