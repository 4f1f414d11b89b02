// Weighs what a game frame costs the browser against a control page that only
// clears a 1024 x 768 WebGL 2 canvas every animation frame, in the same run:
// the CPU time of Chromium's GPU process (where software WebGL draws and the
// page is composited) per frame drawn. For information: it prints figures and
// judges nothing, as they follow the machine's speed and load.
//
// usage: node frame-cost.mjs SITE_DIR [ROUNDS]
//   QUIB_TEST_PAGES  the test pages' folder (default: test-pages beside SITE_DIR)
import path from 'node:path';
import { HANG_GUARD_MS, gpuProcessMilliseconds, launchBrowser, startServer } from './harness.mjs';

const [siteArg, roundsArg = '3'] = process.argv.slice(2);
if (!siteArg) {
  console.error('usage: node frame-cost.mjs SITE_DIR [ROUNDS]');
  process.exit(2);
}
const siteDir = path.resolve(siteArg);
const testPagesDir = path.resolve(process.env.QUIB_TEST_PAGES || path.join(siteDir, '..', 'test-pages'));
const FRAMES = 240;
const WARM_UP = 30;

// At this size the game's page shows its canvas at 1024 x 768, as the control does.
const server = await startServer({ site: siteDir, 'test-pages': testPagesDir });
const browser = await launchBrowser([], { width: 1264, height: 768 });
const session = await browser.target().createCDPSession();

const pages = {
  control: { url: 'test-pages/control.html', drawn: () => window.framesDrawn },
  game: { url: 'site/index.html', drawn: () => Module._quib_frames_drawn() },
};

async function measure(name) {
  const { url, drawn } = pages[name];
  const page = await browser.newPage();
  await page.goto(`${server.url}/${url}`, { timeout: HANG_GUARD_MS });
  await page.waitForFunction(() => document.body.dataset.state === 'running',
    { polling: 50, timeout: HANG_GUARD_MS });
  const frames = () => page.evaluate(drawn);
  const reach = (n) => page.waitForFunction(`(${drawn})() >= ${n}`, { polling: 'raf', timeout: HANG_GUARD_MS });
  await reach(WARM_UP);
  const startFrames = await frames();
  const startGpu = await gpuProcessMilliseconds(session);
  const startTime = Date.now();
  await reach(startFrames + FRAMES);
  const gpu = await gpuProcessMilliseconds(session) - startGpu;
  const count = await frames() - startFrames;
  const seconds = (Date.now() - startTime) / 1000;
  await page.close();
  return { perFrame: gpu / count, fps: count / seconds };
}

const results = { control: [], game: [] };
const rounds = Number(roundsArg);
for (let round = 0; round < rounds; round++) {
  for (const name of ['control', 'game']) {
    const r = await measure(name);
    results[name].push(r);
    console.log(`round ${round + 1} ${name}: ${r.perFrame.toFixed(1)} ms of GPU-process CPU ` +
      `per frame drawn, ${r.fps.toFixed(1)} frames per second`);
  }
}
const median = (list) => list.map((r) => r.perFrame).sort((a, b) => a - b)[Math.floor(list.length / 2)];
const control = median(results.control);
const game = median(results.game);
console.log(`median: control ${control.toFixed(1)} ms, game ${game.toFixed(1)} ms per frame: ` +
  `the game costs ${(game / control).toFixed(2)}x the control`);

await browser.close();
server.close();
