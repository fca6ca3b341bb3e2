// The world table, served at the page's own address (vorna-rank): after the high-score table
// of a game, an offer to send that game, which shows what would be sent and sends only when the
// player says so; and the "World table" view (all time, this month, this week, today's game),
// each of its rows watchable in the page. Names from the table are put in as text, never as
// markup. While the view is open the game stands still, as when the page is hidden.
(function () {
  'use strict';
  const longestReplay = 4 << 20;  // the program refuses anything longer
  const longestName = 20;          // the game's name entry keeps as many
  const askLimitMs = 8000;         // the table, a replay, the health check
  const sendLimitMs = 90000;       // a send waits for the server to play the game through
  const nameKey = 'vorna-world-name';
  const unreachable = 'The world table cannot be reached: none answers at this page\'s ' +
                      'address, or the network is down.';

  // ---- Asking the server ---------------------------------------------------------------------
  function limitSignal(ms) {
    if (typeof AbortSignal.timeout === 'function') {
      return AbortSignal.timeout(ms);
    }
    const abort = new AbortController();
    setTimeout(() => abort.abort(), ms);
    return abort.signal;
  }

  // The answer as {status, body} (body the JSON, or null), or null when nothing answered.
  async function ask(path, options = {}, ms = askLimitMs) {
    let response;
    try {
      response = await fetch(path, Object.assign({cache: 'no-store', signal: limitSignal(ms)}, options));
    } catch {
      return null;
    }
    let body = null;
    try {
      body = await response.json();
    } catch {
      body = null;
    }
    return {status: response.status, body, retry: response.headers.get('Retry-After')};
  }

  // Whether a world table answers at this address (a page served without one has none).
  async function tableAnswers() {
    const answer = await ask('api/health');
    return Boolean(answer && answer.status === 200 && answer.body && answer.body.ok === true);
  }

  // Words for an answer that is no entry.
  function whyNot(answer) {
    if (!answer) {
      return unreachable;
    }
    const said = answer.body && typeof answer.body.error === 'string' ? answer.body.error : '';
    if (answer.status === 429 || answer.status === 503) {
      const seconds = Number(answer.retry);
      return 'The world table is busy' + (said ? ` (${said})` : '') + ': try again' +
             (Number.isFinite(seconds) && seconds > 0 ? ` in ${Math.ceil(seconds)} s.` : ' later.');
    }
    if (answer.status === 400 || answer.status === 413 || answer.status === 422) {
      // The reason as the replay player words it ("refused: cut short ...") says "refused" once.
      return 'Refused by the world table: ' +
             (said.replace(/^refused: /, '') || `status ${answer.status}`) + '.';
    }
    if (answer.status === 404 || answer.status === 405) {
      return unreachable;
    }
    return `The world table could not take it (status ${answer.status}` +
           (said ? `: ${said}` : '') + ').';
  }

  // ---- The game just played: its replay, its figures, the name typed for it ------------------
  // The page tells the screens apart by the pictures the game loads: a level's picture starts a
  // game, the name picture is its name entry, the high-score picture after it ends it.
  let playing = false;
  let named = false;

  // The PC's character set, as the game's name entry writes a name, back to text; the bytes
  // no name can hold (controls, frames) are dropped.
  const upperHalf = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»' + '\0'.repeat(48) +
                    'αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
  function pcText(bytes) {
    let text = '';
    for (const b of bytes) {
      const c = b >= 32 && b < 127 ? String.fromCharCode(b) : b >= 128 ? upperHalf[b - 128] : '\0';
      text += c === '\0' ? '' : c;
    }
    return text;
  }

  // The name of the score table's row that holds `points` last: the new entry of this game
  // (entries of equal score keep their order, the new one below them).
  function nameOfScore(points) {
    let bytes;
    try {
      bytes = FS.readFile('/player/vorna.scr');
    } catch {
      return '';
    }
    const lines = [];
    let start = 0;
    for (let i = 0; i + 1 < bytes.length && lines.length < 20; i++) {
      if (bytes[i] === 13) {
        lines.push(bytes.subarray(start, i));
        i += bytes[i + 1] === 10 ? 1 : 0;
        start = i + 1;
      }
    }
    let name = '';
    for (let row = 0; 2 * row + 1 < lines.length; row++) {
      if (Number(pcText(lines[2 * row + 1]).trim()) === points) {
        name = pcText(lines[2 * row]).trim();
      }
    }
    return name;
  }

  function figuresOfLastGame() {
    const ask = Module._vorna_last_game_figures;
    const text = typeof ask === 'function' ? UTF8ToString(ask()).trim() : '';
    const match = /^score (-?\d+) rows (\d+) level (\d+)$/.exec(text);
    return match ? {score: Number(match[1]), rows: Number(match[2]), level: Number(match[3])}
                 : null;
  }

  function gameEnded() {
    let replay = null;
    try {
      replay = FS.readFile('/player/last.vrp');
    } catch {
      replay = null;  // not kept (the storage failed): there is nothing to send
    }
    if (!replay || replay.length === 0 || replay.length > longestReplay) {
      return;
    }
    const figures = figuresOfLastGame();
    let name = figures && named ? nameOfScore(figures.score) : '';
    if (!name) {
      try {
        name = localStorage.getItem(nameKey) || '';
      } catch {
        name = '';
      }
    }
    offerToSend(new Uint8Array(replay), figures, [...name].slice(0, longestName).join(''));
  }

  function watchPictures() {
    if (Module.vornaReplayFile) {
      return;  // a replay being watched is no game of the player's
    }
    const open = FS.open;
    FS.open = function (path) {
      const match = /(?:^|\/)([^/]+)_1\.vrn$/i.exec(typeof path === 'string' ? path : '');
      if (match) {
        const picture = match[1].toLowerCase();
        if (/^lev[0-9]+$/.test(picture)) {
          if (!playing) {
            playing = true;
            named = false;
            withdrawOffer();
          }
        } else if (picture === 'name') {
          named = playing;
        } else if (picture === 'high' && playing) {
          playing = false;
          // Once the program waits at the table, which it has saved with the game's replay.
          setTimeout(gameEnded, 0);
        } else if (picture !== 'high') {
          playing = false;
        }
      }
      return open.apply(this, arguments);
    };
  }
  if (typeof Module.preRun === 'function') {
    Module.preRun = [Module.preRun];
  }
  Module.preRun = Module.preRun || [];
  Module.preRun.push(watchPictures);

  // ---- The offer to send a game --------------------------------------------------------------
  let offer = null;

  function withdrawOffer() {
    if (offer) {
      offer.remove();
      offer = null;
    }
  }

  const sizeText = (bytes) => (bytes < 1000 ? `${bytes} bytes` : `${(bytes / 1000).toFixed(1)} kB`);
  const nameProblem = (name) => {
    const cut = name.trim();
    if (cut.length === 0) {
      return 'Type the name to be shown in the world table (1 to 20 characters).';
    }
    if ([...cut].length > longestName) {
      return 'The name is longer than 20 characters.';
    }
    // eslint-disable-next-line no-control-regex
    return /[\u0000-\u001f\u007f-\u009f]/.test(cut) ? 'The name holds a character no name may hold.' : '';
  };

  function base64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  function element(tag, properties = {}, text = '') {
    const made = document.createElement(tag);
    Object.assign(made, properties);
    if (text) {
      made.textContent = text;
    }
    return made;
  }

  // A line of the page's notes, below the picture: the name (as typed at the name entry, to be
  // changed here), what is sent, and the choice. Nothing goes until "Send" is pressed.
  function offerToSend(replay, figures, name) {
    withdrawOffer();
    const notes = document.getElementById('notes');
    if (!notes) {
      return;
    }
    offer = element('div', {id: 'world-offer'});
    offer.dataset.pageKeys = '';
    offer.setAttribute('role', 'group');
    offer.setAttribute('aria-label', 'Send this game to the world table');
    const heading = element('span', {id: 'world-offer-text'}, 'Send this game to the world table?');
    const label = element('label', {htmlFor: 'world-name'}, 'Your name');
    const field = element('input', {id: 'world-name', type: 'text', value: name,
                                    maxLength: longestName, autocomplete: 'off', spellcheck: false});
    field.setAttribute('autocapitalize', 'words');
    field.setAttribute('enterkeyhint', 'send');
    const what = figures ? `; score ${figures.score}, rows ${figures.rows}, level ${figures.level}` : '';
    const sent = element('span', {id: 'world-offer-what'},
                         `Sent with the name: the whole replay of this game (${sizeText(replay.length)}` +
                         `${what}), which the world table plays through itself.`);
    const problem = element('span', {id: 'world-offer-problem', hidden: true});
    const send = element('button', {id: 'world-send', type: 'button'}, 'Send');
    const later = element('button', {id: 'world-later', type: 'button'}, 'Not now');
    const here = offer;
    const answered = (text, kept) => {
      here.replaceChildren(element('span', {id: 'world-offer-text'}, text));
      here.setAttribute('role', 'status');
      if (kept) {
        const look = element('button', {id: 'world-look', type: 'button'}, 'See the world table');
        look.addEventListener('click', () => {
          withdrawOffer();
          openView('all');
        });
        here.appendChild(look);
      }
      const ok = element('button', {id: 'world-ok', type: 'button'}, 'OK');
      ok.addEventListener('click', () => {
        withdrawOffer();
        document.getElementById('screen').focus({preventScroll: true});
      });
      here.appendChild(ok);
      (kept ? here.querySelector('#world-look') : ok).focus({preventScroll: true});
    };
    const sendIt = async () => {
      const typed = field.value.trim();
      const wrong = nameProblem(typed);
      problem.textContent = wrong;
      problem.hidden = !wrong;
      if (wrong) {
        field.focus({preventScroll: true});
        return;
      }
      send.disabled = true;
      later.disabled = true;
      field.disabled = true;
      heading.textContent = 'Sending this game to the world table…';
      const answer = await ask('api/games', {
        method: 'POST',
        headers: {'Content-Type': 'application/json'},
        body: JSON.stringify({name: typed, replay: base64(replay)}),
      }, sendLimitMs);
      if (offer !== here) {
        return;  // a new game took its place meanwhile
      }
      const entry = answer && answer.body;
      if (answer && (answer.status === 201 || answer.status === 200) && entry && entry.kept) {
        try {
          localStorage.setItem(nameKey, typed);
        } catch {
          // not kept for the next time; this send is done all the same
        }
        const row = Number.isInteger(entry.rank) ? `, row ${entry.rank} of the world table` : '';
        const figuresKept = `score ${entry.score}, rows ${entry.rows}, level ${entry.level}`;
        answered(answer.status === 201 ? `Kept${row} (${figuresKept}).`
                                       : `Already kept${row}: this game was sent before (${figuresKept}).`,
                 true);
      } else {
        answered(whyNot(answer), false);
      }
    };
    send.addEventListener('click', sendIt);
    field.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        sendIt();
      }
    });
    later.addEventListener('click', () => {
      withdrawOffer();
      document.getElementById('screen').focus({preventScroll: true});
    });
    offer.append(heading, label, field, sent, problem, send, later);
    notes.prepend(offer);
    // Whether there is a table to send to is known before the player chooses: without one the
    // offer says so in place of its button.
    tableAnswers().then((answers) => {
      if (answers || offer !== here || send.disabled) {
        return;
      }
      heading.textContent = 'This game cannot be sent from here: no world table answers at ' +
                            'this page\'s address, or the network is down.';
      send.disabled = true;
      send.textContent = 'No world table here';
      // Nothing to fill in or send then, and the sentence says why: the note stays short
      // enough for a phone turned on its side.
      for (const part of [label, field, sent, send]) {
        part.hidden = true;
      }
      later.textContent = 'OK';
    });
  }

  // ---- The view ------------------------------------------------------------------------------
  const periods = {all: 'All time', month: 'This month', week: 'This week', day: 'Today\'s game'};
  const empty = {all: 'No game has been kept yet.', month: 'No game has been kept this month yet.',
                 week: 'No game has been kept this week yet.',
                 day: 'No game of today has been kept yet.'};
  let view = null;
  let shown = 'all';
  let asking = 0;  // the latest request for a table; older answers are dropped

  function say(text) {
    document.getElementById('world-status').textContent = text;
  }

  function rowButton(entry) {
    const button = element('button', {type: 'button', className: 'world-row'});
    button.dataset.id = entry.id;
    const cells = [['rank', String(entry.rank)], ['name', entry.name], ['score', String(entry.score)],
                   ['rows', String(entry.rows)], ['level', String(entry.level)]];
    // (No destructuring in a for-of: the build's minifier drops it.)
    for (const cell of cells) {
      button.appendChild(element('span', {className: 'world-' + cell[0]}, cell[1]));
    }
    button.setAttribute('aria-label', `Watch the game of ${entry.name}, row ${entry.rank}: ` +
                        `score ${entry.score}, rows ${entry.rows}, level ${entry.level}`);
    button.addEventListener('click', () => watchEntry(entry));
    return button;
  }

  const sane = (entry) => entry && typeof entry.id === 'string' && /^[0-9a-f]{16}$/.test(entry.id) &&
                          typeof entry.name === 'string' && Number.isInteger(entry.rank) &&
                          Number.isInteger(entry.score) && Number.isInteger(entry.rows) &&
                          Number.isInteger(entry.level);

  // Beside the day's table, a way into the day's game itself: the page's own "Today's game",
  // which asks first when a game is under way.
  function showTodayOffer(period) {
    const slot = document.getElementById('world-today');
    const start = document.getElementById('daily');
    if (!slot) {
      return;
    }
    slot.replaceChildren();
    if (period !== 'day' || !start) {
      return;
    }
    const play = element('button', {type: 'button', id: 'world-play-today'}, "Play today's game");
    play.addEventListener('click', () => {
      closeView();
      start.click();
    });
    slot.appendChild(play);
  }

  async function showTable(period) {
    shown = period;
    for (const tab of view.querySelectorAll('[role="tab"]')) {
      const chosen = tab.dataset.period === period;
      tab.setAttribute('aria-selected', String(chosen));
      tab.tabIndex = chosen ? 0 : -1;
    }
    showTodayOffer(period);
    const list = document.getElementById('world-rows');
    list.replaceChildren();
    say('Asking the world table…');
    const mine = ++asking;
    const answer = await ask('api/table?period=' + period);
    if (mine !== asking) {
      return;
    }
    const rows = answer && answer.status === 200 && answer.body && Array.isArray(answer.body.rows)
                     ? answer.body.rows.filter(sane).slice(0, 100) : null;
    if (!rows) {
      say(answer && answer.status === 200 ? 'The world table answered with something else than a table.'
                                          : whyNot(answer));
      return;
    }
    say(rows.length === 0 ? empty[period] : `${periods[period]}: the best ${rows.length}. ` +
                                            'Choose a game to watch it.');
    for (const entry of rows) {
      const item = element('li');
      item.appendChild(rowButton(entry));
      list.appendChild(item);
    }
  }

  // The entry's replay fetched and watched as a replay file is: the page starts over with it
  // (a game under way asks first).
  async function watchEntry(entry) {
    say(`Fetching the game of ${entry.name}…`);
    let bytes = null;
    let status = 0;
    try {
      const response = await fetch('api/games/' + entry.id,
                                   {cache: 'no-store', signal: limitSignal(askLimitMs)});
      status = response.status;
      if (response.ok) {
        bytes = new Uint8Array(await response.arrayBuffer());
      }
    } catch {
      bytes = null;
    }
    if (!bytes) {
      say(status ? `The game of ${entry.name} could not be fetched (status ${status}).` : unreachable);
      return;
    }
    if (bytes.length === 0 || bytes.length > longestReplay) {
      say(`The game of ${entry.name} is no replay the page can watch.`);
      return;
    }
    closeView();
    const watch = async () => {
      if (Module.vornaSaved) {
        await Module.vornaSaved();
      }
      Module.vornaWatchReplay('file:' + base64(bytes));
    };
    (Module.vornaUnlessInGame || ((go) => go()))(watch);
  }

  function openView(period = shown) {
    view = document.getElementById('world-view');
    if (!view) {
      return;
    }
    if (!view.open) {
      if (Module.vornaCover) {
        Module.vornaCover(true);
      }
      view.showModal();
    }
    showTable(period);
    view.querySelector(`[data-period="${period}"]`).focus({preventScroll: true});
  }

  function closeView() {
    if (view && view.open) {
      view.close();
    }
  }

  function setUpView() {
    view = document.getElementById('world-view');
    const button = document.getElementById('world');
    if (!view || !button) {
      return;
    }
    button.addEventListener('click', () => {
      button.blur();
      openView();
    });
    view.addEventListener('close', () => {
      asking++;
      if (Module.vornaCover) {
        Module.vornaCover(false);
      }
      document.getElementById('screen').focus({preventScroll: true});
    });
    document.getElementById('world-close').addEventListener('click', closeView);
    const tabs = [...view.querySelectorAll('[role="tab"]')];
    for (const tab of tabs) {
      tab.addEventListener('click', () => showTable(tab.dataset.period));
    }
    // The arrows move along the tabs, and up and down the rows.
    view.addEventListener('keydown', (event) => {
      const at = document.activeElement;
      const step = {ArrowLeft: -1, ArrowRight: 1, ArrowUp: -1, ArrowDown: 1}[event.key];
      if (!step) {
        return;
      }
      if (tabs.includes(at) && (event.key === 'ArrowLeft' || event.key === 'ArrowRight')) {
        const next = tabs[(tabs.indexOf(at) + step + tabs.length) % tabs.length];
        next.focus();
        next.click();
        event.preventDefault();
      } else if (at && at.classList.contains('world-row')) {
        const rows = [...view.querySelectorAll('.world-row')];
        const next = rows[rows.indexOf(at) + step];
        if (next) {
          next.focus();
        }
        event.preventDefault();
      } else if (tabs.includes(at) && event.key === 'ArrowDown') {
        const first = view.querySelector('.world-row');
        if (first) {
          first.focus();
        }
        event.preventDefault();
      }
    });
  }
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', setUpView);
  } else {
    setUpView();
  }

  Module.vornaWorldTable = {openView, closeView, offerToSend};
})();
