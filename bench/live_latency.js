// The live host's slider, timed in a real browser: from the page sending a
// minislider step to the repainted view on screen, for each of many steps,
// with the split between the plug-in, the host and the page.
//
//   node bench/live_latency.js HOSTSIM PLUGIN MAKE_SAMPLE_PROJECT WORK [STEPS]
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

async function measure(width, height, count) {
  const project = path.join(work, `project-${width}x${height}`);
  if (!fs.existsSync(project)) execFileSync(makeProject, [project, 'png', String(width), String(height)]);
  const out = path.join(work, `live-${width}x${height}`);
  fs.rmSync(out, { recursive: true, force: true });
  const server = spawn(hostsim, ['serve', '--plugin', plugin, '--project', project, '--out', out, '--port', '0'],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve) => {
    let text = '';
    server.stdout.on('data', (d) => { text += d; const m = text.match(/^(http:\S+)$/m); if (m) resolve(m[1]); });
  });
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', chromiumSandbox: false, headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  await page.goto(url);
  // The image loaded and drawn, at the size the page shows it.
  await page.waitForFunction(async (w) => (await (await fetch('/api/state')).json()).image.width === w &&
    document.getElementById('view').width > 0, width);
  const shown = await page.evaluate(() => [document.getElementById('view').width, document.getElementById('view').height]);
  const box = await page.locator('.control[data-id="1"]').boundingBox();
  const y = box.y + box.height / 2;
  let x = box.x + 10;
  await page.mouse.move(x, y);
  await page.mouse.down();
  const warmup = 5;
  for (let i = 1; i <= warmup + count; ++i) {
    x += 3;  // one step of the minislider: a panel pixel, 3 screen pixels at the page's scale
    await page.mouse.move(x, y);
    await page.waitForFunction((n) => window.mlTimings.length >= n, i);
  }
  await page.mouse.up();
  const timings = (await page.evaluate(() => window.mlTimings)).slice(warmup);
  await browser.close();
  await new Promise((done) => { server.on('exit', done); server.kill('SIGTERM'); });
  const total = timings.map((t) => t.shown - t.sent);
  const pluginMs = timings.map((t) => t.plugin_ms);
  const host = timings.map((t) => t.fetched - t.sent - t.plugin_ms);
  const pageMs = timings.map((t) => t.shown - t.fetched);
  const f = (v) => v.toFixed(1);
  console.log(`live slider step at ${width}x${height} (shown at ${shown[0]}x${shown[1]}), ${timings.length} steps: median ${f(quantile(total, 0.5))} ms` +
    ` (goal 50 ms at 1920x1080), 95th percentile ${f(quantile(total, 0.95))} ms`);
  console.log(`  medians: plug-in (the step inside the host) ${f(quantile(pluginMs, 0.5))} ms, host (HTTP, state,` +
    ` pictures built and carried) ${f(quantile(host, 0.5))} ms, page (drawn and on screen) ${f(quantile(pageMs, 0.5))} ms`);
}

(async () => {
  fs.mkdirSync(work, { recursive: true });
  await measure(1920, 1080, steps);
  await measure(3840, 2160, Math.min(steps, 20));
})().catch((e) => { console.error(e); process.exit(1); });
