// What the page costs the browser, measured in Chromium (headless, the system's) from the
// processor time /proc gives for each process of the browser this script started: the menu
// while nothing on it changes, the pause's screen saver, and the browser's own floor for a
// changing picture (a bare page whose 320 x 200 canvas a trivial script changes 70 times a
// second, shown at the size of the game's picture). The three are measured in turn, each run
// in a fresh tab, so a busy moment of the machine falls on all of them alike.
//
//   node bench/page_cost.mjs PAGE_FOLDER... [-n RUNS] [-s SECONDS] [-w WIDTH -h HEIGHT]
//
// Prints, per scene (and per page folder given, say one built before a change and one after,
// measured in turn in the same run), the median share of one core (lowest and highest in
// brackets) of the whole browser and of its browser, renderer and GPU processes, and the
// pictures a second.
import {spawn} from 'node:child_process';
import {readFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

import {descendantTicks} from '../tests/web/page_watch.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, '../tests/web/package.json'));
const {chromium} = require('playwright-core');

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? Number(args[at + 1]) : fallback;
};
const folders = [];
for (let i = 0; i < args.length; i++) {
  if (args[i].startsWith('-')) {
    i++;
  } else {
    folders.push(args[i]);
  }
}
if (folders.length === 0) {
  console.error('usage: page_cost.mjs PAGE_FOLDER... [-n RUNS] [-s SECONDS] [-w WIDTH -h HEIGHT]');
  process.exit(2);
}
const runs = option('-n', 3);
const seconds = option('-s', 6);
const viewport = {width: option('-w', 1280), height: option('-h', 1024)};

// Processor seconds so far of every process below this one but the server, by kind.
function processorSeconds(servers) {
  const total = {};
  for (const [pid, ticks] of descendantTicks()) {
    if (servers.has(pid)) {
      continue;
    }
    let type;
    try {
      type = /--type=([a-z-]+)/.exec(readFileSync(`/proc/${pid}/cmdline`, 'utf8'));
    } catch {
      continue;  // gone meanwhile
    }
    const kind = !type ? 'browser' : type[1] === 'gpu-process' ? 'gpu' : type[1];
    total[kind] = (total[kind] || 0) + ticks / 100;  // USER_HZ
    total.all = (total.all || 0) + ticks / 100;
  }
  return total;
}

// Share of one core per kind of process over `seconds`, and the canvas's pictures a second.
async function measure(page, servers) {
  const before = processorSeconds(servers);
  const pictureStart = await page.evaluate(() => window.__putCount || 0);
  const start = process.hrtime.bigint();
  await page.waitForTimeout(seconds * 1000);
  const after = processorSeconds(servers);
  const pictureEnd = await page.evaluate(() => window.__putCount || 0);
  const wall = Number(process.hrtime.bigint() - start) / 1e9;
  const share = {};
  for (const kind of Object.keys(after)) {
    share[kind] = 100 * ((after[kind] || 0) - (before[kind] || 0)) / wall;
  }
  share.pictures = (pictureEnd - pictureStart) / wall;
  return share;
}

// Counts what reaches the canvas: putImageData on a 2D one, a draw on a WebGL one.
function countPictures() {
  window.__putCount = 0;
  const wrap = (prototype, name) => {
    const original = prototype[name];
    prototype[name] = function (...rest) {
      window.__putCount++;
      return original.apply(this, rest);
    };
  };
  wrap(CanvasRenderingContext2D.prototype, 'putImageData');
  wrap(WebGLRenderingContext.prototype, 'drawArrays');
  if (window.WebGL2RenderingContext) {
    wrap(WebGL2RenderingContext.prototype, 'drawArrays');
  }
}

// The floor: a bare canvas of 320 x 200 changed 70 times a second, at the given size.
const floorPage = (width, height) => `<!doctype html><html><body style="margin:0;background:#000">
<canvas width="320" height="200" style="width:${width}px;height:${height}px;image-rendering:pixelated"></canvas>
<script>
  const context = document.querySelector('canvas').getContext('2d', {alpha: false});
  const image = context.createImageData(320, 200);
  let step = 0;
  const start = performance.now();
  function next() {
    step++;
    image.data.fill(step & 255);
    context.putImageData(image, 0, 0);
    setTimeout(next, Math.max(0, start + step * 1000 / 70.086 - performance.now()));
  }
  next();
</script></body></html>`;

const servers = [];
for (const folder of folders) {
  const server = spawn(process.execPath, [join(here, '../web/serve.mjs'), folder],
                       {stdio: ['ignore', 'pipe', 'inherit']});
  const address = await new Promise((resolve) => server.stdout.once('data', (d) => resolve(String(d).trim())));
  servers.push({server, address});
}
const notServers = new Set(servers.map((s) => s.server.pid));
const browser = await chromium.launch({
  executablePath: process.env.VORNA_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
});
const results = {floor: []};
folders.forEach((folder, i) => {
  results[`menu ${i + 1}`] = [];
  results[`saver ${i + 1}`] = [];
});
let pictureBox = null;
try {
  for (let run = 0; run < runs; run++) {
    // The game: the menu, then a game paused until its screen saver runs.
    for (const [i, {address}] of servers.entries()) {
      const context = await browser.newContext({viewport});
      await context.addInitScript(countPictures);
      const page = await context.newPage();
      await page.goto(address);
      await page.waitForFunction(() => window.__putCount > 64, null, {timeout: 30000});
      await page.waitForTimeout(4000);  // the title's fade in
      await page.keyboard.press('Space');
      await page.waitForTimeout(2000);
      results[`menu ${i + 1}`].push(await measure(page, notServers));
      await page.keyboard.press('Enter');
      await page.waitForTimeout(2000);
      await page.keyboard.press('p');
      await page.waitForTimeout(12000);
      pictureBox = await page.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return {width: r.width, height: r.height};
      });
      results[`saver ${i + 1}`].push(await measure(page, notServers));
      await context.close();
    }
    // The floor, at the size the game's picture had.
    {
      const context = await browser.newContext({viewport});
      await context.addInitScript(countPictures);
      const page = await context.newPage();
      await page.setContent(floorPage(pictureBox.width, pictureBox.height));
      await page.waitForTimeout(1000);
      results.floor.push(await measure(page, notServers));
      await context.close();
    }
  }
} finally {
  await browser.close();
  servers.forEach(({server}) => server.kill());
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const figure = (values, digits = 1) => `${median(values).toFixed(digits)} ` +
    `(${Math.min(...values).toFixed(digits)}-${Math.max(...values).toFixed(digits)})`;
console.log(`Chromium headless, ${viewport.width} x ${viewport.height}, picture ` +
            `${pictureBox.width.toFixed(0)} x ${pictureBox.height.toFixed(0)}, ${runs} runs of ` +
            `${seconds} s; % of one core, median (lowest-highest)`);
folders.forEach((folder, i) => console.log(`page ${i + 1}: ${folder}`));
for (const [scene, list] of Object.entries(results)) {
  const of = (kind) => figure(list.map((r) => r[kind] || 0));
  console.log(`${scene.padEnd(8)} whole browser ${of('all')} | browser ${of('browser')} | ` +
              `renderer ${of('renderer')} | GPU ${of('gpu')} | pictures/s ${figure(list.map((r) => r.pictures), 1)}`);
}
const floor = median(results.floor.map((r) => r.all));
folders.forEach((folder, i) => {
  const saver = median(results[`saver ${i + 1}`].map((r) => r.all));
  console.log(`page ${i + 1}: saver / floor (whole browser) ${(saver / floor).toFixed(2)}`);
});
