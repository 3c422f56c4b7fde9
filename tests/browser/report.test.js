// The matte report of the sample project's tour, opened in the browser: the
// contact sheet, the plot over the range and each frame's histogram.
const { test, expect } = require('@playwright/test');
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { work, writeProject } = require('./hostsim');

test('the tour\'s matte report shows its contact sheet, plot and histograms', async ({ page }) => {
  const out = path.join(work, 'report');
  fs.rmSync(out, { recursive: true, force: true });
  execFileSync(process.env.HOSTSIM, ['run', '--plugin', process.env.PLUGIN,
    '--project', path.join(process.env.SOURCE_DIR, 'examples/project'),
    '--session', path.join(process.env.SOURCE_DIR, 'examples/sessions/tour.session'), '--out', out, '--report'],
  { stdio: 'ignore' });
  const report = JSON.parse(fs.readFileSync(path.join(out, 'report.json'), 'utf8'));
  await page.goto(`file://${path.join(out, 'report.html')}`);
  // No script and no outside file: everything is in the page.
  expect(await page.locator('script').count()).toBe(0);
  expect(await page.locator('img:not([src^="data:"]), link').count()).toBe(0);
  await expect(page.locator('.sheet figure')).toHaveCount(report.frames.length);
  await expect(page.locator('.sheet figure img')).toHaveCount(report.frames.length);
  for (const img of await page.locator('.sheet img').all())
    expect(await img.evaluate((i) => i.complete && i.naturalWidth > 0)).toBe(true);
  await expect(page.locator('.sheet figcaption').first()).toContainText('frame 2');
  await expect(page.locator('.sheet figcaption').first()).toContainText('saved/c/renders/matte00002.png');
  // Four curves, each scaled to its data: coverage, opaque, soft, edge softness.
  await expect(page.locator('svg.plot path.curve')).toHaveCount(4);
  await expect(page.locator('section svg.histogram')).toHaveCount(report.frames.length);
  await expect(page.locator('section svg.histogram').first().locator('line.clip')).toHaveCount(2);
  // Each frame names the session line and the transcript calls that made it.
  await expect(page.locator('#frame-0')).toContainText('session line 25');
  await expect(page.locator('#frame-0')).toContainText('TV_SaveImage c:\\renders\\matte00002');
  // The marks agree with the numbers.
  const marked = report.verdict.flagged;
  await expect(page.locator('.sheet figure.marked')).toHaveCount(marked);
  await page.screenshot({ path: path.join(work, 'report.png'), fullPage: true });
});

// Twelve frames of a disc that moves, with a soft edge and grain on its
// core; frame 5 opens a hole and frame 9 jumps in size.
function plantedFrames() {
  const W = 96, H = 64, frames = [];
  let seed = 3;
  const noise = () => (seed = (seed * 1103515245 + 12345) & 0x7fffffff) % 6;
  for (let n = 1; n <= 12; ++n) {
    const bytes = Buffer.alloc(W * H * 4), cx = 30 + 2 * n, cy = 32, r = n === 9 ? 22 : 18;
    for (let y = 0; y < H; ++y) for (let x = 0; x < W; ++x) {
      const d = Math.hypot(x - cx, y - cy), i = (y * W + x) * 4;
      const a = d < r - 2 ? 255 - noise() : d < r + 2 ? Math.round(255 * (r + 2 - d) / 4) : 0;
      bytes[i] = 200; bytes[i + 1] = 160; bytes[i + 2] = 120; bytes[i + 3] = Math.max(0, Math.min(255, a));
    }
    if (n === 5) for (const [dx, dy] of [[0, 0], [1, 0], [0, 1], [1, 1]]) bytes[((cy - 5 + dy) * W + cx - 6 + dx) * 4 + 3] = 0;
    frames.push({ width: W, height: H, bytes });
  }
  return frames;
}

test('a report with flagged frames puts the verdict first, outlines the holes and links to the files', async ({ page }) => {
  const project = writeProject('planted', 'shot', plantedFrames());
  const out = path.join(work, 'planted-report');
  fs.rmSync(out, { recursive: true, force: true });
  let status = 0;
  try {
    execFileSync(process.env.HOSTSIM, ['matte', path.join(project, 'shot'), '--plugin', process.env.PLUGIN, '--out', out,
      '--low', '10', '--fail-on', 'hole,flicker'], { stdio: 'ignore' });
  } catch (e) {
    status = e.status;
  }
  expect(status).toBe(6);
  await page.goto(`file://${path.join(out, 'report.html')}`);
  // The verdict is the first thing on the page, on screen without scrolling.
  const verdict = page.locator('.verdict');
  await expect(verdict.locator('.qc')).toHaveText('QC: 12 frames, 2 flagged (holes 1, specks 0, flicker 1, empty 0)');
  expect((await verdict.boundingBox()).y).toBeLessThan(200);
  await expect(verdict.locator('li')).toHaveCount(2);
  await expect(verdict.locator('li').nth(0)).toContainText('frame 5');
  await expect(verdict.locator('li').nth(1)).toContainText('frame 9');
  // Each flagged entry links to its frame, whose section outlines the hole.
  await verdict.locator('li a').first().click();
  expect(await page.evaluate(() => location.hash)).toBe('#frame-4');
  await expect(page.locator('#frame-4 svg.where rect.hole-box')).toHaveCount(1);
  await expect(page.locator('#frame-4')).toContainText('a new hole');
  await expect(page.locator('#frame-8')).toContainText('coverage, and what its neighbours give');
  // The flicker's picture outlines where that frame alone departs from both neighbours.
  await expect(page.locator('#frame-8 svg.where rect.flicker-box')).toHaveCount(1);
  // Each thumbnail leads to the full-size file it shows, beside the report.
  const links = await page.locator('.sheet figure a:has(img)').evaluateAll((as) => as.map((a) => a.getAttribute('href')));
  expect(links).toHaveLength(12);
  for (const href of links) expect(fs.existsSync(path.join(out, href))).toBe(true);
  await page.screenshot({ path: path.join(work, 'report-flagged.png') });
  await page.locator('#frame-4').screenshot({ path: path.join(work, 'report-flagged-frame.png') });
});
