// A stand-in for the world table's server (vorna-rank) in the page's tests, for as long as the
// real one is not in the tree: it speaks the same HTTP API (docs/WORLD_TABLE.md) at the page's
// own address, and keeps a game only when vorna-replay has played it through on the data given
// and it ended as recorded; the entry's figures are what that playback printed, a refusal's
// reason what vorna-replay said. The entries live in memory only.
//
//   node tests/web/world_stand_in.mjs PAGE_FOLDER DATA_FOLDER VORNA_REPLAY [--log]
//
// Prints "world stand-in: listening on http://127.0.0.1:PORT/" once it listens (on a port the
// system gives it); with --log, each request's method and path follows, a line each.
import {execFile} from 'node:child_process';
import {createServer} from 'node:http';
import {mkdtempSync, readFileSync, rmSync, statSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {extname, join, normalize, resolve, sep} from 'node:path';

const log = process.argv.includes('--log');
const [pageFolder, dataFolder, replayTool] = process.argv.slice(2).filter((a) => a !== '--log');
if (!pageFolder || !dataFolder || !replayTool) {
  console.error('usage: world_stand_in.mjs PAGE_FOLDER DATA_FOLDER VORNA_REPLAY [--log]');
  process.exit(2);
}
const root = resolve(pageFolder);
const scratch = mkdtempSync(join(tmpdir(), 'vorna-world-'));
const bodyCap = 6 << 20;
const types = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
               '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json',
               '.png': 'image/png'};

const entries = new Map();  // id -> {id, name, score, rows, level, day, kept, at, bytes}
let order = 0;

function digest(bytes) {
  let hash = 0xcbf29ce484222325n;
  for (const b of bytes) {
    hash = ((hash ^ BigInt(b)) * 0x100000001b3n) & 0xffffffffffffffffn;
  }
  return hash.toString(16).padStart(16, '0');
}

function json(response, status, body) {
  const text = JSON.stringify(body);
  response.writeHead(status, {'Content-Type': 'application/json; charset=utf-8',
                              'Content-Length': Buffer.byteLength(text)});
  response.end(text);
}

const ranked = () => [...entries.values()].sort((a, b) =>
  b.score - a.score || b.rows - a.rows || a.at - b.at);
const rankOf = (id) => ranked().findIndex((e) => e.id === id) + 1;
const shown = (e) => ({id: e.id, kept: true, name: e.name, score: e.score, rows: e.rows,
                       level: e.level, day: e.day, rank: rankOf(e.id)});

// vorna-replay's verdict: {figures} or {refusal}.
function verify(bytes) {
  const file = join(scratch, `sent-${++order}.vrp`);
  writeFileSync(file, bytes);
  return new Promise((done) => {
    execFile(replayTool, ['--data-dir', dataFolder, file], {timeout: 20000},
             (error, stdout, stderr) => {
      rmSync(file, {force: true});
      const figures = /^score (-?\d+) rows (\d+) level (\d+)$/m.exec(stdout);
      if (!error && figures) {
        done({score: Number(figures[1]), rows: Number(figures[2]), level: Number(figures[3])});
        return;
      }
      const said = String(stderr).trim().split('\n').pop() || 'it could not be played';
      done({refusal: said.slice(said.indexOf(file) >= 0 ? said.indexOf(file) + file.length + 2 : 0)});
    });
  });
}

async function send(request, response) {
  const parts = [];
  let size = 0;
  for await (const part of request) {
    size += part.length;
    if (size > bodyCap) {
      json(response, 413, {error: 'the game sent is larger than any replay'});
      request.destroy();
      return;
    }
    parts.push(part);
  }
  let body;
  try {
    body = JSON.parse(Buffer.concat(parts).toString('utf8'));
  } catch {
    json(response, 400, {error: 'the request is no game sent as the page sends one'});
    return;
  }
  const name = typeof body.name === 'string' ? body.name.trim() : '';
  if ([...name].length < 1 || [...name].length > 20 || /[\u0000-\u001f\u007f]/.test(name)) {
    json(response, 400, {error: 'the name must be 1 to 20 characters, none of them a control'});
    return;
  }
  if (typeof body.replay !== 'string') {
    json(response, 400, {error: 'the request holds no replay'});
    return;
  }
  const bytes = Buffer.from(body.replay, 'base64');
  const id = digest(bytes);
  if (entries.has(id)) {
    json(response, 200, shown(entries.get(id)));
    return;
  }
  const verdict = await verify(bytes);
  if (verdict.refusal) {
    json(response, 422, {error: verdict.refusal});
    return;
  }
  const entry = {id, name, day: null, at: ++order, kept: new Date().toISOString().slice(0, 19) + 'Z',
                 bytes, ...verdict};
  entries.set(id, entry);
  json(response, 201, shown(entry));
}

const server = createServer(async (request, response) => {
  if (log) {
    console.log(`${request.method} ${request.url}`);
  }
  const url = new URL(request.url, 'http://localhost');
  const path = url.pathname;
  if (path === '/api/health' && request.method === 'GET') {
    json(response, 200, {ok: true, version: 'stand-in'});
  } else if (path === '/api/games' && request.method === 'POST') {
    await send(request, response);
  } else if (path === '/api/table' && request.method === 'GET') {
    const period = url.searchParams.get('period') || 'all';
    if (!['all', 'month', 'week', 'day'].includes(period)) {
      json(response, 400, {error: 'no such table'});
      return;
    }
    // Every entry here was kept during this run: this month and this week too; none is a
    // game of the day.
    const rows = period === 'day' ? [] : ranked().slice(0, 100).map((e, i) =>
      ({rank: i + 1, id: e.id, name: e.name, score: e.score, rows: e.rows, level: e.level,
        day: e.day, kept: e.kept}));
    json(response, 200, {period, day: period === 'day' ? new Date().toISOString().slice(0, 10) : null,
                         rows});
  } else if (path.startsWith('/api/games/') && request.method === 'GET') {
    const entry = entries.get(path.slice('/api/games/'.length));
    if (!entry) {
      json(response, 404, {error: 'no such game'});
      return;
    }
    response.writeHead(200, {'Content-Type': 'application/octet-stream',
                             'Content-Length': entry.bytes.length});
    response.end(entry.bytes);
  } else if (path.startsWith('/api/')) {
    json(response, 404, {error: 'no such thing'});
  } else if (request.method === 'GET') {
    let file;
    try {
      file = normalize(join(root, decodeURIComponent(path.endsWith('/') ? path + 'index.html' : path)));
    } catch {
      file = '';
    }
    let bytes = null;
    try {
      bytes = file.startsWith(root + sep) && statSync(file).isFile() ? readFileSync(file) : null;
    } catch {
      bytes = null;
    }
    if (!bytes) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': types[extname(file)] || 'application/octet-stream',
                             'Cache-Control': 'no-cache', 'Content-Length': bytes.length});
    response.end(bytes);
  } else {
    json(response, 405, {error: 'not here'});
  }
});

const end = () => {
  rmSync(scratch, {recursive: true, force: true});
  process.exit(0);
};
process.on('SIGTERM', end);
process.on('SIGINT', end);
server.listen(0, '127.0.0.1', () => {
  console.log(`world stand-in: listening on http://127.0.0.1:${server.address().port}/`);
});
