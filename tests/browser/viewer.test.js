// The live host as a matte viewer: zoom about the cursor and the readout
// under it, one-pixel holes in the fitted view of a 4K frame (grey and
// source), the source beside the grey view and each of its channels alone,
// the clipped pixels marked, playback, the layout on
// small and large screens, many tabs, and the transcript's runs of blocks.
const { test, expect } = require('@playwright/test');
const path = require('path');
const { startHost, rgba, level, shownAtOneToOne, writeProject, work } = require('./hostsim');

// Waits until the page's view has fetched what the frame shows now.
async function settled(page) {
  await page.evaluate(async () => {
    await window.mlPage.viewSettled();
  });
}

// The canvas's pixels as the screen shows them: a screenshot of the view,
// decoded by the browser; { width, height, data }.
async function screenshotOfView(page) {
  const png = await page.locator('#view').screenshot();
  return page.evaluate(async (base64) => {
    const blob = await (await fetch(`data:image/png;base64,${base64}`)).blob();
    const bitmap = await createImageBitmap(blob);
    const c = new OffscreenCanvas(bitmap.width, bitmap.height);
    c.getContext('2d').drawImage(bitmap, 0, 0);
    return { width: c.width, height: c.height, data: Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data) };
  }, png.toString('base64'));
}

test.describe.serial('the view of the sample', () => {
  let host, page;

  test.beforeAll(async ({ browser }) => {
    host = await startHost('viewer');
    page = await browser.newPage();
    await page.goto(host.url);
    await expect.poll(() => page.evaluate(() => Boolean(window.mlViewer.grey))).toBe(true);
  });

  test.afterAll(async () => {
    await page.close();
    expect(await host.stop(), host.log()).toBe(0);
  });

  const source = () => rgba(page, '/api/image.rgba?layer=0&number=1');

  test('the wheel zooms about the cursor to 8:1, pixel by pixel, and the readout is the source there', async () => {
    const box = await page.locator('#view').boundingBox();
    const cursor = { x: box.x + box.width / 2 + 37, y: box.y + box.height / 2 - 11 };
    await page.mouse.move(cursor.x, cursor.y);
    const under = (at = cursor) => page.evaluate(([x, y]) => window.mlPage.imagePoint(window.mlPage.framePoint({ clientX: x, clientY: y })), [at.x, at.y]);
    const before = await under();
    await page.keyboard.press('1');
    for (let i = 0; i < 3; ++i) await page.mouse.wheel(0, -100);
    await expect(page.locator('#zoom-level')).toHaveText('8:1');
    // The image point under the cursor stayed under it.
    expect(await under()).toEqual(before);
    await settled(page);
    // Above 1:1 each image pixel is a square of 8 x 8 equal screen pixels, no smoothing.
    const shot = await screenshotOfView(page);
    const at = await page.evaluate(() => window.mlPage.placed(window.mlViewer.grey, window.mlPage.frameDevice()));
    const x0 = at.x + 8 * 3, y0 = at.y + 8 * 3;
    const px = (x, y) => shot.data.slice((y * shot.width + x) * 4, (y * shot.width + x) * 4 + 3).join(',');
    for (let j = 0; j < 8; ++j) for (let i = 0; i < 8; ++i) expect(px(x0 + i, y0 + j)).toBe(px(x0, y0));
    // The readout names the pixel under the cursor, with the source's alpha and colour there.
    const moved = { x: cursor.x + 1, y: cursor.y };
    await page.mouse.move(moved.x, moved.y);
    const p = await under(moved);
    const src = await source();
    const i = (p.y * src.width + p.x) * 4;
    await expect(page.locator('#readout')).toHaveText(new RegExp(`^${p.x}, ${p.y} · alpha ${src.data[i + 3]} · ` +
      `colour ${src.data[i]} ${src.data[i + 1]} ${src.data[i + 2]} · grey ${level(src.data[i + 3], 0, 255, false)}$`));
  });

  test('dragging pans the view', async () => {
    const box = await page.locator('#view').boundingBox();
    const before = await page.evaluate(() => ({ x: window.mlViewer.cx, y: window.mlViewer.cy }));
    await page.mouse.move(box.x + 200, box.y + 200);
    await page.mouse.down();
    await page.mouse.move(box.x + 280, box.y + 160, { steps: 5 });
    await page.mouse.up();
    const after = await page.evaluate(() => ({ x: window.mlViewer.cx, y: window.mlViewer.cy }));
    expect(after.x).toBeCloseTo(before.x - 80 / 8, 5);
    expect(after.y).toBeCloseTo(before.y + 40 / 8, 5);
    await page.keyboard.press('f');
    await expect(page.locator('#zoom-level')).toHaveText(/^fit/);
  });

  test('the source over a checkerboard, in turn or as a wipe', async () => {
    await page.keyboard.press('1');
    await settled(page);
    const src = await source();
    const view = await shownAtOneToOne(page);
    await page.locator('#show').selectOption('source');
    await expect.poll(() => page.evaluate(() => Boolean(window.mlViewer.source))).toBe(true);
    const shown = await shownAtOneToOne(page);
    // Each pixel is the source's colour over light or dark grey by its alpha.
    let wrong = 0;
    for (let i = 0; i < src.data.length; i += 4) {
      const a = src.data[i + 3];
      for (let c = 0; c < 3; ++c) {
        const over = [0xcc, 0x99].map((g) => Math.round((src.data[i + c] * a + g * (255 - a)) / 255));
        if (!over.some((v) => Math.abs(v - shown[i + c]) <= 1)) ++wrong;
      }
    }
    expect(wrong).toBe(0);
    // The wipe: the grey view left of the handle, the source right of it,
    // the handle dragged to the image's middle.
    await page.keyboard.press('t');
    const handle = page.locator('#wipe-handle');
    await expect(handle).toBeVisible();
    const at = await page.evaluate(() => window.mlPage.placed(window.mlViewer.grey, window.mlPage.frameDevice()));
    const frame = await page.locator('#view').boundingBox(), grip = await handle.boundingBox();
    await page.mouse.move(grip.x + grip.width / 2, grip.y + grip.height / 2);
    await page.mouse.down();
    await page.mouse.move(frame.x + at.x + 80, grip.y + grip.height / 2, { steps: 4 });
    await page.mouse.up();
    const wiped = await shownAtOneToOne(page);
    const column = (data, x) => Array.from({ length: src.height }, (_, y) => data.slice((y * src.width + x) * 4, (y * src.width + x) * 4 + 3).join());
    expect(column(wiped, 75)).toEqual(column(view, 75));
    expect(column(wiped, 85)).toEqual(column(shown, 85));
    await page.keyboard.press('t');
    await expect(page.locator('#show')).toHaveValue('grey');
  });

  test('each channel key shows that channel of the source alone, named in the readout', async () => {
    await page.keyboard.press('1');
    await settled(page);
    const src = await source();
    const luminance = (r, g, b) => (54 * r + 183 * g + 19 * b + 128) >> 8;
    const value = {
      red: (i) => src.data[i], green: (i) => src.data[i + 1], blue: (i) => src.data[i + 2], alpha: (i) => src.data[i + 3],
      luminance: (i) => luminance(src.data[i], src.data[i + 1], src.data[i + 2]),
    };
    // The menu offers what the host's table has, each with its key.
    expect(await page.locator('#channel option').allTextContents()).toEqual(
      ['colour', 'red (R)', 'green (G)', 'blue (B)', 'alpha (A)', 'luminance (L)']);
    const box = await page.locator('#view').boundingBox();
    for (const [key, name] of [['r', 'red'], ['g', 'green'], ['b', 'blue'], ['a', 'alpha'], ['l', 'luminance']]) {
      await page.keyboard.press(key);
      await expect(page.locator('#channel')).toHaveValue(name);
      await expect(page.locator('#show')).toHaveValue('source');
      await expect.poll(() => page.evaluate(() => window.mlViewer.source && window.mlViewer.source.raw.channels)).toBe(1);
      await settled(page);
      const shown = await shownAtOneToOne(page);
      let wrong = 0;
      for (let i = 0; i < src.data.length; i += 4)
        if ([0, 1, 2].some((c) => shown[i + c] !== value[name](i)) || shown[i + 3] !== 255) ++wrong;
      expect(wrong, name).toBe(0);
      // The readout names the channel shown and its value there.
      const inside = await page.evaluate(() => {
        const at = window.mlPage.placed(window.mlViewer.source, window.mlPage.frameDevice()), ratio = window.devicePixelRatio || 1;
        return { x: (at.x + at.w / 2 + 3) / ratio, y: (at.y + at.h / 2 + 2) / ratio };
      });
      await page.mouse.move(box.x + inside.x, box.y + inside.y);
      const p = await page.evaluate(([x, y]) => window.mlPage.imagePoint(window.mlPage.framePoint({ clientX: x, clientY: y })),
        [box.x + inside.x, box.y + inside.y]);
      const i = (p.y * src.width + p.x) * 4;
      await expect(page.locator('#readout')).toContainText(` · source ${name} ${value[name](i)} · `);
    }
    // The key of the channel shown gives the colour back.
    await page.keyboard.press('l');
    await expect(page.locator('#channel')).toHaveValue('colour');
    await expect.poll(() => page.evaluate(() => window.mlViewer.source.raw.channels)).toBe(4);
    await expect(page.locator('#readout')).not.toContainText('source ');
    await page.locator('#show').selectOption('grey');
  });

  test('the clipped pixels are marked blue and red, as the plug-in drew them', async () => {
    const box = await page.locator('.control[data-id="1"]').boundingBox();
    await page.mouse.move(box.x + 10, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + 10 + 30 * 3, box.y + box.height / 2, { steps: 10 });
    await page.mouse.up();
    await expect(page.locator('#low')).toHaveText('30');
    await page.keyboard.press('c');
    await expect(page.locator('#clips')).toBeChecked();
    const shown = await shownAtOneToOne(page);
    const src = await source();
    let black = 0, white = 0, wrong = 0;
    for (let i = 0; i < src.data.length; i += 4) {
      const g = level(src.data[i + 3], 30, 255, false);
      const rgb = shown.slice(i, i + 3).join();
      const want = g === 0 ? '30,90,255' : g === 255 ? '255,40,40' : [g, g, g].join();
      if (g === 0) ++black;
      if (g === 255) ++white;
      if (rgb !== want) ++wrong;
    }
    expect(black).toBeGreaterThan(100);
    expect(white).toBeGreaterThan(100);
    expect(wrong).toBe(0);
    await page.screenshot({ path: path.join(work, 'viewer-clips.png') });
    await page.keyboard.press('c');
    await page.keyboard.press('f');
  });

  test('the panel\'s outlines are there only when asked for', async () => {
    const cyan = () => page.evaluate(() => {
      const c = document.getElementById('panel');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let n = 0;
      for (let i = 0; i < d.length; i += 4) n += d[i] === 0 && d[i + 1] === 200 && d[i + 2] === 255 ? 1 : 0;
      return n;
    });
    expect(await cyan()).toBe(0);
    await page.locator('#outlines').check();
    await expect.poll(cyan).toBeGreaterThan(100);
    await page.locator('#outlines').uncheck();
    await expect.poll(cyan).toBe(0);
  });

  test('the transcript shows a run of blocks as one line; undo with nothing to undo says so', async () => {
    const lines = await page.locator('#records li').allTextContents();
    const runs = lines.filter((l) => l.includes('host_put_block'));
    expect(runs.length).toBeGreaterThan(0);
    expect(lines.some((l, i) => l.includes('host_put_block') && lines[i + 1] && lines[i + 1].includes('host_put_block'))).toBe(false);
    // Three block calls in a row, then another call: two lines, the first counting the three.
    const added = await page.evaluate(() => {
      const call = (op, count) => ({ record: 'call', op, args: count ? { count } : {}, answer: null });
      for (const r of [call('host_update_rect'), call('host_put_block', 10), call('host_put_block', 5), call('host_put_block', 1),
        call('host_update_rect')])
        window.mlPage.addRecord(r);
      window.mlPage.flushRecords();
      return [...document.querySelectorAll('#records li')].slice(-2).map((li) => li.textContent);
    });
    expect(added[0]).toContain('host_put_block ×3 calls, 16 blocks');
    expect(added[1]).toContain('host_update_rect');
    await page.locator('#undo').click();
    await page.locator('#undo').click();
    await expect(page.locator('#status')).toContainText('nothing to undo');
  });

  test('any number of tabs keep working', async ({ browser }) => {
    // Eight tabs of one browser: more than the six connections it opens to a host.
    const context = await browser.newContext();
    const tabs = [];
    for (let i = 0; i < 8; ++i) {
      const tab = await context.newPage();
      await tab.goto(host.url);
      tabs.push(tab);
    }
    for (const tab of tabs) await expect(tab.locator('#low')).toHaveText('30');
    for (const tab of tabs) await tab.evaluate(() => { window.mlLoaded = window.mlPage.state.version; });
    // A step on the first page reaches the last tab through the one stream they share.
    await page.locator('.control[data-id="3"]').click();
    await expect(page.locator('#numbers')).toBeVisible();
    const latest = () => page.evaluate(async () => (await (await fetch('/api/state')).json()).version);
    for (const tab of [tabs[0], tabs[7]])
      await expect.poll(async () => (await tab.evaluate(() => window.mlPage.state.version)) === (await latest())).toBe(true);
    expect(await tabs[7].evaluate(() => window.mlPage.state.version)).toBeGreaterThan(await tabs[7].evaluate(() => window.mlLoaded));
    await context.close();
    await page.locator('.control[data-id="3"]').click();
  });
});

test('one-pixel holes and specks stay visible in the fitted view of a 4K frame', async ({ browser }) => {
  const width = 3840, height = 2160;
  const bytes = Buffer.alloc(width * height * 4);
  let holes = 0;
  const set = (x, y, a) => { const i = (y * width + x) * 4; bytes[i] = bytes[i + 1] = bytes[i + 2] = 200; bytes[i + 3] = a; };
  for (let y = 0; y < height; ++y) for (let x = 0; x < width; ++x) set(x, y, x < width / 2 ? 255 : 0);
  for (let y = 17; y < height && holes < 2592; y += 40)
    for (let x = 13; x < width / 2 - 20 && holes < 2592; x += 37, ++holes) { set(x, y, 0); set(x + width / 2, y, 255); }
  const project = writeProject('holes-project', 'holes', [{ width, height, bytes }]);
  const host = await startHost('holes', [], '0', project);
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  await page.goto(host.url);
  await expect.poll(() => page.evaluate(() => window.mlViewer.grey && window.mlViewer.grey.raw.width)).toBeGreaterThan(0);
  await settled(page);
  const shot = await screenshotOfView(page);
  const at = await page.evaluate(() => window.mlPage.placed(window.mlViewer.grey, window.mlPage.frameDevice()));
  const middle = at.x + at.w / 2;
  let dark = 0, light = 0;
  for (let y = at.y; y < at.y + at.h; ++y)
    for (let x = at.x; x < at.x + at.w; ++x) {
      if (Math.abs(x - middle) < 2) continue;  // the edge between the halves
      const g = shot.data[(y * shot.width + x) * 4];
      if (x < middle && g < 128) ++dark;
      if (x > middle && g >= 128) ++light;
    }
  expect(at.w).toBeLessThan(width);
  expect(dark).toBe(2592);
  expect(light).toBe(2592);
  // The source fitted beside it keeps them too: a hole shows the
  // checkerboard through the figure, a speck the figure's colour on it.
  await page.locator('#show').selectOption('source');
  await expect.poll(() => page.evaluate(() => Boolean(window.mlViewer.source))).toBe(true);
  await settled(page);
  const source = await screenshotOfView(page);
  let through = 0, over = 0;
  for (let y = at.y; y < at.y + at.h; ++y)
    for (let x = at.x; x < at.x + at.w; ++x) {
      if (Math.abs(x - middle) < 2) continue;
      const g = source.data[(y * source.width + x) * 4];
      if (x < middle && g !== 200) ++through;
      if (x > middle && g === 200) ++over;
    }
  expect(through).toBe(2592);
  expect(over).toBe(2592);
  await page.close();
  expect(await host.stop(), host.log()).toBe(0);
});

test('playback runs the range back and forth through the plug-in\'s image buttons', async ({ browser }) => {
  const host = await startHost('playback');
  const page = await browser.newPage();
  await page.goto(host.url);
  await expect(page.locator('#low')).toHaveText('0');
  // Layer mid holds images 1 to 6: play 2 to 4.
  await page.keyboard.press('ArrowDown');
  await expect(page.locator('#caption')).toContainText('layer mid');
  await page.locator('#play-from').fill('2');
  await page.locator('#play-to').fill('4');
  const seen = [];
  await page.exposeFunction('mlSeen', (n) => seen.push(n));
  await page.evaluate(() => new MutationObserver(() => window.mlSeen(window.mlPage.state.image.number))
    .observe(document.getElementById('play-counter'), { childList: true, characterData: true, subtree: true }));
  await page.locator('#play').click();
  await expect.poll(() => page.evaluate(() => window.mlPlayer.frames), { timeout: 20000 }).toBeGreaterThanOrEqual(12);
  await page.locator('#view').focus();
  await page.keyboard.press('p');
  await expect(page.locator('#play')).toHaveText('Play');
  await expect(page.locator('#play-counter')).toContainText('of 2–4');
  // From image 1 into the range, then 2 3 4 3 2 3 4 ...: one image a step, turning at the ends.
  const played = seen.slice(seen.indexOf(2));
  expect(played.length).toBeGreaterThanOrEqual(8);
  for (let i = 1; i < played.length; ++i) expect(Math.abs(played[i] - played[i - 1])).toBeLessThanOrEqual(1);
  expect(played.every((n) => n >= 2 && n <= 4)).toBe(true);
  expect(played.filter((n) => n === 4).length).toBeGreaterThanOrEqual(2);
  // The matte's counts follow the image the steps reach: image 1 of the layer
  // is the one whose alpha differs from the images played.
  const alphas = async (number) => {
    const histogram = new Array(256).fill(0), image = await rgba(page, `/api/image.rgba?layer=1&number=${number}`);
    for (let i = 3; i < image.data.length; i += 4) ++histogram[image.data[i]];
    return histogram;
  };
  for (let n = await page.evaluate(() => window.mlPage.state.image.number); n > 1; --n) {
    await page.keyboard.press('ArrowLeft');
    await expect.poll(() => page.evaluate(() => window.mlPage.state.image.number)).toBe(n - 1);
  }
  const now = await page.evaluate(async () => (await fetch('/api/state')).json());
  expect(now.matte.histogram).toEqual(await alphas(1));
  expect(now.matte.histogram).not.toEqual(await alphas(4));
  await page.close();
  expect(await host.stop(), host.log()).toBe(0);
});

test('the page fits 1280 x 720 and uses 2560 x 1440', async ({ browser }) => {
  const host = await startHost('layout');
  for (const [width, height] of [[1280, 720], [2560, 1440]]) {
    const page = await browser.newPage({ viewport: { width, height } });
    await page.goto(host.url);
    await expect(page.locator('#low')).toHaveText('0');
    const box = async (id) => page.locator(id).boundingBox();
    expect(await page.evaluate(() => document.documentElement.scrollHeight)).toBeLessThanOrEqual(height);
    for (const id of ['#status', '#view-frame', '#play', '#panel', '#histogram']) {
      const b = await box(id);
      expect(b.y + b.height, id).toBeLessThanOrEqual(height);
    }
    const frame = await box('#view-frame');
    if (width === 2560) {
      expect(frame.width).toBeGreaterThan(1700);
      expect(frame.height).toBeGreaterThan(1100);
      await expect(page.locator('#panel')).toHaveAttribute('width', String(66 * 4));
    }
    await page.screenshot({ path: path.join(work, `layout-${width}x${height}.png`) });
    await page.close();
  }
  expect(await host.stop(), host.log()).toBe(0);
});
