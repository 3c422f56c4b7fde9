// The live host, timed in a real browser: from the input of a minislider
// step, or of a next or previous image (the event's time stamp, when the
// browser got the mouse's move or the key), to the repainted view on screen,
// with the split between the page, the plug-in and the host; a continuous
// drag; and playback's rate.
//
//   node bench/live_latency.js HOSTSIM PLUGIN MAKE_SAMPLE_PROJECT WORK [STEPS]
//
// The host listens on free ports, or on LIVE_PORT and LIVE_SOCKET_PORT (the
// page's WebSocket) when they are set: a machine whose firewall opens a few.
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { chromium } = require(path.join(__dirname, '../tests/browser/node_modules/@playwright/test'));

const [hostsim, plugin, makeProject, work, stepsArg] = process.argv.slice(2);
const steps = Number(stepsArg || 50);

function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

const f = (v) => v.toFixed(1);
const verdict = (ok) => (ok ? 'met' : 'MISSED');

// The plug-in's preview render of a frame of the given size as bench_render
// times it beside this run (five repetitions): its median and best, in ms.
// The live host runs the same put-block loop, so the plug-in's share of a
// step means the same on a busy machine and a quiet one as a ratio to it.
function renderLoop(width, height) {
  const program = path.join(path.dirname(hostsim), '../../bench/bench_render');
  if (!fs.existsSync(program)) return null;
  const out = path.join(work, 'render-loop.json');
  execFileSync(program, [`--benchmark_filter=^render_preview/w:${width}/h:${height}$`, '--benchmark_repetitions=5',
    `--benchmark_out=${out}`, '--benchmark_out_format=json'], { stdio: 'ignore' });
  const runs = JSON.parse(fs.readFileSync(out, 'utf8')).benchmarks.filter((b) => b.run_type === 'iteration');
  const ms = runs.map((b) => b.real_time * { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[b.time_unit]);
  return { median: quantile(ms, 0.5), best: Math.min(...ms) };
}

// The page's own transport floor: a raw grey frame of the size shown, of the
// whole image, fetched from the host and drawn, up to the display's frame
// that shows it; the median of 20, in ms. No plug-in call is in it.
async function transportFloor(page, width, height) {
  return page.evaluate(async ([w, h]) => {
    const sw = window.mlViewer.grey.raw.width, sh = window.mlViewer.grey.raw.height;
    const canvas = document.createElement('canvas');
    canvas.width = sw;
    canvas.height = sh;
    document.body.appendChild(canvas);
    const context = canvas.getContext('2d');
    const times = [];
    for (let i = 0; i < 20; ++i) {
      const start = performance.now();
      const reply = await fetch(`/api/view.bytes?x=0&y=0&w=${w}&h=${h}&width=${sw}&height=${sh}`);
      const grey = new Uint8Array(await reply.arrayBuffer());
      const picture = context.createImageData(sw, sh);
      const pixels = new Uint32Array(picture.data.buffer);
      for (let p = 0; p < grey.length; ++p) pixels[p] = 0xff000000 | (grey[p] * 0x010101);
      context.putImageData(picture, 0, 0);
      await new Promise((shown) => requestAnimationFrame(shown));
      times.push(performance.now() - start);
    }
    canvas.remove();
    times.sort((a, b) => a - b);
    return times[times.length >> 1];
  }, [width, height]);
}

// The plug-in's share of the steps against bench_render's loop.
function pluginShare(timings, width, height) {
  const plugin = timings.map((t) => t.plugin_ms);
  const loop = renderLoop(width, height);
  if (!loop) return;
  const ratio = quantile(plugin, 0.5) / loop.median;
  console.log(`  the plug-in's share: median ${f(quantile(plugin, 0.5))} ms, best ${f(Math.min(...plugin))} ms; ` +
    `bench_render's loop in this run: median ${f(loop.median)} ms, best ${f(loop.best)} ms; ` +
    `ratio of the medians ${ratio.toFixed(2)} (goal 1.2: ${verdict(ratio <= 1.2)})`);
}

// The split of a list of step timings: page, plug-in, host medians.
function split(timings) {
  const heldMs = timings.map((t) => t.sent - t.input);
  const pluginMs = timings.map((t) => t.plugin_ms);
  const host = timings.map((t) => t.fetched - t.sent - t.plugin_ms);
  const drawMs = timings.map((t) => t.drawn - t.fetched);
  const frameMs = timings.map((t) => t.shown - t.drawn);
  return `from the input to the step sent ${f(quantile(heldMs, 0.5))} ms, plug-in ${f(quantile(pluginMs, 0.5))} ms, ` +
    `host (the way there and back, state, pictures built and carried) ` +
    `${f(quantile(host, 0.5))} ms, page drawing ${f(quantile(drawMs, 0.5))} ms, then waiting for the display's ` +
    `frame ${f(quantile(frameMs, 0.5))} ms`;
}

async function startServer(width, height) {
  const project = path.join(work, `project-${width}x${height}`);
  if (!fs.existsSync(project)) execFileSync(makeProject, [project, 'png', String(width), String(height)]);
  const out = path.join(work, `live-${width}x${height}`);
  fs.rmSync(out, { recursive: true, force: true });
  const ports = ['--port', process.env.LIVE_PORT || '0', '--socket-port', process.env.LIVE_SOCKET_PORT || '0'];
  const server = spawn(hostsim, ['serve', '--plugin', plugin, '--project', project, '--out', out, ...ports],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve) => {
    let text = '';
    server.stdout.on('data', (d) => { text += d; const m = text.match(/^(http:\S+)$/m); if (m) resolve(m[1]); });
  });
  return { server, url };
}

// Sequential minislider steps, each waited for: from the move to the view on screen.
async function sliderSteps(page, width, height, count, goals) {
  const box = await page.locator('.control[data-id="1"]').boundingBox();
  const y = box.y + box.height / 2;
  let x = box.x + 10;
  await page.mouse.move(x, y);
  await page.mouse.down();
  const warmup = 5, before = await page.evaluate(() => window.mlTimings.length);
  for (let i = 1; i <= warmup + count; ++i) {
    x += 3;  // one step of the minislider: a panel pixel, 3 screen pixels at the page's scale
    await page.mouse.move(x, y);
    await page.waitForFunction((n) => window.mlTimings.length >= n && window.mlTimings[n - 1].shown !== null, before + i);
  }
  await page.mouse.up();
  const timings = (await page.evaluate(() => window.mlTimings)).slice(before + warmup);
  const total = timings.map((t) => t.shown - t.input);
  const median = quantile(total, 0.5), p95 = quantile(total, 0.95);
  const shown = await page.evaluate(() => [window.mlViewer.grey.raw.width, window.mlViewer.grey.raw.height]);
  console.log(`live slider step at ${width}x${height} (shown at ${shown[0]}x${shown[1]}), ${timings.length} steps: ` +
    `median ${f(median)} ms (goal ${goals.median} ms: ${verdict(median <= goals.median)})` +
    (goals.p95 ? `, 95th percentile ${f(p95)} ms (goal ${goals.p95} ms: ${verdict(p95 <= goals.p95)})` : `, 95th percentile ${f(p95)} ms`));
  console.log(`  medians: ${split(timings)}`);
  pluginShare(timings, width, height);
  const floor = await transportFloor(page, width, height);
  console.log(`  the page's transport floor (a raw frame of the shown size fetched and drawn) ${f(floor)} ms: ` +
    `the step's median is ${(median / floor).toFixed(2)}x it`);
}

// A continuous drag, a move every 16 ms whatever the replies: the steps in
// flight, the clips reached against the moves made, and the last view's delay.
async function continuousDrag(page) {
  // The moment of each move as the page got it: the event's own time stamp.
  await page.evaluate(() => {
    window.mlMostInFlight = 0;
    window.addEventListener('pointermove', (e) => { window.mlLastMove = e.timeStamp; }, { capture: true });
  });
  const startLow = Number(await page.locator('#low').textContent());
  const box = await page.locator('.control[data-id="1"]').boundingBox();
  const y = box.y + box.height / 2;
  let x = box.x + 10;
  await page.mouse.move(x, y);
  await page.mouse.down();
  const moves = 60;
  for (let i = 0; i < moves; ++i) {
    x += 3;
    await page.mouse.move(x, y);
    await new Promise((resolve) => setTimeout(resolve, 16));
  }
  await page.mouse.up();
  const want = Math.min(startLow + moves, 254);
  await page.waitForFunction((w) => Number(document.getElementById('low').textContent) >= w && window.mlPaint, want);
  await page.waitForFunction(() => window.mlPage.ownSteps === 0 && window.mlTimings[window.mlTimings.length - 1].shown !== null);
  const result = await page.evaluate(() => ({ most: window.mlMostInFlight, shown: window.mlTimings[window.mlTimings.length - 1].shown,
    low: Number(document.getElementById('low').textContent), lastMove: window.mlLastMove }));
  const late = result.shown - result.lastMove;
  console.log(`continuous drag at 1920x1080, ${moves} moves 16 ms apart: at most ${result.most} step(s) in flight ` +
    `(goal 1: ${verdict(result.most <= 1)}); low clip ${startLow} -> ${result.low}, ${moves} moves ` +
    `(${verdict(result.low === want)}); the last view on screen ${f(late)} ms after the last move (goal 50 ms: ${verdict(late <= 50)})`);
}

// Next and previous image in turn, each waited for.
async function imageSteps(page, count) {
  const before = await page.evaluate(() => window.mlTimings.length);
  for (let i = 1; i <= count; ++i) {
    await page.keyboard.press(i % 2 ? 'ArrowRight' : 'ArrowLeft');
    await page.waitForFunction((n) => window.mlTimings.length >= n && window.mlTimings[n - 1].shown !== null, before + i);
  }
  const timings = (await page.evaluate(() => window.mlTimings)).slice(before + 2);
  const total = timings.map((t) => t.shown - t.input);
  const median = quantile(total, 0.5);
  console.log(`next/previous image at 1920x1080, ${timings.length} steps: median ${f(median)} ms (goal 50 ms: ` +
    `${verdict(median <= 50)}), 95th percentile ${f(quantile(total, 0.95))} ms`);
  console.log(`  medians: ${split(timings)}`);
}

// Playback of a layer at 1080p for 72 images: the rate reached.
async function playback(page) {
  await page.keyboard.press('ArrowDown');  // layer mid: six images
  await page.waitForFunction(() => window.mlPage.state.image.layer === 1);
  await page.locator('#play').click();
  await page.waitForFunction(() => window.mlPlayer.frames >= 5);
  const start = await page.evaluate(() => ({ t: performance.now(), n: window.mlPlayer.frames }));
  await page.waitForFunction(() => window.mlPlayer.frames >= 77, null, { timeout: 60000 });
  const end = await page.evaluate(() => ({ t: performance.now(), n: window.mlPlayer.frames }));
  await page.locator('#play').click();
  const rate = ((end.n - start.n) * 1000) / (end.t - start.t);
  console.log(`playback at 1920x1080, ${end.n - start.n} images: ${f(rate)} a second (goal 24: ${verdict(rate >= 23.5)})`);
}

async function measure(width, height, count, goals, more) {
  const { server, url } = await startServer(width, height);
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', chromiumSandbox: false, headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  await page.goto(url);
  // The image loaded and drawn, at the size the page shows it.
  await page.waitForFunction((w) => window.mlPage.state && window.mlPage.state.image.width === w && window.mlViewer.grey, width);
  await sliderSteps(page, width, height, count, goals);
  if (more) {
    await continuousDrag(page);
    await imageSteps(page, count);
    await playback(page);
  }
  await browser.close();
  await new Promise((done) => { server.on('exit', done); server.kill('SIGTERM'); });
}

(async () => {
  fs.mkdirSync(work, { recursive: true });
  await measure(1920, 1080, steps, { median: 20, p95: 33 }, true);
  await measure(3840, 2160, Math.min(steps, 20), { median: 50 }, false);
})().catch((e) => { console.error(e); process.exit(1); });
