// Serves one folder on the loopback interface, on the port given or on a free one, and prints
// the address once it listens:   node web/serve.mjs FOLDER [PORT] [--log]
// With --log, each request's method and address as it arrived follows, a line each.
//
// A file with a compressed copy beside it (NAME.br, NAME.gz, written by the build) goes out as
// that copy to a browser that accepts it, with Content-Encoding; every answer has an ETag, so
// a browser that asks again with If-None-Match gets 304 and no body.
import {createServer} from 'node:http';
import {readFile, stat} from 'node:fs/promises';
import {extname, join, normalize, resolve, sep} from 'node:path';

const log = process.argv.includes('--log');
const [folder, portText] = process.argv.slice(2).filter((a) => a !== '--log');
const root = resolve(folder || '.');
const port = Number(portText || 0);
const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.gz': 'application/gzip',
};
const encodings = [['br', '.br'], ['gzip', '.gz']];

// The encodings the request accepts ("gzip, deflate, br"; a q of 0 refuses one).
function accepted(header) {
  const names = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...parameters] = part.trim().toLowerCase().split(';');
    const q = parameters.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) {
      names.add(name);
    }
  }
  return names;
}

async function fileInfo(path) {
  try {
    const info = await stat(path);
    return info.isFile() ? info : null;
  } catch {
    return null;
  }
}

const server = createServer(async (request, response) => {
  if (log) {
    console.log(`${request.method} ${request.url}`);
  }
  let path;
  try {
    path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  } catch {
    response.writeHead(400).end();
    return;
  }
  if (path.endsWith('/')) {
    path += 'index.html';
  }
  const file = normalize(join(root, path));
  // Nothing outside the folder, and no hidden files.
  if (!file.startsWith(root + sep) || file.split(sep).some((part) => part.startsWith('.'))) {
    response.writeHead(404).end();
    return;
  }
  const info = await fileInfo(file);
  if (!info) {
    response.writeHead(404).end();
    return;
  }
  const headers = {
    'Content-Type': types[extname(file)] || 'application/octet-stream',
    'Cache-Control': 'no-cache',
    'Vary': 'Accept-Encoding',
  };
  let send = file;
  const accepts = accepted(request.headers['accept-encoding']);
  for (const [encoding, suffix] of encodings) {
    const copy = accepts.has(encoding) ? await fileInfo(file + suffix) : null;
    // A copy older than its file is left from an earlier build.
    if (copy && copy.mtimeMs >= info.mtimeMs) {
      send = file + suffix;
      headers['Content-Encoding'] = encoding;
      break;
    }
  }
  const tag = `"${info.size.toString(36)}-${Math.floor(info.mtimeMs).toString(36)}` +
              `${headers['Content-Encoding'] ? '-' + headers['Content-Encoding'] : ''}"`;
  headers['ETag'] = tag;
  headers['Last-Modified'] = info.mtime.toUTCString();
  if (request.headers['if-none-match'] === tag) {
    response.writeHead(304, headers).end();
    return;
  }
  try {
    const body = await readFile(send);
    headers['Content-Length'] = body.length;
    response.writeHead(200, headers);
    response.end(request.method === 'HEAD' ? undefined : body);
  } catch {
    response.writeHead(404).end();
  }
});

server.listen(port, '127.0.0.1', () => {
  console.log(`http://127.0.0.1:${server.address().port}/`);
});
