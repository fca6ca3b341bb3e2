// Shortens the local names of the linked script and drops what it never uses, in place:
//   node web_shorten.cjs vorna.js
// The names the page, the program and the tests share (Module, FS, and every property) are
// top-level or properties, which stay as they are.
'use strict';
const {readFileSync, writeFileSync} = require('node:fs');
const {minify} = require('terser');

const file = process.argv[2];
minify(readFileSync(file, 'utf8'), {ecma: 2020, compress: {passes: 2}, mangle: true, toplevel: false})
  .then((result) => writeFileSync(file, result.code))
  .catch((error) => {
    console.error(`web_shorten.cjs: ${file}: ${error.message || error}`);
    process.exit(1);
  });
