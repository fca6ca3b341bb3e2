// The player's files (vorna.ini, vorna.scr) in the browser's own storage, run before the program
// starts. They live in memory in /player; every file the game saves there is put into
// IndexedDB at once, and the game's next step waits until it is stored (web_device.cpp asks).
// Nothing here waits without a time limit: a refused or stalled save becomes the game's error
// code, as a failed disk does on the desktop. Where the browser keeps nothing (no IndexedDB, a
// private window, a full quota) the game plays on with its files in memory and the page says so
// once. One tab at a time owns the files, so two games never save over each other's scores.
(function () {
  'use strict';
  const folder = '/player';
  // The database, store and record layout of the page's earlier builds, so their saves load.
  const databaseName = '/player';
  const storeName = 'FILE_DATA';
  const databaseVersion = 21;
  const loadLimitMs = 6000;   // opening the database and reading it
  const saveLimitMs = 6000;   // one save
  const lockName = 'vorna-player-files';
  const takeOverKey = 'vorna-take-over';
  const codes = {diskFull: 61, deviceError: 57, notReady: 71};
  const ioError = 29;  // EIO as the browser machine's C library numbers it

  let database = null;      // open while the files are kept
  let nothingStored = true; // no player's file came from storage: this is a first visit
  let anySaved = false;     // a save of this visit reached storage
  let pending = 0;          // saves on their way
  let settledWaiters = [];
  let failure = 0;          // the code of a failed save, until the game takes it
  let saveFailed = false;   // a save failed in this visit (the game ended on it)
  let handedOver = false;   // another tab has the game now
  let lastOpened = null;    // the last file the game opened, for the report of an error
  const stored = new Set(); // the player's files that came from storage
  const damaged = new Set();

  // ---- The page's notice ---------------------------------------------------------------------
  let noticeBox = null;

  // A line of the page's notes (below the picture, never over it) with its buttons; `focus`
  // puts the keyboard on the first.
  function showNotice(text, buttons = [], focus = false) {
    if (!noticeBox) {
      noticeBox = document.createElement('div');
      noticeBox.id = 'storage-notice';
      noticeBox.setAttribute('role', 'status');
      const notes = document.getElementById('notes');
      if (notes) {
        notes.appendChild(noticeBox);
      } else {
        noticeBox.style.cssText = 'position:fixed;left:0;right:0;bottom:0;z-index:10;' +
          'display:flex;flex-wrap:wrap;gap:0.6em 1em;align-items:center;justify-content:center;' +
          'padding:0.5em 1em;background:#1c1430;color:#eee;font:15px/1.4 system-ui,sans-serif';
        document.body.appendChild(noticeBox);
      }
    }
    noticeBox.replaceChildren();
    const line = document.createElement('span');
    line.id = 'storage-message';
    line.textContent = text;
    noticeBox.appendChild(line);
    for (const choice of buttons) {
      const label = choice[0];
      const action = choice[1];
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = label;
      button.addEventListener('click', () => {
        button.disabled = true;
        action();
      });
      noticeBox.appendChild(button);
      if (focus && noticeBox.children.length === 2) {
        button.focus();
      }
    }
    noticeBox.style.display = 'flex';
  }

  // Gone rather than hidden: an empty line of notes is what gives the page's buttons back
  // where a note stands in for them.
  function hideNotice() {
    if (noticeBox) {
      noticeBox.remove();
      noticeBox = null;
    }
  }

  let toldNotKept = false;
  function sayNotKept(why) {
    console.warn('vorna: the player files stay in memory:', why);
    if (!toldNotKept) {
      toldNotKept = true;
      showNotice('Scores and settings will not be kept after this visit: this browser does not ' +
                 'let the page store them.', [['OK', hideNotice]]);
    }
  }

  // ---- Time limits ---------------------------------------------------------------------------
  function storageError(name, text) {
    try {
      return new DOMException(text, name);
    } catch {
      const error = new Error(text);
      error.name = name;
      return error;
    }
  }

  function limited(promise, ms, what) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(
          () => reject(storageError('TimeoutError', `${what} took longer than ${ms / 1000} s`)), ms);
      promise.then((value) => {
        clearTimeout(timer);
        resolve(value);
      }, (error) => {
        clearTimeout(timer);
        reject(error);
      });
    });
  }

  // A promise for a request-based step of IndexedDB, settled by its transaction.
  function transactionDone(transaction) {
    return new Promise((resolve, reject) => {
      transaction.oncomplete = () => resolve();
      transaction.onabort = () => reject(transaction.error ||
                                         storageError('AbortError', 'the browser refused the save'));
    });
  }

  // ---- Loading -------------------------------------------------------------------------------
  function openDatabase() {
    return new Promise((resolve, reject) => {
      const request = indexedDB.open(databaseName, databaseVersion);
      request.onupgradeneeded = () => {
        const db = request.result;
        if (!db.objectStoreNames.contains(storeName)) {
          db.createObjectStore(storeName).createIndex('timestamp', 'timestamp', {unique: false});
        }
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
      // A blocked open waits for the other page to let go; the time limit ends that wait.
    });
  }

  async function readRecords(db) {
    const transaction = db.transaction([storeName], 'readonly');
    const store = transaction.objectStore(storeName);
    const keys = store.getAllKeys();
    const values = store.getAll();
    await transactionDone(transaction);
    return keys.result.map((key, i) => [key, values.result[i]]);
  }

  // A stored record as the earlier builds wrote it: {timestamp: Date, mode, contents}. Only plain
  // files directly in the player's folder are the game's; anything else (the folder's own
  // record, a file below a folder that is gone, a temporary file) is no file of the game.
  function playerName(key) {
    if (typeof key !== 'string' || !key.startsWith(folder + '/')) {
      return null;
    }
    const name = key.slice(folder.length + 1);
    return name && !name.includes('/') && !name.startsWith('.') ? name : null;
  }

  function restore(name, record) {
    const path = folder + '/' + name;
    let contents = record && record.contents;
    if (contents instanceof ArrayBuffer) {
      contents = new Uint8Array(contents);
    }
    const isFile = record && typeof record.mode === 'number' && FS.isFile(record.mode);
    if (!isFile || !(contents instanceof Uint8Array)) {
      // A record the game cannot read back: a read of the file fails as a bad sector does.
      damaged.add(name);
      FS.writeFile(path, new Uint8Array(0));
      const node = FS.lookupPath(path).node;
      node.stream_ops = Object.assign({}, node.stream_ops, {
        read() {
          throw new FS.ErrnoError(ioError);
        },
      });
      console.warn(`vorna: the stored ${name} cannot be read back`);
      return;
    }
    FS.writeFile(path, contents);
    // The time only dates the file; a time that is no date is replaced, the contents kept.
    const time = record.timestamp instanceof Date ? record.timestamp.getTime() : NaN;
    if (Number.isFinite(time)) {
      FS.utime(path, time, time);
    }
  }

  async function loadPlayerFiles(quietly = false) {
    if (typeof indexedDB === 'undefined' || !indexedDB) {
      if (!quietly) {
        sayNotKept('no IndexedDB');
      }
      return;
    }
    let db = null;
    let opening = null;
    try {
      opening = openDatabase();
      db = await limited(opening, loadLimitMs, 'opening the saved files');
      const records = await limited(readRecords(db), loadLimitMs, 'reading the saved files');
      for (const entry of records) {
        const name = playerName(entry[0]);
        if (name !== null) {
          restore(name, entry[1]);
          stored.add(name);
        }
      }
    } catch (error) {
      if (db) {
        db.close();
      } else if (opening) {
        opening.then((late) => late.close(), () => {});
      }
      // Nothing was read, so nothing may be written over what the browser may still hold.
      if (!quietly) {
        sayNotKept(error && error.name ? `${error.name}: ${error.message}` : String(error));
      }
      return;
    }
    database = db;
    nothingStored = stored.size === 0;
    // A later build that changes the database asks to have it: the saves then fail, said so.
    db.onversionchange = () => db.close();
  }

  // ---- Saving --------------------------------------------------------------------------------
  function codeOf(error) {
    if (error && error.name === 'QuotaExceededError') {
      return codes.diskFull;
    }
    if (error && error.name === 'TimeoutError') {
      return codes.notReady;
    }
    return codes.deviceError;
  }

  function settle() {
    if (pending === 0) {
      const waiters = settledWaiters;
      settledWaiters = [];
      waiters.forEach((resolve) => resolve());
    }
  }

  function put(key, record) {
    const transaction = database.transaction([storeName], 'readwrite');
    const done = transactionDone(transaction);
    if (record === null) {
      transaction.objectStore(storeName).delete(key);
    } else {
      transaction.objectStore(storeName).put(record, key);
    }
    // Committed now rather than when the page's turn ends: the tab may be closing.
    if (transaction.commit) {
      transaction.commit();
    }
    return done;
  }

  function save(path, removed) {
    const name = playerName(path);
    if (name === null || !database || handedOver) {
      return;
    }
    damaged.delete(name);
    let record = null;
    if (!removed) {
      const opened = lastOpened;  // the game's own last file, not this read of it
      const contents = FS.readFile(path);
      lastOpened = opened;
      const info = FS.stat(path);
      record = {timestamp: new Date(info.mtime), mode: info.mode, contents};
    }
    pending++;
    let step;
    try {
      step = put(path, record);
    } catch (error) {
      step = Promise.reject(error);
    }
    limited(step, saveLimitMs, 'saving ' + name).then(() => {
      anySaved = true;
    }, (error) => {
      console.warn(`vorna: ${name} could not be saved:`, error);
      if (nothingStored && !anySaved) {
        // Refused from the very first save: this browser keeps nothing for the page. (Saves
        // on their way at once fail at once, and each lands here.)
        if (database) {
          database.close();
          database = null;
        }
        sayNotKept(`${error.name}: ${error.message}`);
      } else if (!failure) {
        failure = codeOf(error);
        saveFailed = true;
      }
    }).finally(() => {
      pending--;
      settle();
    });
  }

  function absolute(path) {
    return PATH.normalize(path.startsWith('/') ? path : FS.cwd() + '/' + path);
  }

  // Every way a file of the game gets its content ends in a close of a stream opened for
  // writing, or in a rename over it (the game writes a temporary file and renames it).
  function watchPlayerFolder() {
    const rename = FS.rename;
    FS.rename = function (from, to) {
      const result = rename.apply(this, arguments);
      save(absolute(to), false);
      return result;
    };
    const close = FS.close;
    FS.close = function (stream) {
      const path = stream.path;
      const writing = (stream.flags & 3) !== 0;  // O_WRONLY or O_RDWR
      const result = close.apply(this, arguments);
      if (writing && path) {
        save(absolute(path), false);
      }
      return result;
    };
    const unlink = FS.unlink;
    FS.unlink = function (path) {
      const result = unlink.apply(this, arguments);
      save(absolute(path), true);
      return result;
    };
    const open = FS.open;
    FS.open = function (path, flags) {
      const stream = open.apply(this, arguments);
      if (stream && stream.path) {
        const numeric = typeof flags === 'number' ? flags : FS.modeStringToFlags(flags);
        lastOpened = {path: absolute(stream.path), reading: (numeric & 3) === 0};
      }
      return stream;
    };
  }

  // For web_device.cpp: 0 when the game may go on at once, 1 when it must wait first.
  Module.vornaSaveState = () => (pending > 0 || failure !== 0 || handedOver ? 1 : 0);

  // Resolves once every save is stored or has failed (each within its time limit), with the
  // code of a failure or 0; never while another tab has the game, which stands still here.
  Module.vornaSaveWait = () => new Promise((resolve) => {
    const finish = () => {
      if (handedOver) {
        return;
      }
      const code = failure;
      failure = 0;
      resolve(code);
    };
    if (pending > 0) {
      settledWaiters.push(finish);
    } else {
      finish();
    }
  });

  // A file of the player's folder as bytes (a replay to download), or null when it is missing.
  Module.vornaReadPlayerFile = (name) => {
    try {
      return FS.readFile(folder + '/' + name);
    } catch (error) {
      return null;
    }
  };

  // Resolves once everything written so far is stored (or has failed).
  Module.vornaSaved = () => new Promise((resolve) => {
    if (pending > 0) {
      settledWaiters.push(resolve);
    } else {
      resolve();
    }
  });

  // ---- Resetting a saved file ----------------------------------------------------------------
  // Only the file that cannot be used goes; the game makes it anew with its first contents.
  async function resetSavedFile(name) {
    try {
      const db = database || await limited(openDatabase(), loadLimitMs, 'opening the saved files');
      const transaction = db.transaction([storeName], 'readwrite');
      const done = transactionDone(transaction);
      transaction.objectStore(storeName).delete(folder + '/' + name);
      await limited(done, saveLimitMs, 'resetting ' + name);
      location.reload();
    } catch (error) {
      showNotice(`The saved file ${name} could not be reset (${error.name}). The browser's ` +
                 'settings for this site can remove it.');
    }
  }
  const whatItHolds = {'vorna.ini': 'your settings', 'vorna.scr': 'the high scores',
                       'last.vrp': 'the replay of the last game'};

  // The game has ended: a failed save, or a stored file the game could not use, is said in
  // plain words; for a stored file the page offers to start afresh.
  function reportEnd(status) {
    if (status === 0 || handedOver) {
      return;
    }
    if (saveFailed) {
      const why = status === codes.diskFull
          ? "is full. Removing other sites' data in the browser's settings, or freeing space " +
            'on the device, makes room for them'
          : status === codes.notReady ? 'did not answer in time' : 'refused them';
      showNotice(`Your last scores or settings could not be saved (error ${status}): the ` +
                 `browser's storage ${why}.`);
      return;
    }
    // A replay that cannot be watched is said by the page, and costs nothing else.
    if (Module.vornaReplayFile) {
      return;
    }
    const name = lastOpened && lastOpened.reading && playerName(lastOpened.path);
    if (name && (stored.has(name) || damaged.has(name)) && database) {
      const holds = whatItHolds[name] || 'what the game keeps there';
      showNotice(`The saved file ${name} cannot be used (error ${status}). Resetting it ` +
                 `replaces ${holds} with the first ones; the other saved files are kept.`,
                 [[`Reset ${name}`, () => resetSavedFile(name)]], true);
    }
  }
  const gameEnded = Module.onGameEnded;
  Module.onGameEnded = (status) => {
    if (gameEnded) {
      gameEnded(status);
    }
    reportEnd(status);
  };

  // ---- One tab at a time ---------------------------------------------------------------------
  // The tab that holds the lock owns the player's files. A later tab waits a moment (a reload
  // takes over from the page it replaces), then offers to take the game over: the other tab
  // stops, lets its saves finish and gives the lock up, or has it taken when it does not answer.
  const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(lockName) : null;
  let releaseLock = null;

  // A name being entered for the high scores is taken as typed so far, and the table saved,
  // before the game stops here (within the other tab's wait for the lock, hidden or not).
  const finishLimitMs = 2500;
  let finishing = null;
  function finishNameEntry() {
    const root = document.documentElement;
    if (root.dataset.screen !== 'name' || !Module.vornaQueueKey) {
      return Promise.resolve();
    }
    Module.vornaRunHidden(true);
    const id = Module.vornaKeyNumber('hand over');
    const time = performance.now();
    Module.vornaQueueKey({kind: 1, id, code: 'Enter', text: '', numLock: false, time});
    Module.vornaQueueKey({kind: 3, id, code: 'Enter', text: '', numLock: false, time});
    const end = performance.now() + finishLimitMs;
    return new Promise((resolve) => {
      const look = () => {
        if ((root.dataset.screen !== 'name' && pending === 0) || performance.now() > end) {
          Module.vornaRunHidden(false);
          resolve();
        } else {
          setTimeout(look, 50);
        }
      };
      look();
    });
  }

  function handOver() {
    if (handedOver || finishing) {
      return;
    }
    finishing = finishNameEntry().then(() => {
      finishing = null;
      stopHere();
    });
  }

  function stopHere() {
    if (handedOver) {
      return;
    }
    handedOver = true;
    showNotice('The game goes on in another tab.',
               [['Play here instead', () => {
                 sessionStorage.setItem(takeOverKey, '1');
                 location.reload();
               }]]);
    Module.vornaSaved().then(() => {
      if (releaseLock) {
        releaseLock();
        releaseLock = null;
      }
    });
  }

  function requestLock(options) {
    return new Promise((resolve, reject) => {
      navigator.locks.request(lockName, options, (lock) => {
        if (!lock) {
          resolve(false);
          return undefined;
        }
        resolve(true);
        return new Promise((release) => {
          releaseLock = release;
        });
      }).catch((error) => {
        if (releaseLock || handedOver) {
          stopHere();  // taken by another tab that asked and got no answer
        } else {
          reject(error);
        }
      });
    });
  }

  async function lockWithin(ms) {
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), ms);
    try {
      return await requestLock({signal: abort.signal});
    } catch {
      return false;
    } finally {
      clearTimeout(timer);
    }
  }

  async function takeOver() {
    if (channel) {
      channel.postMessage('take-over');
    }
    // The other tab may first finish a name being entered (within its 2.5 s).
    if (!(await lockWithin(5000))) {
      await requestLock({steal: true});
    }
  }

  function ownPlayerFiles() {
    if (!navigator.locks) {
      return Promise.resolve();
    }
    if (channel) {
      channel.onmessage = (event) => {
        if (event.data === 'take-over' && releaseLock) {
          handOver();
        }
      };
    }
    return (async () => {
      if (sessionStorage.getItem(takeOverKey)) {
        sessionStorage.removeItem(takeOverKey);
        await takeOver();
        return;
      }
      if (await lockWithin(1500)) {
        return;
      }
      // Until the player chooses, the game starts by itself once the other tab is closed.
      const waiting = new AbortController();
      await new Promise((resolve) => {
        showNotice('Vorna is already open in another tab. Playing here stops the game there.',
                   [['Play here instead', () => {
                     waiting.abort();
                     hideNotice();
                     takeOver().then(resolve);
                   }]]);
        requestLock({signal: waiting.signal}).then(() => {
          hideNotice();
          resolve();
        }, () => {});
      });
    })();
  }

  // ---- Start ---------------------------------------------------------------------------------
  if (typeof Module.preRun === 'function') {
    Module.preRun = [Module.preRun];
  }
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    FS.mkdir(folder);
    addRunDependency('vorna-player-files');
    if (Module.vornaSharedLink) {
      // A page opened by a shared link only watches it: the player's files are read (the last
      // game is there to watch or download) and never saved, and a game in another tab keeps
      // them.
      loadPlayerFiles(true).finally(() => {
        if (database) {
          database.close();
          database = null;
        }
        removeRunDependency('vorna-player-files');
      });
      return;
    }
    ownPlayerFiles().then(loadPlayerFiles).catch((error) => {
      sayNotKept(String(error));
    }).finally(() => {
      watchPlayerFolder();
      removeRunDependency('vorna-player-files');
    });
  });
})();
