// A game shared by a link: the replay packed into the link's fragment (deflate, then base64url),
// which the browser never sends to a server. "Share this game" makes the link of the game on
// the screen (the replay being watched, else the last game); a page opened by such a link
// watches it instead of starting a game, and saves nothing of the visitor's own files, nor takes
// them from a game in another tab (web_player_files.js).
(function () {
  'use strict';
  const marker = '#replay=';
  // The longest replay the program reads (its own check is the same); a fragment longer than
  // this many characters is no link of the page: the page makes none past it.
  const longestReplay = 4 << 20;
  const longestFragment = 1 << 18;
  const sharedPath = '/tmp/shared.vrp';

  class Refusal extends Error {}

  function base64url(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) {
      throw new Refusal('the link is damaged');
    }
    const plain = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    return Uint8Array.from(plain, (c) => c.charCodeAt(0));
  }

  const canPack = () => typeof CompressionStream === 'function' &&
                        typeof DecompressionStream === 'function';

  async function pack(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // Unpacked piece by piece, so a link that would unpack into more than a replay may hold stops
  // as soon as it passes that, whatever it would have come to.
  async function unpack(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    const reader = stream.getReader();
    const parts = [];
    let size = 0;
    try {
      for (;;) {
        const {done, value} = await reader.read();
        if (done) {
          break;
        }
        size += value.length;
        if (size > longestReplay) {
          reader.cancel().catch(() => {});
          throw new Refusal('too long for a replay');
        }
        parts.push(value);
      }
    } catch (error) {
      throw error instanceof Refusal ? error : new Refusal('the link is damaged');
    }
    const whole = new Uint8Array(size);
    let at = 0;
    for (const part of parts) {
      whole.set(part, at);
      at += part.length;
    }
    return whole;
  }

  // The replay a link carries, or the reason it carries none.
  async function replayOfLink(fragment) {
    if (fragment.length > longestFragment) {
      throw new Refusal('too long for a replay');
    }
    if (!canPack()) {
      throw new Refusal('this browser cannot unpack a replay from a link');
    }
    return unpack(fromBase64url(fragment));
  }

  // ---- Opening a link --------------------------------------------------------------------------
  // The fragment leaves the address at once: a reload, or the button that follows the replay,
  // starts a game of one's own, and the replay stays out of the history.
  let shared = null;
  if (location.hash.startsWith(marker)) {
    const fragment = location.hash.slice(marker.length);
    history.replaceState(history.state, '', location.pathname + location.search);
    shared = replayOfLink(fragment);
    shared.catch(() => {});
    Module.vornaSharedLink = true;
    Module.vornaReplayFile = sharedPath;
  }

  // A link opened in the tab of a page already open changes only its fragment: the page starts
  // over to watch it, once what the game saved is stored; a game under way asks first.
  window.addEventListener('hashchange', () => {
    if (location.hash.startsWith(marker)) {
      const unlessInGame = Module.vornaUnlessInGame || ((go) => go());
      unlessInGame(() => {
        const saved = Module.vornaSaved ? Module.vornaSaved() : Promise.resolve();
        saved.then(() => location.reload());
      });
    }
  });

  let refused = false;
  const replayEnded = Module.vornaReplayEnded;
  Module.vornaReplayEnded = (figures, problem) => {
    refused = !figures;
    if (replayEnded) {
      replayEnded(figures, problem);
    }
  };

  const gameEnded = Module.onGameEnded;
  Module.onGameEnded = (status) => {
    if (gameEnded) {
      gameEnded(status);
    }
    const again = document.getElementById('again');
    if (Module.vornaSharedLink && again) {
      again.textContent = 'Play a game of your own';
    }
  };

  if (typeof Module.preRun === 'function') {
    Module.preRun = [Module.preRun];
  }
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    if (!shared) {
      return;
    }
    // The program waits for the replay; a link that carries none is said as a refused file
    // is, and no program starts.
    addRunDependency('vorna-shared-replay');
    shared.then((bytes) => {
      FS.writeFile(sharedPath, bytes);
      removeRunDependency('vorna-shared-replay');
    }, (error) => {
      const why = error instanceof Refusal ? error.message : 'the link is damaged';
      console.warn('vorna: the link was refused:', error);
      Module.vornaReplayEnded('', 'refused: ' + why);
      Module.onGameEnded(3);
      const again = document.getElementById('again');
      if (again) {
        again.focus();
      }
    });
  });

  // ---- Sharing ---------------------------------------------------------------------------------
  // The link to this page's own address with the replay in its fragment.
  async function linkOf(bytes) {
    const url = new URL(location.href);
    url.hash = marker.slice(1) + base64url(await pack(bytes));
    return url.href;
  }

  function say(text, extra) {
    if (Module.vornaShowNote) {
      Module.vornaShowNote(text, [], extra);
    }
  }

  // The link in a note, selected, to be copied by hand where the clipboard refuses it.
  function showLink(text, link) {
    const field = document.createElement('input');
    field.id = 'share-link';
    field.type = 'text';
    field.readOnly = true;
    field.value = link;
    field.setAttribute('aria-label', 'The link to this game');
    Module.vornaShowNote(text, [['OK', () => {}]], field);
    field.focus({preventScroll: true});
    field.select();
  }

  async function shareGame() {
    const watched = Module.vornaReplayFile && !refused;
    let bytes = null;
    try {
      bytes = FS.readFile(watched ? Module.vornaReplayFile : '/player/last.vrp');
    } catch {
      bytes = null;
    }
    if (!bytes || (Module.vornaReplayFile && refused)) {
      say(Module.vornaReplayFile ? 'This replay was refused: there is no game to share.'
                                 : 'No game has been played here yet.');
      return;
    }
    if (!canPack()) {
      say('This browser cannot make a link of a game: "Download it" gives the replay as a file.');
      return;
    }
    const link = await linkOf(bytes);
    if (link.length - link.indexOf('#') - marker.length > longestFragment) {
      say('This game is too long for a link: "Download it" gives the replay as a file.');
      return;
    }
    if (typeof navigator.share === 'function') {
      try {
        await navigator.share({title: 'Vorna', text: 'A game of Vorna', url: link});
        return;
      } catch (error) {
        if (error && error.name === 'AbortError') {
          return;  // the player changed their mind
        }
      }
    }
    let copied = false;
    try {
      await navigator.clipboard.writeText(link);
      copied = true;
    } catch {
      copied = false;
    }
    showLink(copied ? 'The link to this game is copied:' : 'Copy the link to this game:', link);
  }

  Module.vornaShareGame = shareGame;
  const button = document.getElementById('share');
  if (button) {
    button.addEventListener('click', () => {
      button.blur();
      shareGame().catch((error) => say(`The link could not be made (${error.name}).`));
    });
  }
})();
