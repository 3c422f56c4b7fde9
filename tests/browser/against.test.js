// Two versions of a shot checked against each other (`serve --against`):
// both through the plug-in with the same clips, moved by the same steps;
// the versions wiped, side by side, and their differing pixels marked as
// `hostsim compare` finds them in the same frames' saved views; both greys
// in the readout; the first version's settings alone stored.
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { test, expect } = require('@playwright/test');
const { startHost, rgba, level, writeProject, work } = require('./hostsim');

const W = 160, H = 100, LOW = 40;

// v003: a soft figure over clear ground, two frames. v004: the same with
// one-pixel holes, an edge moved, and alpha changed below the low clip
// (no difference in the grey view), different in each frame.
function versions() {
  const figure = (frame) => {
    const bytes = Buffer.alloc(W * H * 4);
    for (let y = 0; y < H; ++y)
      for (let x = 0; x < W; ++x) {
        const i = (y * W + x) * 4;
        const d = Math.hypot(x - 70 - 5 * frame, y - 50);
        bytes.set([180, 120, 60, Math.max(0, Math.min(255, Math.round((40 - d) * 16)))], i);
      }
    return bytes;
  };
  const v003 = [1, 2].map((f) => ({ width: W, height: H, bytes: figure(f) }));
  const v004 = v003.map((p, k) => {
    const bytes = Buffer.from(p.bytes);
    const alpha = (x, y, a) => { bytes[(y * W + x) * 4 + 3] = a; };
    for (const [x, y] of [[60 + k, 40], [75, 55 + k], [82, 47]]) alpha(x, y, 0);  // holes
    for (let y = 30; y < 70; ++y) alpha(112 + k * 5, y, 255);                      // the edge moved out
    for (let x = 0; x < 20; ++x) alpha(x, 5 + k, 20);                              // below the clip: the same grey
    return { width: W, height: H, bytes };
  });
  return { v003: writeProject('v003', 'plate', v003), v004: writeProject('v004', 'plate', v004), sources: { v003, v004 } };
}

// The pixels whose grey differs between the two versions' frame at the clips.
function differing(a, b) {
  const out = [];
  for (let i = 0; i < W * H; ++i) if (level(a.bytes[i * 4 + 3], LOW, 255, false) !== level(b.bytes[i * 4 + 3], LOW, 255, false)) out.push(i);
  return out;
}

// The canvas's pixels of a layer's place in the frame (or in its half, side by side), as RGBA.
async function drawn(page, layer, right = false) {
  return page.evaluate(async ([name, second]) => {
    await window.mlPage.viewSettled();
    const f = window.mlPage.viewFrame(), at = window.mlPage.placed(window.mlViewer[name], f);
    const c = document.getElementById('view');
    return Array.from(c.getContext('2d').getImageData(at.x + (second ? f.width : 0), at.y, at.w, at.h).data);
  }, [layer, right]);
}

const greyOf = (source) => Array.from({ length: W * H }, (_, i) => level(source.bytes[i * 4 + 3], LOW, 255, false));
const wrongGrey = (pixels, grey) => grey.filter((g, i) => pixels[i * 4] !== g || pixels[i * 4 + 1] !== g || pixels[i * 4 + 2] !== g).length;

test('two versions through the plug-in: wiped, side by side and their differences, as compare finds them', async ({ browser }) => {
  const { v003, v004, sources } = versions();
  const host = await startHost('against', ['--against', v004], '0', v003);
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await page.goto(host.url);
  const state = () => page.evaluate(async () => (await fetch('/api/state')).json());
  await expect(page.locator('#caption')).toContainText('against v004: image 1');
  expect(await page.locator('#show option').evaluateAll((o) => o.map((e) => e.value)))
    .toEqual(['grey', 'source', 'wipe', 'against', 'difference', 'versions', 'side-by-side', 'differences']);
  // The low clip to 40 on the page's panel: both instances take the same steps.
  for (let i = 0; i < LOW / 10; ++i) await page.keyboard.press('Shift+BracketRight');
  await expect(page.locator('#low')).toHaveText(String(LOW));
  const both = await state();
  expect(both.against.numbers).toEqual(both.panel.numbers);
  await page.keyboard.press('1');
  // Each version's grey view is what the plug-in draws of it.
  const a = greyOf(sources.v003[0]), b = greyOf(sources.v004[0]);
  expect(wrongGrey((await rgba(page, '/api/view.rgba')).data, a)).toBe(0);
  const second = await page.evaluate(async () => {
    const r = await fetch(`/api/view.bytes?mode=against&x=0&y=0&w=${160}&h=${100}`);
    return Array.from(new Uint8Array(await r.arrayBuffer()));
  });
  expect(second.filter((g, i) => g !== b[i]).length).toBe(0);
  // Wiped: the first version left of the handle, the second right of it.
  await page.locator('#show').selectOption('versions');
  await expect(page.locator('#wipe-handle')).toBeVisible();
  const wiped = await drawn(page, 'grey');
  const split = await page.evaluate(() => {
    const at = window.mlPage.placed(window.mlViewer.grey, window.mlPage.frameDevice());
    return Math.round(window.mlViewer.wipe * window.mlPage.frameDevice().width) - at.x;
  });
  for (let y = 0; y < H; ++y) {
    for (const x of [split - 3, split + 3]) {
      const want = x < split ? a[y * W + x] : b[y * W + x];
      expect(wiped[(y * W + x) * 4], `${x}, ${y}`).toBe(want);
    }
  }
  // Side by side: each half the same region of its version.
  await page.locator('#show').selectOption('side-by-side');
  await expect.poll(() => page.evaluate(() => Boolean(window.mlViewer.against))).toBe(true);
  expect(wrongGrey(await drawn(page, 'grey'), a)).toBe(0);
  expect(wrongGrey(await drawn(page, 'against', true), b)).toBe(0);
  // The differences marked: exactly the pixels whose grey differs ...
  await page.locator('#show').selectOption('differences');
  await expect.poll(() => page.evaluate(() => Boolean(window.mlViewer.difference))).toBe(true);
  const marked = async () => {
    const d = await drawn(page, 'grey');
    const out = [];
    for (let i = 0; i < W * H; ++i) if (d[i * 4] === 255 && d[i * 4 + 1] === 0 && d[i * 4 + 2] === 255) out.push(i);
    return out;
  };
  const want = differing(sources.v003[0], sources.v004[0]);
  expect(want.length).toBeGreaterThan(40);
  expect(await marked()).toEqual(want);
  // ... as `hostsim compare` finds them in the views `hostsim matte` saves of both.
  const hostsim = process.env.HOSTSIM, plugin = process.env.PLUGIN, out = path.join(work, 'against-batch');
  fs.rmSync(out, { recursive: true, force: true });
  for (const [name, dir] of [['a', v003], ['b', v004]])
    execFileSync(hostsim, ['matte', dir, '--plugin', plugin, '--low', String(LOW), '--out', path.join(out, name)], { stdio: 'ignore' });
  execFileSync(hostsim, ['compare', path.join(out, 'a'), path.join(out, 'b'), '--out', path.join(out, 'c')], { stdio: 'ignore' });
  const compared = await page.evaluate(async (bytes) => {
    const bitmap = await createImageBitmap(new Blob([new Uint8Array(bytes)]));
    const c = new OffscreenCanvas(bitmap.width, bitmap.height);
    c.getContext('2d').drawImage(bitmap, 0, 0);
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const white = [];
    for (let i = 0; i < d.length / 4; ++i) if (d[i * 4] === 255) white.push(i);
    return white;
  }, Array.from(fs.readFileSync(path.join(out, 'c', 'difference.00001.png'))));
  expect(await marked()).toEqual(compared);
  // The readout names both greys, and says where they differ.
  const box = await page.locator('#view').boundingBox();
  const at = await page.evaluate(() => window.mlPage.placed(window.mlViewer.grey, window.mlPage.frameDevice()));
  const hole = want[0], hx = hole % W, hy = Math.floor(hole / W);
  await page.mouse.move(box.x + at.x + hx + 0.5, box.y + at.y + hy + 0.5);
  await expect(page.locator('#readout')).toContainText(`grey ${a[hole]} · second grey ${b[hole]} (differs)`);
  await page.screenshot({ path: path.join(work, 'against-view.png') });
  // The next image moves both; the marks follow.
  await page.keyboard.press('ArrowRight');
  await expect.poll(async () => { const s = await state(); return [s.image.number, s.against.image.number]; }).toEqual([2, 2]);
  await expect.poll(marked).toEqual(differing(sources.v003[1], sources.v004[1]));
  await page.close();
  expect(await host.stop(), host.log()).toBe(0);
  // Only the first version's settings are stored; the second's steps are in a transcript of its own.
  expect(fs.readFileSync(path.join(host.out, 'settings.ini'), 'utf8')).toMatch(/^start = 40$/m);
  const theirs = fs.readFileSync(path.join(host.out, 'transcript-against.jsonl'), 'utf8');
  expect(theirs).toContain('"slide');
  expect(host.log()).not.toContain('violation (');
});
