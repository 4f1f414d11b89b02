// Weighs what a game frame costs the browser, in the same run, against two
// pages: a control that only clears a 1024 x 768 WebGL 2 canvas every
// animation frame, and the water floor, which draws only the game's water
// pass (the game's own water program, seen as the game compiled it, on the
// rows the game draws it on, with the game's canvas settings) every frame,
// the one part of the picture no repaint can spare. The measure is the CPU
// time of Chromium's GPU process (where software WebGL draws and the page is
// composited) per frame drawn; the three pages take turns in each round. For
// information: it prints figures and judges nothing, as they follow the
// machine's speed and load.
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

// At this size the game's page shows its canvas at 1024 x 768, as the others do.
const server = await startServer({ site: siteDir, 'test-pages': testPagesDir });
const browser = await launchBrowser([], { width: 1264, height: 768 });
const session = await browser.target().createCDPSession();

// In the game's page: notes the sources of the program its water draw uses,
// the scissor box of that draw, the values of the program's float and int
// uniforms, how far its timer moves from one draw to the next, and the
// canvas's context settings.
function watchWaterDraw() {
  const proto = WebGL2RenderingContext.prototype;
  const sources = new Map();
  const programs = new Map();
  const names = new Map();
  let current = null;
  let box = null;
  const wrap = (name, before) => {
    const original = proto[name];
    proto[name] = function (...args) {
      before.call(this, ...args);
      return original.apply(this, args);
    };
  };
  wrap('shaderSource', (shader, source) => sources.set(shader, source));
  wrap('attachShader', function (program, shader) {
    const entry = programs.get(program) || { uniforms: {}, timers: [] };
    const vertex = this.getShaderParameter(shader, this.SHADER_TYPE) === this.VERTEX_SHADER;
    entry[vertex ? 'vertex' : 'fragment'] = sources.get(shader);
    programs.set(program, entry);
  });
  const getUniformLocation = proto.getUniformLocation;
  proto.getUniformLocation = function (program, name) {
    const location = getUniformLocation.call(this, program, name);
    if (location) names.set(location, name);
    return location;
  };
  wrap('useProgram', (program) => { current = program; });
  wrap('scissor', (...args) => { box = args; });
  for (const kind of ['1f', '1i']) {
    wrap(`uniform${kind}`, (location, value) => {
      const entry = programs.get(current);
      if (!entry || !names.has(location)) return;
      entry.uniforms[names.get(location)] = [kind, value];
      if (names.get(location) === 'timer') entry.timers.push(value);
    });
  }
  wrap('drawElements', function () {
    const entry = programs.get(current);
    if (entry && /waterTop/.test(entry.fragment || '')) {
      entry.scissor = box;
      window.__waterDraw = { entry, attributes: this.getContextAttributes() };
    }
  });
}

async function seeWaterDraw() {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(watchWaterDraw);
  await page.goto(`${server.url}/site/index.html`, { timeout: HANG_GUARD_MS });
  await page.waitForFunction(() => window.__waterDraw && window.__waterDraw.entry.timers.length >= 3,
    { polling: 'raf', timeout: HANG_GUARD_MS });
  const water = await page.evaluate(() => {
    const { entry, attributes } = window.__waterDraw;
    const timers = entry.timers;
    return { vertex: entry.vertex, fragment: entry.fragment, scissor: entry.scissor, uniforms: entry.uniforms,
      timerStep: timers[timers.length - 1] - timers[timers.length - 2], attributes };
  });
  await page.close();
  return water;
}

const water = await seeWaterDraw();
console.log(`the game's water draw: rows ${water.scissor[1]} to ${water.scissor[1] + water.scissor[3]} ` +
  `of ${water.scissor[2]} x 768, context ${JSON.stringify(water.attributes)}`);

const pages = {
  control: { url: 'test-pages/control.html', drawn: () => window.framesDrawn },
  floor: { url: 'test-pages/water-floor.html', drawn: () => window.framesDrawn, handOver: water },
  game: { url: 'site/index.html', drawn: () => Module._quib_frames_drawn() },
};

async function measure(name) {
  const { url, drawn, handOver } = pages[name];
  const page = await browser.newPage();
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  if (handOver) await page.evaluateOnNewDocument((w) => { window.__water = w; }, handOver);
  await page.goto(`${server.url}/${url}`, { timeout: HANG_GUARD_MS });
  await page.waitForFunction(() => document.body.dataset.state !== undefined && document.body.dataset.state !== 'loading',
    { polling: 50, timeout: HANG_GUARD_MS });
  if (await page.evaluate(() => document.body.dataset.state) !== 'running') {
    throw new Error(`${name} did not run: ${problems.join('; ')}`);
  }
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

const names = Object.keys(pages);
const results = Object.fromEntries(names.map((name) => [name, []]));
const rounds = Number(roundsArg);
for (let round = 0; round < rounds; round++) {
  for (const name of names) {
    const r = await measure(name);
    results[name].push(r);
    console.log(`round ${round + 1} ${name}: ${r.perFrame.toFixed(1)} ms of GPU-process CPU ` +
      `per frame drawn, ${r.fps.toFixed(1)} frames per second`);
  }
  const [game, floor] = [results.game[round].perFrame, results.floor[round].perFrame];
  console.log(`round ${round + 1}: the game costs ${(game / floor).toFixed(2)}x the water floor`);
}
const median = (list) => list.map((r) => r.perFrame).sort((a, b) => a - b)[Math.floor(list.length / 2)];
const [control, floor, game] = [median(results.control), median(results.floor), median(results.game)];
console.log(`median: control ${control.toFixed(1)} ms, water floor ${floor.toFixed(1)} ms, game ` +
  `${game.toFixed(1)} ms per frame: the game costs ${(game / floor).toFixed(2)}x the water floor ` +
  `(goal 1.15x) and ${(game / control).toFixed(2)}x the control`);

await browser.close();
server.close();
