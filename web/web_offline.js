// The page's worker that keeps its files for visits without the network
// (web/service_worker.js), registered once the page has loaded all of them, so that filling its
// cache finds them in the browser's HTTP cache instead of downloading them a second time.
(function () {
  'use strict';
  if (!('serviceWorker' in navigator) || !window.isSecureContext) {
    return;
  }
  function register() {
    navigator.serviceWorker.register('service_worker.js').then((registration) => {
      // A new build's worker, once its cache is full, takes over for the next visit; this page
      // has everything it needs already.
      const activate = () => {
        if (registration.waiting) {
          registration.waiting.postMessage('activate');
        }
      };
      activate();
      registration.addEventListener('updatefound', () => {
        const worker = registration.installing;
        if (worker) {
          worker.addEventListener('statechange', () => {
            if (worker.state === 'installed') {
              activate();
            }
          });
        }
      });
    }, (error) => console.warn('vorna: the page will not start without the network:', error));
  }
  const initialized = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = () => {
    if (initialized) {
      initialized();
    }
    register();
  };
})();
