// The page's service worker: it keeps every file of the site at its install, so that the
// page runs offline from the next visit on, and answers from what it keeps first. A new
// build changes the version below (make_site.py writes it with the list of files), which
// makes the browser install the new worker; that one fetches the new files afresh and
// drops the copy of the build before.
const VERSION = '@SITE_VERSION@';
const FILES = @SITE_FILES@;
const CACHE = 'lumora-' + VERSION;

self.addEventListener('install', function (event) {
  // Past the browser's HTTP cache, which may still hold the files of the build before.
  const requests = FILES.map(function (file) { return new Request(file, {cache: 'reload'}); });
  event.waitUntil(caches.open(CACHE).then(function (cache) { return cache.addAll(requests); })
    .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) { return name.startsWith('lumora-') && name !== CACHE; })
      .map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

// The kept copy whatever the query (?seed=6 is the same page); a folder's address is its
// index.html. What the site does not hold goes to the network as usual.
self.addEventListener('fetch', function (event) {
  if (event.request.method !== 'GET') return;
  const url = new URL(event.request.url);
  if (url.origin !== location.origin) return;
  if (url.pathname.endsWith('/')) url.pathname += 'index.html';
  url.search = '';
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(url.href).then(function (kept) { return kept || fetch(event.request); });
  }));
});
