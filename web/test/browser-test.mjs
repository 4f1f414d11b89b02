// Plays the browser build in headless chromium (software WebGL 2) and checks
// what a player sees: the page starts without console errors, frames match
// the desktop's golden pictures, the keys walk, speed up and blink the
// figure, and a page without its background shows the start-up failure.
//
// The page holds its frame loop at a frame the test names (Module._quib_hold_at),
// so keys go down between two known frames and every verdict counts frames,
// never seconds. Timeouts only guard against a hang.
//
// usage: node browser-test.mjs SITE_DIR GOLDEN_DIR [OUTPUT_DIR]
//   QUIB_CHROMIUM  the browser (default /usr/bin/chromium)
//   QUIB_WEB_SHOT  also write the README screenshot to this path
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { PNG } from 'pngjs';

const [siteArg, goldenDir, outputDir = 'browser-output'] = process.argv.slice(2);
if (!siteArg || !goldenDir) {
  console.error('usage: node browser-test.mjs SITE_DIR GOLDEN_DIR [OUTPUT_DIR]');
  process.exit(2);
}
const siteDir = path.resolve(siteArg);

// The desktop golden frames' comparison (tests/game/GoldenFrameTest.cpp):
// frames halved by 2 x 2 averages, at most MAX_DIFFERING pixels beyond
// CHANNEL_TOLERANCE in a colour channel.
const CHANNEL_TOLERANCE = 12;
const MAX_DIFFERING = 16;
// The walking step at speed 1 on the 1024 x 768 screen: 3.3 * 1.1008.
const STEP = 3.3 * 1.1008;
const HANG_GUARD_MS = 120000;

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
};

let server;
let baseUrl;
let browser;

before(async () => {
  server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(siteDir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(siteDir) || !fs.existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  baseUrl = `http://127.0.0.1:${server.address().port}`;

  // The GPU process draws in software, which on a loaded machine can keep it
  // busy long enough for Chromium's watchdog to kill it; once it has crashed
  // a few times Chromium turns WebGL off for the rest of the run (seen once:
  // every page failed to create its context). So no watchdog and no crash
  // limit; shared memory goes through /tmp, as several browsers may run.
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--autoplay-policy=no-user-gesture-required', '--disable-gpu-watchdog',
    '--disable-gpu-process-crash-limit', '--disable-dev-shm-usage'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({
    executablePath: process.env.QUIB_CHROMIUM || '/usr/bin/chromium',
    headless: true, // the new headless mode
    args,
    defaultViewport: { width: 1100, height: 900 },
    protocolTimeout: HANG_GUARD_MS,
  });
  fs.mkdirSync(outputDir, { recursive: true });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// Opens `page` with the loop held before frame 1 and waits until start-up
// has ended (running or failed). Console errors, WebGL errors, uncaught
// exceptions and failed requests are collected in `problems`.
async function open(pageName) {
  const page = await browser.newPage();
  const problems = [];
  const log = [];
  page.on('console', (m) => {
    log.push(m.text());
    // Chromium reports WebGL errors as warnings; its performance notes are not errors.
    const glError = m.type() === 'warn' && /GL_INVALID|WebGL: /.test(m.text());
    if (m.type() === 'error' || glError) problems.push(`${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`exception: ${e.message}`));
  page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()}`));
  page.on('dialog', (d) => { problems.push(`dialog: ${d.message()}`); d.dismiss(); });
  await page.goto(`${baseUrl}/${pageName}?hold=0`, { timeout: HANG_GUARD_MS });
  await page.waitForFunction(() => document.body.dataset.state !== undefined,
    { timeout: HANG_GUARD_MS });
  const state = await page.evaluate(() => document.body.dataset.state);
  return { page, problems, log, state };
}

async function openGame() {
  const session = await open('index.html');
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

// Runs to `frames` and returns the canvas as it shows that frame, halved the
// way the desktop golden test halves its frames (2 x 2 averages, alpha 255).
async function frameAt(page, frames) {
  await runTo(page, frames);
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
function assertMatchesGolden(name, frame) {
  const golden = readPng(path.join(goldenDir, `${name}.png`));
  const differing = countDiffering(golden, frame);
  console.log(`# ${name}: ${differing} pixels differ from the desktop frame`);
  if (differing > MAX_DIFFERING) {
    const actual = path.join(outputDir, `${name}-browser.png`);
    writePng(actual, frame);
    assert.fail(`${name}: ${differing} pixels differ by more than ${CHANNEL_TOLERANCE} ` +
      `(at most ${MAX_DIFFERING} may); actual in ${actual}`);
  }
}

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
  // Frame time, for information only: the CPU side of the frames run so far,
  // and 120 frames back to back up to the GPU's last pixel.
  const cpu = await page.evaluate(() =>
    Module._quib_frame_milliseconds() / Module._quib_frames_run());
  const full = await page.evaluate(() => Module._quib_measure_frames(120));
  console.log(`# frame time in headless chromium: ${cpu.toFixed(2)} ms per animation frame ` +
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
    const { page, problems } = await openGame();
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
  const { page } = await openGame();
  const open = await frameAt(page, 6);
  await page.close();
  const golden = readPng(path.join(goldenDir, 'blinking.png'));
  const differing = countDiffering(golden, open);
  assert.ok(differing > 2 * MAX_DIFFERING, `only ${differing} pixels differ without "b"`);
});

test('a page without its background shows the start-up failure instead of the game', async () => {
  const { page, state } = await open('missing-asset.html');
  assert.equal(state, 'failed');
  const shown = await page.$eval('#failure', (e) => e.textContent);
  // What the console program prints before its exit prompt.
  assert.equal(shown, 'Error: "Couldn\'t open Images/background.png"\n' +
    'Can\'t load Images/background.png');
  assert.equal(await page.$eval('#failure', (e) => getComputedStyle(e).display), 'block');
  assert.equal(await page.$eval('canvas', (e) => getComputedStyle(e).display), 'none');
  assert.equal(await page.evaluate(() => Module._quib_frames_run()), 0);
  await page.close();
});
