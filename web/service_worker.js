// Keeps the page's files so that it starts and plays without the network after one visit.
// The build writes its name and the files with their SHA-256 into this script (the packed data
// also with the digest of its unpacked bytes), so every build is a new worker with a cache of
// its own: it is filled whole (each file checked against its digest) before the worker takes
// over, and the old build's cache goes in the same step. A page is always served from one
// build's cache, never from two.
'use strict';
const build = '@BUILD@';
const files = @FILES@;
const cacheName = 'vorna-' + build;
const cachePrefix = 'vorna-';

async function digestOf(response) {
  const bytes = await response.clone().arrayBuffer();
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

// The file as the build made it: from the browser's HTTP cache when that copy is the right one
// (a first visit has just loaded it; the page itself most likely as the folder's address),
// else from the server.
async function fetchChecked(name, digests) {
  const tries = [[name, 'no-cache'], [name, 'reload']];
  if (name === 'index.html') {
    tries.unshift(['./', 'no-cache']);
  }
  for (const [url, mode] of tries) {
    const response = await fetch(url, {cache: mode});
    if (response.ok && digests.includes(await digestOf(response))) {
      return response;
    }
  }
  throw new Error(`${name} on the server is not the one of build ${build}`);
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const responses = await Promise.all(files.map(([name, ...digests]) => fetchChecked(name, digests)));
    const cache = await caches.open(cacheName);
    await Promise.all(files.map(([name], i) => cache.put(name, responses[i])));
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(cachePrefix) && name !== cacheName) {
        await caches.delete(name);
      }
    }
    await self.clients.claim();
  })());
});

// A page that has loaded all its files lets the new build's worker take over: the next visit
// or reload starts the new build, the running page keeps what it has.
self.addEventListener('message', (event) => {
  if (event.data === 'activate') {
    self.skipWaiting();
  }
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') {
    return;
  }
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) {
    return;
  }
  let name = url.pathname.slice(scope.pathname.length);
  if (name === '' || request.mode === 'navigate') {
    name = 'index.html';
  }
  if (!files.some(([file]) => file === name)) {
    return;
  }
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    const kept = await cache.match(name);
    return kept || fetch(request);
  })());
});
