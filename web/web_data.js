// The game's data files for the page, run before the program starts: one tar archive packed with
// gzip (a third of its size, on any host, compressing or not), unpacked into /vorna before the
// game starts.
(function () {
  'use strict';
  const dataFolder = '/vorna';
  const archive = 'vorna-data.tar.gz';

  function field(header, start, length) {
    let end = start;
    while (end < start + length && header[end] !== 0) {
      end++;
    }
    return String.fromCharCode.apply(null, header.subarray(start, end));
  }

  async function unpacked(bytes) {
    // A host that sends the archive with Content-Encoding: gzip hands it over unpacked already.
    if (bytes[0] !== 0x1f || bytes[1] !== 0x8b) {
      return bytes;
    }
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // The plain files of a ustar archive, each under its base name.
  function writeFiles(tar) {
    let count = 0;
    for (let at = 0; at + 512 <= tar.length;) {
      const header = tar.subarray(at, at + 512);
      if (header[0] === 0) {
        break;
      }
      const name = field(header, 0, 100).split('/').pop();
      const size = parseInt(field(header, 124, 12).trim(), 8);
      const type = header[156];
      at += 512;
      if (!Number.isFinite(size) || at + size > tar.length) {
        throw new Error('the data archive is cut short');
      }
      if ((type === 0x30 || type === 0) && name) {
        FS.writeFile(dataFolder + '/' + name, tar.subarray(at, at + size));
        count++;
      }
      at += Math.ceil(size / 512) * 512;
    }
    if (count === 0) {
      throw new Error('the data archive holds no files');
    }
  }

  if (typeof Module.preRun === 'function') {
    Module.preRun = [Module.preRun];
  }
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    FS.mkdir(dataFolder);
    addRunDependency('vorna-data');
    fetch(locateFile(archive)).then((response) => {
      if (!response.ok) {
        throw new Error(`${archive}: ${response.status} ${response.statusText}`);
      }
      // The server answered: whatever fails from here on is the archive itself, cut short or
      // damaged (an unpacking that fails says only "Failed to fetch").
      return response.arrayBuffer().then((buffer) => unpacked(new Uint8Array(buffer)))
          .then(writeFiles).catch((error) => {
            throw new Error(`the game's data is incomplete or damaged (${error.message || error})`);
          });
    }).then(() => {
      removeRunDependency('vorna-data');
    }, (error) => {
      const what = error.message || String(error);
      abort(/incomplete or damaged/.test(what) ? what : `the game's data could not be loaded (${what})`);
    });
  });
})();
