// The source view through a colour config's displays and views: a
// scene-linear EXR plate shown through each view of a test config ($OCIO)
// and of the built-in one, with an exposure and a gamma, held to what
// OpenColorIO's own processor makes of the same pixels (tests/colour); the
// grey view never transformed; the file's own numbers in the readout.
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { test, expect } = require('@playwright/test');
const { startHost, rgba, wrongPixel, work } = require('./hostsim');

const reference = process.env.COLOUR_REFERENCE;
const config = path.join(process.env.SOURCE_DIR, 'tests/colour/config.ocio');

// A project of two scene-linear plates, 320 x 180.
function plateProject() {
  const dir = path.join(work, 'plate-project');
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(path.join(dir, 'plate'), { recursive: true });
  for (const n of ['0001', '0002']) execFileSync(reference, ['plate', path.join(dir, 'plate', `plate.${n}.exr`), '320', '180']);
  return dir;
}

// The bytes OpenColorIO's processor makes of the plate through a display and view.
function expected(configFile, plate, display, view, exposure, gamma) {
  const out = path.join(work, 'colour-reference.rgba');
  execFileSync(reference, ['view', configFile, plate, display, view, String(exposure), String(gamma), out]);
  return fs.readFileSync(out);
}

// The page's controls set to a display, view, exposure and gamma; the
// query the page then asks the source with.
async function showThrough(page, display, view, exposure, gamma) {
  await page.locator('#display').selectOption(display);
  await page.locator('#view-transform').selectOption(view);
  await page.locator('#exposure').fill(String(exposure));
  await page.locator('#gamma').fill(String(gamma));
  await page.locator('#gamma').dispatchEvent('input');
  // As the page asks: exposure and gamma only where they are not 0 and 1.
  const query = new URLSearchParams({ display, view });
  if (exposure !== 0) query.set('exposure', String(exposure));
  if (gamma !== 1) query.set('gamma', String(gamma));
  await expect.poll(() => page.evaluate(() => window.mlViewer.sourceKey)).toContain(query.toString());
  await page.evaluate(async () => window.mlPage.viewSettled());
  return query.toString();
}

// Held to the reference in the page, where the pixels are: the host's bytes
// further than one level from it (off), and the canvas's pixels that are not
// the host's bytes over the checkerboard (wrong).
async function heldTo(page, query, want) {
  return page.evaluate(async ([q, wanted]) => {
    const want = Uint8Array.from(atob(wanted), (c) => c.charCodeAt(0));
    const sent = new Uint8Array(await (await fetch(`/api/view.bytes?mode=source&${q}&x=0&y=0&w=320&h=180`)).arrayBuffer());
    let off = 0, wrong = 0;
    for (let i = 0; i < want.length; ++i) if (Math.abs(sent[i] - want[i]) > 1) ++off;
    const at = window.mlPage.placed(window.mlViewer.source, window.mlPage.frameDevice());
    const shown = document.getElementById('view').getContext('2d').getImageData(at.x, at.y, at.w, at.h).data;
    for (let i = 0; i < sent.length; i += 4)
      for (let k = 0; k < 3; ++k) {
        const a = sent[i + 3], over = [0xcc, 0x99].map((g) => Math.round((sent[i + k] * a + g * (255 - a)) / 255));
        if (!over.some((v) => Math.abs(v - shown[i + k]) <= 1)) ++wrong;
      }
    return { off, wrong, sent: sent.length };
  }, [query, want.toString('base64')]);
}

for (const [name, env, configFile, views] of [
  ['the built-in config', {}, 'built-in', [['sRGB', 'Standard'], ['sRGB', 'Raw']]],
  ['a config of $OCIO', { OCIO: config }, config,
    [['sRGB', 'Standard'], ['sRGB', 'Log'], ['Gamma 2.2', 'Standard'], ['Gamma 2.2', 'Flat']]],
]) {
  test(`a linear plate through each view of ${name}, with exposure and gamma, as OpenColorIO makes it`, async ({ browser }) => {
    test.skip(!reference, 'the colour reference is not built');
    const project = plateProject();
    const host = await startHost(`colour-${configFile === 'built-in' ? 'built-in' : 'ocio'}`, [], '0', project, env);
    const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    await page.goto(host.url);
    await expect(page.locator('#colour-config')).toHaveText(configFile === 'built-in' ? 'built-in colour' : `OCIO ${config}`);
    const offered = await page.locator('#display option').allTextContents();
    expect(offered).toEqual([...new Set(views.map(([d]) => d))]);
    await page.keyboard.press('1');
    await page.locator('#show').selectOption('source');
    const plate = path.join(project, 'plate', 'plate.0001.exr');
    for (const [display, view] of views)
      for (const [exposure, gamma] of [[0, 1], [-2, 1.8], [1.5, 2.2]]) {
        const query = await showThrough(page, display, view, exposure, gamma);
        const want = expected(configFile, plate, display, view, exposure, gamma);
        expect(await heldTo(page, query, want), `${display} / ${view}, exposure ${exposure}, gamma ${gamma}`)
          .toEqual({ off: 0, wrong: 0, sent: 320 * 180 * 4 });
      }
    // The host's own levels are the file's numbers clamped (dark, and white
    // from 1 up): through the view most of the plate's colour is other.
    const standard = await rgba(page, `/api/view.bytes?mode=source&${await showThrough(page, views[0][0], views[0][1], 0, 1)}` +
      '&x=0&y=0&w=320&h=180');
    const clamped = await rgba(page, '/api/image.rgba?layer=0&number=1');
    let other = 0;
    for (let i = 0; i < clamped.data.length; ++i) if (i % 4 !== 3 && clamped.data[i] !== standard.data[i]) ++other;
    expect(other).toBeGreaterThan(0.5 * 320 * 180 * 3);
    // The readout gives the file's own numbers beside the host's levels.
    const box = await page.locator('#view').boundingBox();
    const inside = await page.evaluate(() => {
      const at = window.mlPage.placed(window.mlViewer.source, window.mlPage.frameDevice()), ratio = window.devicePixelRatio || 1;
      return { x: (at.x + at.w * 0.9) / ratio, y: (at.y + at.h / 2) / ratio };
    });
    await page.mouse.move(box.x + inside.x, box.y + inside.y);
    await expect(page.locator('#readout')).toContainText(/ · file \d+\.\d+ \d+\.\d+ \d+\.\d+ · /);
    // The grey view is what the plug-in drew, whatever the source is shown through.
    await page.locator('#show').selectOption('grey');
    await page.locator('#exposure').fill('4');
    await page.locator('#exposure').dispatchEvent('input');
    const grey = await rgba(page, '/api/view.rgba');
    expect(wrongPixel(grey, await rgba(page, '/api/image.rgba?layer=0&number=1'), 0, 255, false)).toBeNull();
    if (configFile === 'built-in') await page.screenshot({ path: path.join(work, 'colour-plate.png') });
    await page.close();
    expect(await host.stop(), host.log()).toBe(0);
  });
}
