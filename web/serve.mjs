// The game's own web server, which ./web.sh starts: serves one folder (the
// built site) on localhost the way a host should, each file with its content
// type (application/wasm for the game's code) and, when the build wrote a
// brotli or gzip copy beside it and the browser takes that encoding, the
// copy with its Content-Encoding.
//
// usage: node serve.mjs SITE_DIR PORT
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png',
};
// The copies the build writes, best first.
const ENCODINGS = [['br', '.br'], ['gzip', '.gz']];

// The encodings an Accept-Encoding header takes (those without q=0).
export function acceptedEncodings(header) {
  return new Set(String(header || '').split(',').map((part) => part.trim().split(';'))
    .filter(([name, ...params]) => name && !params.some((p) => /^\s*q=0(\.0*)?\s*$/.test(p)))
    .map(([name]) => name.toLowerCase()));
}

// What answers a request for `urlPath` (the part below the folder) from
// `dir`: the file to send, its content type and its encoding (null: as it
// is), or null when there is no such file. A folder's index.html stands for
// the folder.
export function resolveFile(dir, urlPath, acceptEncoding) {
  const root = path.resolve(dir);
  const file = path.join(root, path.normalize(urlPath || '/'));
  if (file !== root && !file.startsWith(root + path.sep)) return null;
  const target = fs.existsSync(file) && fs.statSync(file).isDirectory() ? path.join(file, 'index.html') : file;
  if (!fs.existsSync(target) || !fs.statSync(target).isFile()) return null;
  const type = TYPES[path.extname(target)] || 'application/octet-stream';
  const accepted = acceptedEncodings(acceptEncoding);
  for (const [encoding, suffix] of ENCODINGS) {
    if (accepted.has(encoding) && fs.existsSync(target + suffix)) {
      return { file: target + suffix, type, encoding };
    }
  }
  return { file: target, type, encoding: null };
}

// The headers that go with a resolved file of `length` bytes.
export function headersFor(found, length) {
  const headers = { 'Content-Type': found.type, 'Content-Length': length, 'Cache-Control': 'no-cache',
    Vary: 'Accept-Encoding' };
  if (found.encoding) headers['Content-Encoding'] = found.encoding;
  return headers;
}

export function createSiteServer(dir) {
  return http.createServer((req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    let urlPath;
    try {
      urlPath = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    const found = resolveFile(dir, urlPath, req.headers['accept-encoding']);
    if (!found) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('Not found\n');
      return;
    }
    const bytes = fs.readFileSync(found.file);
    res.writeHead(200, headersFor(found, bytes.length));
    res.end(req.method === 'HEAD' ? undefined : bytes);
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [dir, port] = process.argv.slice(2);
  if (!dir || !/^\d+$/.test(port || '')) {
    console.error('usage: node serve.mjs SITE_DIR PORT');
    process.exit(2);
  }
  const server = createSiteServer(dir);
  server.on('error', (e) => {
    console.error(e.code === 'EADDRINUSE'
      ? `web.sh: port ${port} is in use (another server?); pick another with QUIB_WEB_PORT=...`
      : `web.sh: cannot serve on port ${port}: ${e.message}`);
    process.exit(1);
  });
  server.listen(Number(port), '127.0.0.1', () => {
    console.log(`Serving the game at http://localhost:${port}/ (Ctrl+C stops)`);
  });
}
