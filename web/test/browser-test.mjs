// Plays the browser build in headless chromium (software WebGL 2) and checks
// what a visitor sees: the page starts without console errors, frames match
// the desktop's golden pictures, the keys walk, speed up and blink the
// figure, the game clock runs 60 frames per second of page time whatever the
// display's rate and on one a little off 60 Hz runs one frame per callback,
// the canvas fits the window on whole device pixels, the progress bar moves
// with the download on a compressing host, every failure to download or
// start shows its screen with a way on, Escape ends the game and Play again
// starts a new one, only the game's keys lose their default action, a lost
// context shows its screen, the figure is drawn with the plain program, and
// ./web.sh serves the site compressed.
//
// The page holds its frame loop at a frame the test names (Module._quib_hold_at),
// or the test replaces the page's animation frame and clock before it loads,
// so every verdict counts frames and page time, never seconds. Timeouts only
// guard against a hang.
//
// usage: node browser-test.mjs SITE_DIR GOLDEN_DIR [OUTPUT_DIR]
//   QUIB_CHROMIUM    the browser (default /usr/bin/chromium)
//   QUIB_TEST_PAGES  the test pages' folder (default: test-pages beside SITE_DIR)
//   QUIB_WEB_SHOT    also write the README screenshot to this path
// Screenshots of each screen go to OUTPUT_DIR/screens/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { PNG } from 'pngjs';
import { KnownDevices } from 'puppeteer-core';
import { HANG_GUARD_MS, launchBrowser, startServer, startThrottledServer } from './harness.mjs';

const [siteArg, goldenDir, outputDir = 'browser-output'] = process.argv.slice(2);
if (!siteArg || !goldenDir) {
  console.error('usage: node browser-test.mjs SITE_DIR GOLDEN_DIR [OUTPUT_DIR]');
  process.exit(2);
}
const siteDir = path.resolve(siteArg);
const testPagesDir = path.resolve(process.env.QUIB_TEST_PAGES || path.join(siteDir, '..', 'test-pages'));
const screensDir = path.join(outputDir, 'screens');
const repoDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

// The desktop golden frames' comparison (tests/game/GoldenFrameTest.cpp):
// frames halved by 2 x 2 averages, at most MAX_DIFFERING pixels beyond
// CHANNEL_TOLERANCE in a colour channel.
const CHANNEL_TOLERANCE = 12;
const MAX_DIFFERING = 16;
// The walking step at speed 1 on the 1024 x 768 screen: 3.3 * 1.1008.
const STEP = 3.3 * 1.1008;
// Page frames within which a failure must be on screen: far more than the
// few a local download and a compile take, far fewer than "forever".
const FAILURE_FRAMES = 600;
// What a web server needs, and nothing else: each file but the icon with its
// gzip and brotli copies.
const COMPRESSED_FILES = ['assets.data', 'assets.js', 'index.html', 'quib.js', 'quib.wasm'];
const SITE_FILES = ['favicon.png', ...COMPRESSED_FILES.flatMap((f) => [f, `${f}.br`, `${f}.gz`])].sort();

let server;
let browser;
const brokenDir = path.join(outputDir, 'broken-sites');

// Copies of the site, each broken one way.
function makeBrokenSites() {
  const sites = {
    'no-wasm': (dir) => fs.rmSync(path.join(dir, 'quib.wasm')),
    'short-wasm': (dir) => {
      const file = path.join(dir, 'quib.wasm');
      fs.writeFileSync(file, fs.readFileSync(file).subarray(0, 100000));
    },
    // Of the right size, but no WebAssembly.
    'bad-wasm': (dir) => {
      const file = path.join(dir, 'quib.wasm');
      const bytes = fs.readFileSync(file);
      bytes.fill(0x2a, 0, 8);
      fs.writeFileSync(file, bytes);
    },
    'no-data': (dir) => fs.rmSync(path.join(dir, 'assets.data')),
    'short-data': (dir) => {
      const file = path.join(dir, 'assets.data');
      fs.writeFileSync(file, fs.readFileSync(file).subarray(0, 1000));
    },
    'no-js': (dir) => fs.rmSync(path.join(dir, 'quib.js')),
    'slow': () => {},
  };
  const roots = {};
  for (const [name, breakIt] of Object.entries(sites)) {
    const dir = path.join(brokenDir, name);
    fs.rmSync(dir, { recursive: true, force: true });
    fs.cpSync(siteDir, dir, { recursive: true });
    breakIt(dir);
    roots[name] = path.resolve(dir);
  }
  return roots;
}

before(async () => {
  fs.mkdirSync(screensDir, { recursive: true });
  server = await startServer({ site: siteDir, 'test-pages': testPagesDir, ...makeBrokenSites() });
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

async function settled(page) {
  await page.waitForFunction(() => document.body.dataset.state !== 'loading',
    { polling: 50, timeout: HANG_GUARD_MS });
}

// Opens `url` (below the server, or a whole URL) and waits until start-up has ended
// (running or failed). Console errors, WebGL errors, uncaught exceptions and
// failed requests are collected in `problems`. `beforeLoad` runs in the
// page before its own scripts; `prepare` gets the page before it loads.
async function open(url, { on = browser, beforeLoad = null, wait = true, prepare = null } = {}) {
  const page = await on.newPage();
  if (prepare) await prepare(page);
  const problems = [];
  const log = [];
  page.on('console', (m) => {
    log.push(m.text());
    // Chromium reports WebGL errors as warnings; its performance notes are not errors.
    const glError = m.type() === 'warn' && /GL_INVALID|WebGL: /.test(m.text());
    if (m.type() === 'error' || glError) problems.push(`${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`exception: ${e.message}`));
  page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()} (${r.failure()?.errorText})`));
  page.on('dialog', (d) => { problems.push(`dialog: ${d.message()}`); d.dismiss(); });
  // Page frames since the page began, to bound how long a screen takes.
  await page.evaluateOnNewDocument(() => {
    window.__pageFrames = 0;
    const tick = () => { window.__pageFrames++; requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
  });
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  await page.goto(/^http:/.test(url) ? url : `${server.url}/${url}`, { timeout: HANG_GUARD_MS });
  if (wait) await settled(page);
  const state = await page.evaluate(() => document.body.dataset.state);
  return { page, problems, log, state };
}

async function openGame(url = 'site/index.html?hold=0', options = {}) {
  const session = await open(url, options);
  assert.equal(session.state, 'running', `start-up failed: ${session.log.join('\n')}`);
  return session;
}

// Lets the loop run until `frames` frames have been run in all, then holds.
async function runTo(page, frames) {
  await page.evaluate((n) => Module._quib_hold_at(n), frames);
  await page.waitForFunction((n) => Module._quib_frames_run() >= n,
    { polling: 'raf', timeout: HANG_GUARD_MS }, frames);
  assert.equal(await page.evaluate(() => Module._quib_frames_run()), frames);
}

async function playerState(page) {
  return page.evaluate(() => ({
    x: Module._quib_player_x(),
    mirrored: Module._quib_player_mirrored() === 1,
    speed: Module._quib_player_speed(),
  }));
}

// Replaces the page's animation frame and clock: callbacks run only when the
// test calls __clock.frameAt(t) or run(hz, seconds), with t as their
// timestamp; performance.now() reads t too, or later when the test makes a
// callback run late (a busy page runs its callbacks after the frame began).
function fakeClock() {
  let stamp = 0;
  let now = 0;
  let queue = [];
  performance.now = () => now;
  window.requestAnimationFrame = (callback) => { queue.push(callback); return queue.length; };
  window.cancelAnimationFrame = () => {};
  // Small deterministic noise in [0, 1).
  let seed = 12345;
  const noise = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648; };
  window.__clock = {
    // One animation frame with timestamp t (ms), run lateMs after it.
    frameAt(t, lateMs = 0) {
      stamp = t;
      now = t + lateMs;
      const due = queue;
      queue = [];
      for (const callback of due) callback(t);
    },
    // Animation frames at `hz` for `seconds` after the last one. Options:
    // jitterMs moves each timestamp by up to that much either way, lateMs
    // runs each callback up to that much after its timestamp, firstMs moves
    // the first timestamp that much later (the rest stay on the display's
    // grid). Returns how many callbacks ran how many game frames.
    run(hz, seconds, { jitterMs = 0, lateMs = 0, firstMs = 0 } = {}) {
      const start = stamp;
      const count = Math.round(hz * seconds);
      const frames = { 0: 0, 1: 0, 2: 0, more: 0 };
      for (let i = 1; i <= count; i++) {
        const jitter = jitterMs * (2 * noise() - 1) + (i === 1 ? firstMs : 0);
        const before = window.Module._quib_frames_run();
        this.frameAt(start + (1000 * i) / hz + jitter, lateMs * noise());
        const ran = window.Module._quib_frames_run() - before;
        frames[ran in frames ? ran : 'more']++;
      }
      return frames;
    },
    pause(ms) { stamp += ms; now = stamp; },
  };
}

// Opens the game with the test's clock (see fakeClock), before frame 1.
function openClocked(options = {}) {
  return openGame('site/index.html', { beforeLoad: fakeClock, ...options });
}

// On a page opened with the test's clock: 60 Hz animation frames (one game
// frame each, every one drawn, as on the desktop) until `frames` have run.
async function clockTo(page, frames) {
  const run = await page.evaluate(() => Module._quib_frames_run());
  assert.ok(run <= frames, `${run} frames have run already`);
  await page.evaluate((n) => window.__clock.run(60, n / 60), frames - run);
  assert.equal(await page.evaluate(() => Module._quib_frames_run()), frames);
}

// Runs to `frames` on a page with the test's clock and returns the canvas
// as it shows that frame, halved the way the desktop golden test halves its
// frames (2 x 2 averages, alpha 255).
async function frameAt(page, frames) {
  await clockTo(page, frames);
  const url = await page.evaluate(() => document.getElementById('canvas').toDataURL('image/png'));
  const full = PNG.sync.read(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
  const w = full.width, h = full.height, hw = w / 2, hh = h / 2;
  const half = Buffer.alloc(hw * hh * 4);
  for (let y = 0; y < hh; y++) {
    for (let x = 0; x < hw; x++) {
      for (let c = 0; c < 4; c++) {
        let sum = 0;
        for (let dy = 0; dy < 2; dy++)
          for (let dx = 0; dx < 2; dx++) sum += full.data[((2 * y + dy) * w + 2 * x + dx) * 4 + c];
        half[(y * hw + x) * 4 + c] = c === 3 ? 255 : Math.floor((sum + 2) / 4);
      }
    }
  }
  return { width: hw, height: hh, data: half };
}

function readPng(file) {
  const png = PNG.sync.read(fs.readFileSync(file));
  return { width: png.width, height: png.height, data: png.data };
}

function writePng(file, frame) {
  const png = new PNG({ width: frame.width, height: frame.height });
  frame.data.copy(png.data);
  fs.writeFileSync(file, PNG.sync.write(png));
}

function countDiffering(a, b) {
  if (a.width !== b.width || a.height !== b.height) return a.width * a.height + 1;
  let count = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    for (let c = 0; c < 3; c++) {
      if (Math.abs(a.data[i + c] - b.data[i + c]) > CHANNEL_TOLERANCE) { count++; break; }
    }
  }
  return count;
}

// Asserts that `frame` matches the golden `name`; on a mismatch the actual
// frame is written to the output folder.
function assertMatchesGolden(name, frame, label = name) {
  const golden = readPng(path.join(goldenDir, `${name}.png`));
  const differing = countDiffering(golden, frame);
  console.log(`# ${label}: ${differing} pixels differ from the desktop frame`);
  if (differing > MAX_DIFFERING) {
    const actual = path.join(outputDir, `${label}-browser.png`);
    writePng(actual, frame);
    assert.fail(`${label}: ${differing} pixels differ by more than ${CHANNEL_TOLERANCE} ` +
      `(at most ${MAX_DIFFERING} may); actual in ${actual}`);
  }
}

async function screenshot(page, name) {
  const file = path.join(screensDir, `${name}.png`);
  await page.screenshot({ path: file });
  console.log(`# screenshot: ${file}`);
}

async function screenShown(page) {
  return page.evaluate(() => ({
    state: document.body.dataset.state,
    screen: document.body.dataset.screen,
    title: document.getElementById('title').textContent,
    detail: document.getElementById('detail').textContent,
    button: document.getElementById('action').hidden ? null : document.getElementById('action').textContent,
    link: document.getElementById('link').hidden ? null : document.getElementById('link').href,
    focused: document.activeElement.id,
    panelVisible: getComputedStyle(document.getElementById('panel')).display !== 'none',
    canvasVisible: getComputedStyle(document.getElementById('canvas')).visibility !== 'hidden',
  }));
}

test('the site holds what a web server needs, the page its icon, description and fallbacks', async () => {
  assert.deepEqual(fs.readdirSync(siteDir).sort(), SITE_FILES);
  const { page, problems } = await openGame();
  const head = await page.evaluate(() => ({
    icon: document.querySelector('link[rel="icon"]')?.href,
    description: document.querySelector('meta[name="description"]')?.content,
    viewport: document.querySelector('meta[name="viewport"]')?.content,
    noscript: document.querySelector('noscript')?.textContent,
    help: document.getElementById('help').textContent,
  }));
  const icon = await page.evaluate(async (url) => (await fetch(url)).headers.get('Content-Type'), head.icon);
  assert.equal(icon, 'image/png');
  assert.ok(head.description.length > 20, head.description);
  assert.match(head.viewport, /width=device-width/);
  assert.match(head.noscript, /needs JavaScript/);
  for (const control of ['Left / Right', 'W / Q', 'B', 'Escape', 'keyboard']) {
    assert.ok(head.help.includes(control), `the help names ${control}`);
  }
  assert.deepEqual(problems, []);
  await page.close();

  // A touch device hears up front, once and in view, that the game needs a
  // keyboard.
  const release = server.hold('/slow/quib.wasm', 0.4);
  const phone = await open('slow/index.html', {
    prepare: (p) => p.emulate(KnownDevices['iPhone 13']), wait: false,
  });
  await phone.page.waitForFunction(() => !document.getElementById('touch-note').hidden,
    { polling: 50, timeout: HANG_GUARD_MS });
  const notes = await phone.page.evaluate(() => [...document.querySelectorAll('p, h1')]
    .filter((e) => e.checkVisibility() && /touch screen/.test(e.textContent))
    .map((e) => ({ bottom: e.getBoundingClientRect().bottom, vh: innerHeight })));
  release();
  assert.equal(notes.length, 1, `the touch note shows ${notes.length} times`);
  assert.ok(notes[0].bottom <= notes[0].vh, `the note is in view: ${JSON.stringify(notes[0])}`);
  await phone.page.close();
});

test('the page starts, runs from animation frames and logs no console error', async () => {
  const { page, problems } = await openGame();
  assert.equal(await page.evaluate(() => Module._quib_frames_run()), 0, 'held before frame 1');
  // Let it run freely: the animation frame drives the loop.
  await page.evaluate(() => Module._quib_hold_at(-1));
  await page.waitForFunction(() => Module._quib_frames_run() >= 120,
    { polling: 'raf', timeout: HANG_GUARD_MS });
  if (process.env.QUIB_WEB_SHOT) {
    const canvas = await page.$('canvas');
    await canvas.screenshot({ path: process.env.QUIB_WEB_SHOT });
  }
  await screenshot(page, 'running');
  // Frame time, for information only: the CPU side of the frames run so far,
  // and 120 frames back to back up to the GPU's last pixel.
  const cpu = await page.evaluate(() =>
    Module._quib_frame_milliseconds() / Module._quib_frames_run());
  const full = await page.evaluate(() => Module._quib_measure_frames(120));
  console.log(`# frame time in headless chromium: ${cpu.toFixed(2)} ms per game frame ` +
    `(CPU side), ${full.toFixed(2)} ms per frame back to back including the GPU`);
  assert.deepEqual(problems, []);
  await page.close();
});

test('frames match the desktop golden frames', async () => {
  const scenes = [
    { name: 'standing', frames: 30, key: null },
    { name: 'walking-right', frames: 40, key: 'ArrowRight' },
    { name: 'blinking', frames: 6, key: 'b' },
  ];
  for (const scene of scenes) {
    const { page, problems } = await openClocked();
    if (scene.key) await page.keyboard.down(scene.key);
    const frame = await frameAt(page, scene.frames);
    if (scene.key) await page.keyboard.up(scene.key);
    assertMatchesGolden(scene.name, frame);
    assert.deepEqual(problems, [], scene.name);
    await page.close();
  }
});

test('holding Right walks the figure right and mirrors it; releasing it stops', async () => {
  const { page } = await openGame();
  await runTo(page, 10);
  const standing = await playerState(page);
  assert.equal(standing.mirrored, false, 'the figure starts facing left');

  await page.keyboard.down('ArrowRight');
  await runTo(page, 30);
  const walked = await playerState(page);
  assert.ok(Math.abs(walked.x - standing.x - 20 * STEP) < 0.01,
    `20 frames of Right move ${20 * STEP} px, moved ${walked.x - standing.x}`);
  assert.equal(walked.mirrored, true);

  await page.keyboard.up('ArrowRight');
  await runTo(page, 40);
  const stopped = await playerState(page);
  assert.equal(stopped.x, walked.x, 'no step without the key');
  assert.equal(stopped.mirrored, true, 'it keeps facing right');
  await page.close();
});

test('holding "w" speeds the figure up to twice its walking step', async () => {
  const { page } = await openGame();
  await page.keyboard.down('w');
  await runTo(page, 15);
  await page.keyboard.up('w');
  await runTo(page, 16);
  const fast = await playerState(page);
  assert.ok(Math.abs(fast.speed - 2.0) < 1e-5, `speed ${fast.speed} after holding w`);

  await page.keyboard.down('ArrowRight');
  await runTo(page, 26);
  await page.keyboard.up('ArrowRight');
  const walked = await playerState(page);
  const perFrame = (walked.x - fast.x) / 10;
  assert.ok(Math.abs(perFrame - 2 * STEP) < 0.01, `step ${perFrame}, expected ${2 * STEP}`);
  await page.close();
});

test('the blinking frame is one of closed eyes, not the standing pose', async () => {
  // "b" closing the eyes is the blinking golden above; the same frame without
  // "b" must not pass for it, or that match would prove nothing.
  const { page } = await openClocked();
  const open = await frameAt(page, 6);
  await page.close();
  const golden = readPng(path.join(goldenDir, 'blinking.png'));
  const differing = countDiffering(golden, open);
  assert.ok(differing > 2 * MAX_DIFFERING, `only ${differing} pixels differ without "b"`);
});

test('the game clock runs 60 frames per second of page time at 144, 60 and 30 Hz', async () => {
  const walked = {};
  for (const hz of [144, 60, 30]) {
    const { page, problems } = await openClocked();
    await page.evaluate(() => window.__clock.run(60, 1));
    await page.keyboard.down('ArrowRight');
    const before = await page.evaluate(() => ({ frames: Module._quib_frames_run(), x: Module._quib_player_x(),
      drawn: Module._quib_frames_drawn(), callbacks: Module._quib_callbacks() }));
    await page.evaluate((rate) => window.__clock.run(rate, 60), hz);
    const after = await page.evaluate(() => ({ frames: Module._quib_frames_run(), x: Module._quib_player_x(),
      drawn: Module._quib_frames_drawn(), callbacks: Module._quib_callbacks() }));
    const frames = after.frames - before.frames;
    const drawn = after.drawn - before.drawn;
    const callbacks = after.callbacks - before.callbacks;
    walked[hz] = after.x - before.x;
    console.log(`# ${hz} Hz: ${frames} game frames in 60 s (${(frames / 60).toFixed(2)} per second), ` +
      `${drawn} drawn in ${callbacks} callbacks, walked ${walked[hz].toFixed(1)} px`);
    assert.ok(Math.abs(frames - 3600) <= 1, `${hz} Hz: ${frames} frames in 60 s`);
    assert.equal(callbacks, 60 * hz);
    // At most one picture per callback, and one per game frame.
    assert.equal(drawn, Math.min(frames, callbacks), `${hz} Hz: ${drawn} frames drawn`);
    assert.ok(Math.abs(walked[hz] - frames * STEP) < 2, `${hz} Hz: walked ${walked[hz]} px`);

    if (hz === 60) {
      // A hidden tab gets no animation frames; coming back runs on from where it was.
      await page.evaluate(() => { window.__clock.pause(10000); window.__clock.run(60, 1); });
      const resumed = await page.evaluate(() => Module._quib_frames_run());
      assert.ok(Math.abs(resumed - after.frames - 60) <= 1,
        `after a 10 s pause, 1 s ran ${resumed - after.frames} frames`);
    }
    await page.keyboard.up('ArrowRight');
    assert.deepEqual(problems, [], `${hz} Hz`);
    await page.close();
  }
  for (const hz of [144, 30]) {
    assert.ok(Math.abs(walked[hz] - walked[60]) <= STEP + 2,
      `${hz} Hz walked ${walked[hz]} px, 60 Hz ${walked[60]} px`);
  }
  // Below 15 Hz a callback runs at most four frames: the game slows down
  // rather than leaping.
  const { page } = await openClocked();
  await page.evaluate(() => window.__clock.run(60, 1));
  const start = await page.evaluate(() => Module._quib_frames_run());
  await page.evaluate(() => window.__clock.run(10, 10));
  assert.equal(await page.evaluate(() => Module._quib_frames_run()) - start, 400, '10 s at 10 Hz');
  await page.close();
});

test('a display a little off 60 Hz, late callbacks or a late first one run one frame per callback', async () => {
  // Callbacks with 0 or 2 frames make the figure stutter; a display off 60 Hz
  // may need one now and then to keep the game's pace, never a run of them.
  const cases = [
    { label: '59.94 Hz', hz: 59.94, jitterMs: 1 },
    { label: '60.05 Hz', hz: 60.05, jitterMs: 1 },
    { label: '60 Hz, callbacks up to 12 ms late', hz: 60, jitterMs: 1, lateMs: 12 },
    { label: 'a first callback half a frame late', hz: 60, firstMs: 8.3, jitterMs: 1, lateMs: 4 },
    { label: '59.94 Hz after a first callback half a frame late', hz: 59.94, firstMs: 8.5, jitterMs: 1 },
  ];
  for (const c of cases) {
    const { page, problems } = await openClocked();
    const { hz, ...options } = c;
    delete options.label;
    // The first callback starts the clock wherever it falls.
    const frames = await page.evaluate((rate, o) => window.__clock.run(rate, 60, o), hz, options);
    const callbacks = frames[0] + frames[1] + frames[2] + frames.more;
    const run = await page.evaluate(() => Module._quib_frames_run());
    const uneven = callbacks - frames[1];
    console.log(`# ${c.label}: ${run} frames in ${callbacks} callbacks, ${frames[0]} with none, ` +
      `${frames[2]} with two, ${frames.more} with more`);
    assert.ok(uneven <= callbacks / 100, `${c.label}: ${uneven} of ${callbacks} callbacks ran 0 or 2 frames`);
    assert.equal(frames.more, 0, c.label);
    // The game keeps page time's pace: 60 frames a second, give or take one.
    assert.ok(Math.abs(run - 3600) <= 1, `${c.label}: ${run} frames in 60 s`);
    assert.deepEqual(problems, [], c.label);
    await page.close();
  }
});

test('the canvas fits the window whole at 4:3, the picture stays 1024 x 768', async () => {
  const viewports = [
    { width: 800, height: 600, deviceScaleFactor: 1 },
    { width: 1366, height: 657, deviceScaleFactor: 1 },
    { width: 1920, height: 1080, deviceScaleFactor: 1 },
    { width: 1366, height: 657, deviceScaleFactor: 2 },
    // A 1920 x 1080 laptop screen at 125 %.
    { width: 1536, height: 730, deviceScaleFactor: 1.25 },
    // Phones: their box is narrow and centring puts it between device pixels.
    { width: 390, height: 844, deviceScaleFactor: 3 },
    { width: 412, height: 915, deviceScaleFactor: 2.625 },
  ];
  const { page, problems } = await openClocked();
  await clockTo(page, 5);
  for (const viewport of viewports) {
    const label = `${viewport.width} x ${viewport.height} at ${viewport.deviceScaleFactor}x`;
    // The page fits the canvas on the window's resize event, before this
    // listener (added later) runs.
    const resized = page.evaluate(() => new Promise((resolve) =>
      addEventListener('resize', () => setTimeout(resolve, 0), { once: true })));
    await page.setViewport(viewport);
    await resized;
    const box = await page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      const c = document.getElementById('canvas');
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width,
        height: r.height, pixels: [c.width, c.height], vw: document.documentElement.clientWidth,
        vh: document.documentElement.clientHeight, dpr: devicePixelRatio };
    });
    assert.ok(box.left >= 0 && box.top >= 0 && box.right <= box.vw + 0.01 && box.bottom <= box.vh + 0.01,
      `${label}: the canvas ${JSON.stringify(box)} is inside the viewport`);
    assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.005, `${label}: ${box.width} x ${box.height}`);
    // The largest that fits: it meets the viewport's height, its width or the help beside it.
    const meets = [box.vh - box.height, box.vw - box.width, box.vw - 240 - box.width];
    assert.ok(meets.some((gap) => gap >= 0 && gap < 2), `${label}: ${box.width} x ${box.height} could be larger`);
    assert.deepEqual(box.pixels, [1024, 768], `${label}: the picture's own size`);
    // Whole device pixels in size and place, to what layout's 1/64 of a
    // pixel can hold.
    for (const edge of ['left', 'top', 'width', 'height']) {
      const pixels = box[edge] * box.dpr;
      assert.ok(Math.abs(pixels - Math.round(pixels)) < 0.05, `${label}: ${edge} at ${pixels} device pixels`);
    }
    if (viewport.width === 1366 && viewport.deviceScaleFactor === 1) await screenshot(page, 'laptop-window');
  }
  // Resizing the window leaves the picture whole: frames drawn since still
  // make the desktop's frame.
  assertMatchesGolden('standing', await frameAt(page, 30), 'standing-after-resizing');
  assert.deepEqual(problems, []);
  await page.close();
});

test('a download that is still running shows the progress and the sizes', async () => {
  const release = server.hold('/slow/quib.wasm', 0.4);
  const { page } = await open('slow/index.html', { wait: false });
  await page.waitForFunction(() => /quib\.wasm \d+ of \d+ kB/.test(
    document.getElementById('progress-text').textContent), { polling: 50, timeout: HANG_GUARD_MS });
  const shown = await page.evaluate(() => ({
    text: document.getElementById('progress-text').textContent,
    bar: parseFloat(document.getElementById('progress-bar').style.width),
    state: document.body.dataset.state,
  }));
  await screenshot(page, 'loading');
  release();
  assert.equal(shown.state, 'loading');
  // Every file the game needs is in the bar, with its size from the start.
  const kb = (name) => Math.round(fs.statSync(path.join(siteDir, name)).size / 1024);
  assert.match(shown.text, new RegExp(`quib\\.wasm \\d+ of ${kb('quib.wasm')} kB`));
  for (const name of ['assets.data', 'quib.js', 'assets.js']) {
    assert.match(shown.text, new RegExp(`${name.replace('.', '\\.')} ${kb(name)} of ${kb(name)} kB`));
  }
  assert.ok(shown.bar > 0 && shown.bar < 100, `the bar stands at ${shown.bar}%`);
  await settled(page);
  assert.equal(await page.evaluate(() => document.body.dataset.state), 'running');
  await page.close();
});

// Notes, in the page, when the bar first stands full and when the game's
// first frame has been drawn (page time, ms).
function recordLoad() {
  window.__load = { fullAt: null, firstFrameAt: null };
  new MutationObserver(() => {
    const bar = document.getElementById('progress-bar');
    if (window.__load.fullAt === null && bar && bar.style.width === '100%') window.__load.fullAt = performance.now();
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['style'] });
  const watch = () => {
    if (window.Module && window.Module._quib_frames_drawn && window.Module._quib_frames_drawn() >= 1) {
      window.__load.firstFrameAt = performance.now();
    } else {
      requestAnimationFrame(watch);
    }
  };
  requestAnimationFrame(watch);
}

// The bar once it has taken in what has arrived: unchanged for 10 page frames.
function settledBar(page) {
  return page.evaluate(() => new Promise((resolve) => {
    let last = null;
    let same = 0;
    const tick = () => {
      const width = document.getElementById('progress-bar').style.width;
      same = width === last ? same + 1 : 0;
      last = width;
      if (same >= 10) resolve({ bar: parseFloat(width), text: document.getElementById('progress-text').textContent });
      else requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }));
}

test('on a compressing host the bar moves with the download and is full when the last file is in', async () => {
  // The host sends every file gzip- or brotli-compressed at 1.5 Mbit/s and
  // stops at a third and at two thirds of the game's bytes on the wire, so
  // the bar is read at those points of the load, not at points in time.
  const names = ['quib.wasm', 'assets.data', 'quib.js', 'assets.js'];
  const kb = (name) => Math.round(fs.statSync(path.join(siteDir, name)).size / 1024);
  for (const [encoding, suffix] of [['gzip', '.gz'], ['br', '.br']]) {
    const host = await startThrottledServer(siteDir, { encoding, bytesPerSecond: 1.5e6 / 8 });
    try {
      const load = names.reduce((sum, name) => sum + fs.statSync(path.join(siteDir, name + suffix)).size, 0);
      const third = host.pauseAt(Math.round(load / 3));
      const { page, problems } = await open(`${host.url}/index.html`,
        { wait: false, prepare: (p) => p.evaluateOnNewDocument(recordLoad) });
      await third;
      const atThird = await settledBar(page);
      const twoThirds = host.pauseAt(Math.round((2 * load) / 3));
      host.resume();
      await twoThirds;
      const atTwoThirds = await settledBar(page);
      host.resume();
      await page.waitForFunction(() => window.__load.firstFrameAt !== null, { polling: 50, timeout: HANG_GUARD_MS });
      const seen = await page.evaluate((files) => ({
        ...window.__load,
        files: performance.getEntriesByType('resource').filter((e) => files.includes(e.name.replace(/^.*\//, '')))
          .map((e) => ({ name: e.name.replace(/^.*\//, ''), end: e.responseEnd, encoded: e.encodedBodySize,
            decoded: e.decodedBodySize })),
      }), names);
      console.log(`# ${encoding} host: the bar at ${atThird.bar.toFixed(1)} % at a third of the load, ` +
        `${atTwoThirds.bar.toFixed(1)} % at two thirds; full ${((seen.firstFrameAt - seen.fullAt) / 1000).toFixed(2)} s ` +
        `before the first frame, ${(seen.firstFrameAt / 1000).toFixed(2)} s into the load`);
      assert.ok(atThird.bar > 0 && atThird.bar < 50, `${encoding}: ${atThird.bar} % at a third`);
      assert.ok(atTwoThirds.bar > atThird.bar && atTwoThirds.bar < 100, `${encoding}: ${atTwoThirds.bar} % at two thirds`);
      // The totals are known from the start, whatever the host sends.
      for (const name of names) {
        assert.match(atThird.text, new RegExp(`${name.replace('.', '\\.')} \\d+ of ${kb(name)} kB`), encoding);
      }
      // Every file the game needs is in the bar: none was still arriving once
      // it stood full, so what follows before the first frame is the game's
      // own start-up, not the network.
      assert.deepEqual(seen.files.map((f) => f.name).sort(), [...names].sort());
      assert.ok(seen.fullAt !== null && seen.fullAt <= seen.firstFrameAt, JSON.stringify(seen));
      for (const f of seen.files) {
        assert.ok(f.end <= seen.fullAt + 1, `${encoding}: ${f.name} ended at ${f.end} ms, the bar was full at ${seen.fullAt} ms`);
        assert.ok(f.encoded < f.decoded, `${encoding}: ${f.name} arrived compressed (${f.encoded} of ${f.decoded} bytes)`);
      }
      assert.deepEqual(problems, [], encoding);
      await page.close();
    } finally {
      host.close();
    }
  }
});

test('every failure to download or start shows its screen with a way to try again', async () => {
  const cases = [
    { url: 'no-wasm/index.html', screen: 'missing', detail: /HTTP 404.*quib\.wasm/, shot: 'failure-missing' },
    { url: 'short-wasm/index.html', screen: 'damaged', detail: /quib\.wasm holds 100000 bytes where the page lists \d+/,
      shot: 'failure-damaged' },
    { url: 'bad-wasm/index.html', screen: 'damaged', detail: /WebAssembly\.compile/ },
    { url: 'no-data/index.html', screen: 'missing', detail: /HTTP 404.*assets\.data/ },
    { url: 'short-data/index.html', screen: 'damaged', detail: /assets\.data holds 1000 bytes/ },
    { url: 'no-js/index.html', screen: 'missing', detail: /quib\.js/ },
    {
      url: 'test-pages/missing-asset.html', screen: 'startup', title: 'The game could not start',
      // What the console program prints before its exit prompt.
      detail: 'Error: "Couldn\'t open Images/background.png"\nCan\'t load Images/background.png',
      shot: 'failure-start-up',
    },
  ];
  for (const c of cases) {
    const { page } = await open(c.url);
    const shown = await screenShown(page);
    assert.equal(shown.state, 'failed', c.url);
    assert.equal(shown.screen, c.screen, c.url);
    assert.equal(shown.title, c.title || 'The game could not be loaded', c.url);
    if (typeof c.detail === 'string') assert.equal(shown.detail, c.detail, c.url);
    else assert.match(shown.detail, c.detail, c.url);
    assert.equal(shown.button, 'Try again', c.url);
    assert.equal(shown.focused, 'action', `${c.url}: Try again has the focus`);
    assert.ok(shown.panelVisible && !shown.canvasVisible, `${c.url}: the screen instead of the canvas`);
    const frames = await page.evaluate(() => window.__pageFrames);
    assert.ok(frames <= FAILURE_FRAMES, `${c.url}: shown after ${frames} page frames`);
    if (c.shot) await screenshot(page, c.shot);
    await page.close();
  }

  // On a phone the screen grows below the narrow box: the technical line
  // and the button show whole.
  {
    const { page } = await open('no-wasm/index.html', { prepare: (p) => p.emulate(KnownDevices['iPhone 13']) });
    const phone = await page.evaluate(() => {
      const detail = document.getElementById('detail');
      const button = document.getElementById('action').getBoundingClientRect();
      const panel = document.getElementById('panel').getBoundingClientRect();
      return { shown: detail.clientHeight, needs: detail.scrollHeight, button: button.bottom,
        panel: panel.bottom, focused: document.activeElement.id };
    });
    await screenshot(page, 'failure-phone');
    assert.ok(phone.needs <= phone.shown + 1, `the technical line shows ${phone.shown} of ${phone.needs} px`);
    assert.ok(phone.button <= phone.panel, JSON.stringify(phone));
    assert.equal(phone.focused, 'action');
    await page.close();
  }

  // Try again loads the page afresh: with the file back, the game runs.
  const { page } = await open('no-wasm/index.html');
  fs.copyFileSync(path.join(siteDir, 'quib.wasm'), path.join(brokenDir, 'no-wasm', 'quib.wasm'));
  await Promise.all([page.waitForNavigation({ timeout: HANG_GUARD_MS }), page.click('#action')]);
  await settled(page);
  assert.equal(await page.evaluate(() => document.body.dataset.state), 'running');
  await page.close();
  fs.rmSync(path.join(brokenDir, 'no-wasm', 'quib.wasm'));
});

test('without WebGL 2 the page says so in words a visitor can act on', async () => {
  const noWebGL2 = await launchBrowser(['--disable-webgl2']);
  try {
    const { page } = await open('site/index.html', { on: noWebGL2 });
    const shown = await screenShown(page);
    assert.equal(shown.state, 'failed');
    assert.equal(shown.screen, 'webgl2');
    assert.equal(shown.title, 'This game needs WebGL 2, which this browser has turned off or lacks');
    // Trying again cannot help: a link to how to turn WebGL on instead, focused.
    assert.equal(shown.button, null);
    assert.match(shown.link, /^https:\/\//);
    assert.equal(shown.focused, 'link');
    assert.ok(shown.detail.length > 0, 'the technical line');
    await screenshot(page, 'failure-webgl2');
  } finally {
    await noWebGL2.close();
  }
});

test('Escape ends the game; Play again starts a new one from its first frame', async () => {
  const { page, problems } = await openClocked();
  await clockTo(page, 5);
  const box = await page.$eval('#canvas', (c) => JSON.stringify(c.getBoundingClientRect()));
  await page.keyboard.down('Escape');
  await page.evaluate(() => window.__clock.run(60, 1 / 60));
  await page.keyboard.up('Escape');
  assert.equal(await page.evaluate(() => document.body.dataset.state), 'stopped', 'one frame sees Escape');
  const shown = await screenShown(page);
  assert.equal(shown.title, 'The game has ended');
  assert.equal(shown.button, 'Play again');
  const panel = await page.$eval('#panel', (p) => JSON.stringify(p.getBoundingClientRect()));
  assert.equal(panel, box, 'the ended screen takes the canvas\'s place and size');
  await screenshot(page, 'ended');

  await page.click('#action');
  await settled(page);
  assert.equal(await page.evaluate(() => document.body.dataset.state), 'running');
  assert.equal(await page.evaluate(() => Module._quib_frames_run()), 0, 'a new game, before frame 1');
  assertMatchesGolden('standing', await frameAt(page, 30), 'standing-after-play-again');
  assert.deepEqual(problems, []);
  await page.close();
});

test('only the game\'s keys lose their default action, and only on the focused canvas', async () => {
  const { page } = await openGame();
  // Whether the page (the game included) prevents the key's default action.
  const prevented = (key, { ctrl = false, focus = 'canvas' } = {}) => page.evaluate((k, c, f) => {
    document.getElementById(f === 'canvas' ? 'canvas' : 'fullscreen').focus();
    const event = new KeyboardEvent('keydown', { key: k, code: k, ctrlKey: c, bubbles: true, cancelable: true });
    document.activeElement.dispatchEvent(event);
    const up = new KeyboardEvent('keyup', { key: k, code: k, ctrlKey: c, bubbles: true, cancelable: true });
    document.activeElement.dispatchEvent(up);
    return event.defaultPrevented;
  }, key, ctrl, focus);
  const cases = [
    ['ArrowLeft', {}, true], ['ArrowRight', {}, true], ['ArrowUp', {}, true], ['ArrowDown', {}, true],
    ['w', {}, true], ['q', {}, true], ['b', {}, true],
    ['F5', {}, false], ['F11', {}, false], ['F12', {}, false], ['Tab', {}, false],
    ['l', { ctrl: true }, false], ['r', { ctrl: true }, false], ['f', { ctrl: true }, false],
    ['w', { ctrl: true }, false], ['+', { ctrl: true }, false],
    ['ArrowDown', { focus: 'button' }, false], ['w', { focus: 'button' }, false],
  ];
  for (const [key, options, expected] of cases) {
    assert.equal(await prevented(key, options), expected, `${key} ${JSON.stringify(options)}`);
  }
  // The wheel over the canvas scrolls the page.
  const wheelPrevented = await page.evaluate(() => {
    const event = new WheelEvent('wheel', { deltaY: 100, bubbles: true, cancelable: true });
    document.getElementById('canvas').dispatchEvent(event);
    return event.defaultPrevented;
  });
  assert.equal(wheelPrevented, false, 'the wheel over the canvas');
  // Clicking the canvas gives it the focus.
  await page.focus('#fullscreen');
  await page.click('#canvas');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas');
  await page.close();
});

test('a lost WebGL context stops the game and shows its screen', async () => {
  const { page } = await openGame('site/index.html');
  await page.waitForFunction(() => Module._quib_frames_run() >= 10, { polling: 'raf', timeout: HANG_GUARD_MS });
  await page.evaluate(() => document.getElementById('canvas').getContext('webgl2')
    .getExtension('WEBGL_lose_context').loseContext());
  await page.waitForFunction(() => document.body.dataset.state === 'lost', { polling: 50, timeout: HANG_GUARD_MS });
  const shown = await screenShown(page);
  assert.equal(shown.screen, 'lost');
  assert.equal(shown.button, 'Reload');
  const frames = await page.evaluate(() => Module._quib_frames_run());
  const later = await page.evaluate(() => new Promise((resolve) => {
    let left = 30;
    const wait = () => (--left ? requestAnimationFrame(wait) : resolve(Module._quib_frames_run()));
    requestAnimationFrame(wait);
  }));
  assert.equal(later, frames, 'no frame runs without a context');
  await screenshot(page, 'lost-context');
  await page.close();
});

test('a hold that is not a frame number is reported and the game runs freely', async () => {
  const { page, log } = await openGame('site/index.html?hold=abc');
  await page.waitForFunction(() => Module._quib_frames_run() >= 10, { polling: 'raf', timeout: HANG_GUARD_MS });
  assert.ok(log.some((line) => line.includes('?hold=abc is not a frame number')), log.join('\n'));
  await page.close();
});

test('./web.sh reports a port in use in one line and exits non-zero', async () => {
  const busy = net.createServer();
  await new Promise((resolve) => busy.listen(0, '127.0.0.1', resolve));
  try {
    const run = spawnSync(path.join(repoDir, 'web.sh'), [], {
      env: { ...process.env, QUIB_WEB_PORT: String(busy.address().port) },
      encoding: 'utf8', timeout: HANG_GUARD_MS,
    });
    assert.notEqual(run.status, 0);
    assert.doesNotMatch(run.stdout, /Serving/);
    const lines = run.stderr.trim().split('\n');
    assert.equal(lines.length, 1, run.stderr);
    assert.match(lines[0], new RegExp(`port ${busy.address().port} is in use`));
  } finally {
    busy.close();
  }
});

test('./web.sh serves the site compressed to browsers that take it, with the types a browser needs', async () => {
  const port = await new Promise((resolve) => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => {
      const { port: free } = probe.address();
      probe.close(() => resolve(free));
    });
  });
  const child = spawn(path.join(repoDir, 'web.sh'), [], {
    env: { ...process.env, QUIB_WEB_PORT: String(port) }, stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stderr.on('data', (d) => { output += d; });
  try {
    await new Promise((resolve, reject) => {
      child.stdout.on('data', (d) => { output += d; if (/Serving the game/.test(output)) resolve(); });
      child.on('exit', (code) => reject(new Error(`web.sh ended with ${code}: ${output}`)));
    });
    const get = (file, acceptEncoding) => new Promise((resolve, reject) => {
      http.get({ host: '127.0.0.1', port, path: `/${file}`, headers: acceptEncoding ? { 'Accept-Encoding': acceptEncoding } : {} },
        (res) => {
          const chunks = [];
          res.on('data', (c) => chunks.push(c));
          res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
        }).on('error', reject);
    });
    const decode = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync, undefined: (b) => b };
    const cases = [
      ['quib.wasm', 'gzip, deflate, br, zstd', 'br', 'application/wasm'],
      ['quib.wasm', 'gzip', 'gzip', 'application/wasm'],
      ['quib.js', 'br;q=0, gzip', 'gzip', 'text/javascript'],
      ['assets.data', null, undefined, 'application/octet-stream'],
      ['', 'br', 'br', 'text/html; charset=utf-8'],
      ['favicon.png', 'br, gzip', undefined, 'image/png'],
    ];
    for (const [file, accept, encoding, type] of cases) {
      const label = `${file || '/'} taking ${accept}`;
      const res = await get(file, accept);
      assert.equal(res.status, 200, label);
      assert.equal(res.headers['content-encoding'], encoding, label);
      assert.equal(res.headers['content-type'], type, label);
      assert.equal(res.headers.vary, 'Accept-Encoding', label);
      assert.ok(decode[encoding](res.body).equals(fs.readFileSync(path.join(siteDir, file || 'index.html'))), label);
    }
    assert.equal((await get('no-such-file.js', 'br')).status, 404);
    assert.equal((await get('../README.md', null)).status, 404);
  } finally {
    child.kill();
  }
});

test('drawing only what changed leaves the picture a full repaint draws', async () => {
  // The same keys on the same frames, on the page as it draws and on one
  // drawing every frame in full; the clock is the test's, so both draw the
  // same frames.
  const pictures = [];
  for (const inFull of [false, true]) {
    const { page, problems } = await openClocked();
    if (inFull) await page.evaluate(() => Module._quib_repaint_in_full(1));
    const frames = (n) => page.evaluate((count) => window.__clock.run(60, count / 60), n);
    const canvas = () => page.evaluate(() => document.getElementById('canvas').toDataURL('image/png'));
    const shots = [];
    await frames(10);
    await page.keyboard.down('ArrowRight');
    await frames(30);
    shots.push(await canvas());
    await page.keyboard.up('ArrowRight');
    await page.keyboard.down('b');
    await frames(6);
    await page.keyboard.up('b');
    shots.push(await canvas());
    await page.keyboard.down('ArrowLeft');
    await frames(25);
    await page.keyboard.up('ArrowLeft');
    await frames(10);
    shots.push(await canvas());
    pictures.push(shots.map((url) => PNG.sync.read(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'))));
    assert.deepEqual(problems, []);
    await page.close();
  }
  pictures[0].forEach((partial, i) => {
    const full = pictures[1][i];
    let differing = 0;
    for (let p = 0; p < partial.data.length; p += 4) {
      if (partial.data.readUInt32BE(p) !== full.data.readUInt32BE(p)) differing++;
    }
    assert.equal(differing, 0, `picture ${i + 1}: ${differing} pixels differ from a full repaint`);
  });
});

test('the shaders reading level 0 draw what texture() draws', async () => {
  // The browser's shaders read with textureLod(..., 0.0), which equals
  // texture() only while the textures have no mipmaps: the page with every
  // such read put back as texture() must draw the same pixels.
  function readWithTexture() {
    window.__reverted = [];
    const shaderSource = WebGL2RenderingContext.prototype.shaderSource;
    WebGL2RenderingContext.prototype.shaderSource = function (shader, source) {
      const reads = source.match(/textureLod\(sampler, [^,()]+, 0\.0\)/g) || [];
      if (reads.length > 0) window.__reverted.push(reads.length);
      return shaderSource.call(this, shader,
        source.replace(/textureLod\(sampler, ([^,()]+), 0\.0\)/g, 'texture(sampler, $1)'));
    };
  }
  const pictures = [];
  for (const revert of [false, true]) {
    const { page, problems } = await openClocked({
      prepare: revert ? (p) => p.evaluateOnNewDocument(readWithTexture) : null,
    });
    if (revert) assert.deepEqual(await page.evaluate(() => window.__reverted), [1, 2]);
    const frames = (n) => page.evaluate((count) => window.__clock.run(60, count / 60), n);
    const canvas = () => page.evaluate(() => document.getElementById('canvas').toDataURL('image/png'));
    const shots = [];
    await frames(10);
    shots.push(await canvas());
    await page.keyboard.down('ArrowRight');
    await frames(40);
    await page.keyboard.up('ArrowRight');
    shots.push(await canvas());
    pictures.push(shots);
    assert.deepEqual(problems, []);
    await page.close();
  }
  pictures[0].forEach((url, i) => assert.ok(url === pictures[1][i], `picture ${i + 1} differs`));
});

// A copy of the site whose figure sheet holds the head in its lower rows
// (below the water line of a picture the size of the sheet) with the
// animation file pointing there: the same figure, read from rows that the
// water's program would ripple.
function makeLowPartSite() {
  const dir = path.join(brokenDir, 'low-part');
  const assets = path.join(outputDir, 'low-part-assets');
  fs.rmSync(assets, { recursive: true, force: true });
  fs.cpSync(path.join(repoDir, 'assets'), assets, { recursive: true });
  const sheetFile = path.join(assets, 'images', 'CiderSheet.png');
  const sheet = PNG.sync.read(fs.readFileSync(sheetFile));
  // The head is at 3,3 (88 x 98); it moves with the gap around it to 3,153.
  const [fromY, toY, width, height] = [0, 150, 94, 104];
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const to = ((toY + y) * sheet.width + x) * 4;
      assert.equal(sheet.data[to + 3], 0, 'the rows the head moves to are empty');
      sheet.data.copy(sheet.data, to, ((fromY + y) * sheet.width + x) * 4, ((fromY + y) * sheet.width + x) * 4 + 4);
    }
  }
  fs.writeFileSync(sheetFile, PNG.sync.write(sheet));
  const animation = path.join(assets, 'images', 'animation', 'QuibBreath1.txt');
  const text = fs.readFileSync(animation, 'utf8');
  assert.equal(text.split('PART_RECTANGLE,3,3,88,98\n').length, 2, 'the head\'s rectangle, once');
  fs.writeFileSync(animation, text.replace('PART_RECTANGLE,3,3,88,98\n', 'PART_RECTANGLE,3,153,88,98\n'));

  fs.rmSync(dir, { recursive: true, force: true });
  fs.cpSync(siteDir, dir, { recursive: true });
  const root = spawnSync('em-config', ['EMSCRIPTEN_ROOT'], { encoding: 'utf8' }).stdout.trim();
  const packed = spawnSync('python3', [path.join(root, 'tools', 'file_packager.py'),
    path.join(dir, 'assets.data'), '--preload', `${assets}/Images@/Images`, `${assets}/images@/images`,
    `--js-output=${path.join(dir, 'assets.js')}`], { encoding: 'utf8' });
  assert.equal(packed.status, 0, packed.stderr);
  // The page lists the new package's sizes; the compressed copies are stale.
  const page = path.join(dir, 'index.html');
  let html = fs.readFileSync(page, 'utf8');
  for (const name of ['assets.data', 'assets.js']) {
    html = html.replace(new RegExp(`"${name.replace('.', '\\.')}": \\d+`),
      `"${name}": ${fs.statSync(path.join(dir, name)).size}`);
    fs.rmSync(path.join(dir, `${name}.gz`));
    fs.rmSync(path.join(dir, `${name}.br`));
  }
  fs.writeFileSync(page, html);
  return path.resolve(dir);
}

test('the figure is drawn with the plain program whatever its rows in the sheet', async () => {
  // The water's program ripples what it reads below its water line. Drawn
  // with it, the head read from the sheet's lower rows would ripple even
  // though it stands above the water on screen; drawn with the plain
  // program it is the same head.
  server.addRoot('low-part', makeLowPartSite());
  const pictures = [];
  for (const url of ['site/index.html', 'low-part/index.html']) {
    const { page, problems } = await openGame(url, { beforeLoad: fakeClock });
    const frames = (n) => page.evaluate((count) => window.__clock.run(60, count / 60), n);
    const canvas = async () => {
      const data = await page.evaluate(() => document.getElementById('canvas').toDataURL('image/png'));
      return PNG.sync.read(Buffer.from(data.slice(data.indexOf(',') + 1), 'base64'));
    };
    const shots = [];
    await frames(20);
    shots.push(await canvas());
    await page.keyboard.down('ArrowLeft');
    await frames(30);
    await page.keyboard.up('ArrowLeft');
    await frames(5);
    shots.push(await canvas());
    pictures.push(shots);
    assert.deepEqual(problems, [], url);
    await page.close();
  }
  pictures[0].forEach((plain, i) => {
    const low = pictures[1][i];
    let differing = 0;
    for (let p = 0; p < plain.data.length; p += 4) {
      for (let c = 0; c < 3; c++) {
        if (Math.abs(plain.data[p + c] - low.data[p + c]) > 2) { differing++; break; }
      }
    }
    assert.equal(differing, 0, `picture ${i + 1}: ${differing} pixels differ with the head in the lower rows`);
  });
});

test('the full-screen button shows the game alone, fitted to the screen', async () => {
  const { page } = await openGame();
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement?.id === 'screen',
    { polling: 50, timeout: HANG_GUARD_MS });
  await page.evaluate(() => new Promise((resolve) =>
    requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const box = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height, vw: innerWidth, vh: innerHeight,
      focused: document.activeElement.id };
  });
  assert.ok(box.left >= 0 && box.top >= 0 && box.left + box.width <= box.vw + 0.01 &&
    box.top + box.height <= box.vh + 0.01, JSON.stringify(box));
  assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.005, JSON.stringify(box));
  assert.ok(box.vw - box.width < 2 || box.vh - box.height < 2, `fills the screen: ${JSON.stringify(box)}`);
  assert.equal(box.focused, 'canvas', 'the keys go to the game');
  await page.close();
});
