// The matte report of the sample project's tour, opened in the browser: the
// contact sheet, the plot over the range and each frame's histogram.
const { test, expect } = require('@playwright/test');
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { work } = require('./hostsim');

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
  await expect(page.locator('svg.plot path.clipped')).toHaveCount(1);
  await expect(page.locator('svg.plot path.soft')).toHaveCount(1);
  await expect(page.locator('section svg.histogram')).toHaveCount(report.frames.length);
  await expect(page.locator('section svg.histogram').first().locator('line.clip')).toHaveCount(2);
  // Each frame names the session line and the transcript calls that made it.
  await expect(page.locator('#frame-0')).toContainText('session line 25');
  await expect(page.locator('#frame-0')).toContainText('TV_SaveImage c:\\renders\\matte00002');
  // The marks agree with the numbers.
  const marked = report.frames.filter((f) => f.flicker || f.hole).length;
  await expect(page.locator('.sheet figure.marked')).toHaveCount(marked);
  await page.screenshot({ path: path.join(work, 'report.png'), fullPage: true });
});
