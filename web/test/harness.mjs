// What the browser tests and the frame-cost measure share: a local web server
// for the site, the test pages and broken copies of the site, a slow one that
// sends the site compressed, and headless chromium with software WebGL 2.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { TYPES, headersFor, resolveFile } from '../serve.mjs';

export const HANG_GUARD_MS = 120000;


// Serves each folder of `roots` under its name: /site/index.html is
// roots.site/index.html. A file named in `held` is sent in part (the first
// `fraction` of it) and finished only when its release() is called, so a
// page can be seen while it downloads.
export async function startServer(roots) {
  const held = new Map();
  const server = http.createServer((req, res) => {
    const url = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const [, root, ...rest] = url.split('/');
    const dir = roots[root];
    const file = dir && path.join(dir, rest.join('/') || 'index.html');
    if (!file || !file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    const bytes = fs.readFileSync(file);
    res.writeHead(200, {
      'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Content-Length': bytes.length, 'Cache-Control': 'no-store',
    });
    const hold = held.get(url);
    if (!hold) {
      res.end(bytes);
      return;
    }
    const cut = Math.floor(bytes.length * hold.fraction);
    res.write(bytes.subarray(0, cut));
    hold.waiting.push(() => res.end(bytes.subarray(cut)));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    port: server.address().port,
    // Holds `urlPath` at `fraction` of its bytes; returns its release().
    hold(urlPath, fraction) {
      const entry = { fraction, waiting: [] };
      held.set(urlPath, entry);
      return () => { held.delete(urlPath); entry.waiting.splice(0).forEach((finish) => finish()); };
    },
    // Serves `dir` under /name/ from now on.
    addRoot(name, dir) { roots[name] = dir; },
    close() { server.closeAllConnections(); server.close(); },
  };
}

// Serves `dir` as a compressing host on a slow link: every file in the one
// `encoding` (gzip or br) the build wrote beside it, all responses sharing
// `bytesPerSecond`. pauseAt(n) stops sending once n bytes of the game's
// files (all but the pages and the icon) have gone out, and resolves then;
// resume() goes on.
export async function startThrottledServer(dir, { encoding, bytesPerSecond }) {
  const TICK_MS = 10;
  const sending = [];
  let sent = 0;
  let pause = null;
  let paused = false;
  const server = http.createServer((req, res) => {
    const urlPath = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const found = resolveFile(dir, urlPath, encoding);
    if (!found) {
      res.writeHead(404).end();
      return;
    }
    const bytes = fs.readFileSync(found.file);
    res.writeHead(200, headersFor(found, bytes.length));
    sending.push({ res, bytes, at: 0, counted: !/\.(html|png)$/.test(urlPath) });
  });
  const timer = setInterval(() => {
    let budget = Math.round((bytesPerSecond * TICK_MS) / 1000);
    while (!paused && budget > 0 && sending.length > 0) {
      const share = Math.max(1, Math.floor(budget / sending.length));
      let moved = 0;
      for (const entry of [...sending]) {
        let n = Math.min(share, budget, entry.bytes.length - entry.at);
        if (pause && entry.counted) n = Math.min(n, pause.at - sent);
        if (n > 0) {
          entry.res.write(entry.bytes.subarray(entry.at, entry.at + n));
          entry.at += n;
          budget -= n;
          moved += n;
          if (entry.counted) sent += n;
        }
        if (entry.at >= entry.bytes.length) {
          entry.res.end();
          sending.splice(sending.indexOf(entry), 1);
        }
        if (pause && sent >= pause.at) {
          paused = true;
          pause.reached();
          pause = null;
          break;
        }
      }
      if (moved === 0) break;
    }
  }, TICK_MS);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    pauseAt(bytes) { return new Promise((reached) => { pause = { at: bytes, reached }; }); },
    resume() { paused = false; },
    close() { clearInterval(timer); server.closeAllConnections(); server.close(); },
  };
}

// The GPU process draws in software, which on a loaded machine can keep it
// busy long enough for Chromium's watchdog to kill it; once it has crashed a
// few times Chromium turns WebGL off for the rest of the run (seen once:
// every page failed to create its context). So no watchdog and no crash
// limit; shared memory goes through /tmp, as several browsers may run.
export function launchBrowser(extraArgs = [], viewport = { width: 1100, height: 900 }) {
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--autoplay-policy=no-user-gesture-required', '--disable-gpu-watchdog',
    '--disable-gpu-process-crash-limit', '--disable-dev-shm-usage', ...extraArgs];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: process.env.QUIB_CHROMIUM || '/usr/bin/chromium',
    headless: true, // the new headless mode
    args,
    defaultViewport: viewport,
    protocolTimeout: HANG_GUARD_MS,
  });
}

// The CPU time the GPU process has used so far, in milliseconds.
export async function gpuProcessMilliseconds(browserSession) {
  const info = await browserSession.send('SystemInfo.getProcessInfo');
  return 1000 * info.processInfo.filter((p) => p.type === 'GPU')
    .reduce((sum, p) => sum + p.cpuTime, 0);
}
