// The site's service worker: it keeps one build's files in the browser, so that once the
// page has been visited it starts with no network and no server, and it takes a new build
// only whole. The build writes this file into the site as sw.js, with the build's version
// and every file of the site with its SHA-256 (web/service_worker.cmake), so a new build is
// a new sw.js: the browser installs it beside the running one, and it fetches every file
// and checks each against its hash (a site caught half copied is refused, and tried again
// at the next visit) before it waits to take over. The page lets it take over at once
// while it has not been played, or else at its next visit. Only the site's own caches are
// touched: the levels in the browser's storage stay as they are.
'use strict';

const VERSION = '@BUILD_VERSION@';
const FILES = new Map([
@BUILD_FILES@]);
const PREFIX = 'brumlet-site-';
const CACHE = PREFIX + VERSION;
const SCOPE = new URL('./', self.location).pathname;

function hex(buffer) {
  return [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');
}

async function fetched(path, mode) {
  const response = await fetch(new Request(path, {cache: mode}));
  if (!response.ok) throw new Error(`${path}: ${response.status}`);
  const bytes = await response.clone().arrayBuffer();
  return [response, hex(await crypto.subtle.digest('SHA-256', bytes))];
}

// The page has just fetched its files, so the browser's own cache mostly holds them: it is
// asked whether they are still the server's before they are fetched again. A file that is
// not this build's is fetched once more from the server itself.
async function keep(cache, path, hash) {
  let [response, digest] = await fetched(path, 'no-cache');
  if (digest !== hash) [response, digest] = await fetched(path, 'reload');
  if (digest !== hash) throw new Error(`${path} is not the file of build ${VERSION}`);
  await cache.put(path, response);
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    try {
      await Promise.all([...FILES].map(([path, hash]) => keep(cache, path, hash)));
    } catch (e) {
      await caches.delete(CACHE);
      throw e;
    }
  })());
});

self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
});

// The old build's files go; every page of this site is now this build's.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin ||
      !url.pathname.startsWith(SCOPE))
    return;
  const path = url.pathname.slice(SCOPE.length) || 'index.html';
  if (!FILES.has(path)) return;
  event.respondWith(caches.open(CACHE)
                        .then((cache) => cache.match(path))
                        .then((kept) => kept || fetch(event.request)));
});
