// Writes FILE.gz and FILE.br beside each FILE named on the command line, at
// the strongest settings, for web servers that send a file's compressed copy
// to browsers that take it (./web.sh's server, or a static host set up to).
// The copies are the same for the same input: gzip's header holds no time.
//
// usage: node CompressSite.mjs FILE...
import fs from 'node:fs';
import zlib from 'node:zlib';

for (const file of process.argv.slice(2)) {
  const bytes = fs.readFileSync(file);
  fs.writeFileSync(`${file}.gz`, zlib.gzipSync(bytes, { level: 9 }));
  fs.writeFileSync(`${file}.br`, zlib.brotliCompressSync(bytes, {
    params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  }));
}
