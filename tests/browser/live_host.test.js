// The live host in a real browser: the panel and the view, the mouse on the
// panel, the host's requesters as dialogs, undo, the language, two pages, and
// a page from elsewhere refused.
const net = require('net');
const fs = require('fs');
const { test, expect } = require('@playwright/test');
const path = require('path');
const { startHost, rgba, wrongPixel, shownAtOneToOne, work } = require('./hostsim');

test.describe.serial('the live host', () => {
  let host, page;

  test.beforeAll(async ({ browser }) => {
    host = await startHost('live');
    page = await browser.newPage();
    await page.goto(host.url);
  });

  test.afterAll(async () => {
    await page.close();
    const status = await host.stop();
    expect(status, host.log()).toBe(0);
  });

  const state = () => page.evaluate(async () => (await fetch('/api/state')).json());
  const current = async () => {
    const s = await state();
    return rgba(page, `/api/image.rgba?layer=${s.image.layer}&number=${s.image.number}`);
  };
  // Waits until the page has drawn the host's latest state.

  test('the panel picture and the view appear', async () => {
    await expect(page.locator('#panel')).toHaveAttribute('width', String(66 * 3));
    await expect.poll(() => page.evaluate(() => window.mlViewer.grey && window.mlViewer.grey.raw.width)).toBe(160);
    await expect(page.locator('.control')).toHaveCount(10);
    const drawn = await page.evaluate(() => {
      const c = document.getElementById('view');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let lit = 0;
      for (let i = 0; i < d.length; i += 4) lit += d[i] > 0 ? 1 : 0;
      return lit;
    });
    expect(drawn).toBeGreaterThan(100);
    await expect(page.locator('#caption')).toContainText('layer fg');
  });

  test('dragging the low clip changes the view as the clip says', async () => {
    const box = await page.locator('.control[data-id="1"]').boundingBox();
    await page.mouse.move(box.x + 10, box.y + box.height / 2);
    await page.mouse.down();
    for (let i = 1; i <= 20; ++i) await page.mouse.move(box.x + 10 + i * 6, box.y + box.height / 2);
    await page.mouse.up();
    await expect(page.locator('#low')).toHaveText('40');
    // The steps went through the page's socket, not by fetch.
    const via = await page.evaluate(() => window.mlTimings.slice(-5).map((t) => t.via));
    expect(via).toEqual(Array(5).fill('socket'));
    // The steps' replies brought only the panel's changed rectangles; the
    // canvas they were painted into is the host's panel, pixel for pixel.
    expect(await page.evaluate(() => window.mlPage.heldPanel)).toBeGreaterThan(0);
    const hostPanel = await rgba(page, `/api/panel.rgba?scale=${await page.evaluate(() => window.mlPage.scale)}`);
    const drawnPanel = await page.evaluate(() => {
      const c = document.getElementById('panel');
      return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
    });
    expect(drawnPanel).toEqual(hostPanel.data);
    // A reply to the page that holds the last picture brings a small
    // rectangle; to one that holds none, the whole panel. The clip goes
    // back where it was.
    const patchOf = (lines, since) => page.evaluate(async ([l, s]) => {
      const r = await fetch(`/api/steps?pictures&scale=${window.mlPage.scale}&since=${s}&x=0&y=0&w=1&h=1&width=1&height=1`,
        { method: 'POST', headers: { 'X-Client': window.mlPage.client, 'Content-Type': 'text/plain' }, body: l });
      const d = new DataView(await r.arrayBuffer());
      const at = (k) => d.getUint32(4 + d.getUint32(0, true) + 4 * k, true);
      return { id: at(0), width: at(1), height: at(2), w: at(5), h: at(6) };
    }, [lines, since]);
    const up = await patchOf('slide start 1\n', 0);
    expect([up.w, up.h]).toEqual([up.width, up.height]);
    const down = await patchOf('slide start -1\n', up.id);
    expect(down.w * down.h).toBeGreaterThan(0);
    expect(down.w * down.h).toBeLessThan((down.width * down.height) / 4);
    // The histogram's low mark followed the clip.
    await expect(page.locator('#low-mark')).toHaveAttribute('x1', '40.5');
    await expect(page.locator('#matte-counts')).toContainText('below 40');
    const s = await state();
    expect(s.panel.numbers).toEqual({ low: 40, middle: 147, high: 255 });
    const view = await rgba(page, '/api/view.rgba');
    expect(wrongPixel(view, await current(), 40, 255, false)).toBeNull();
    // The page shows what the server serves, pixel for pixel at 1:1.
    await page.keyboard.press('1');
    await expect(page.locator('#zoom-level')).toHaveText('1:1');
    expect(await shownAtOneToOne(page)).toEqual(view.data);
    await page.keyboard.press('f');
  });

  // pointermove waits for the next display frame; the raw move is handed
  // over as it comes. Each step must be on its way before the pointermove
  // of its own move is dispatched.
  test('a move on a minislider is sent as it comes, not held for the next frame', async () => {
    await page.evaluate(() => {
      window.mlMoveDispatched = [];
      window.addEventListener('pointermove', () => window.mlMoveDispatched.push(performance.now()), { capture: true });
    });
    const box = await page.locator('.control[data-id="1"]').boundingBox();
    const y = box.y + box.height / 2, scale = await page.evaluate(() => window.mlPage.scale);
    let x = box.x + 10;
    await page.mouse.move(x, y);
    await page.mouse.down();
    const nextFrame = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await nextFrame();
    const [firstStep, firstMove] = await page.evaluate(() => [window.mlTimings.length, window.mlMoveDispatched.length]);
    for (const dx of [1, 1, 1, -1, -1, -1]) {
      x += dx * scale;
      const made = await page.evaluate(() => window.mlTimings.length);
      await page.mouse.move(x, y);
      await page.waitForFunction((n) => window.mlTimings.length > n, made);
    }
    await page.mouse.up();
    await nextFrame();
    const { sent, dispatched } = await page.evaluate(([s, m]) => ({
      sent: window.mlTimings.slice(s).map((t) => t.sent),
      dispatched: window.mlMoveDispatched.slice(m),
    }), [firstStep, firstMove]);
    expect(sent).toHaveLength(6);
    expect(dispatched).toHaveLength(6);
    sent.forEach((t, i) => expect(t).toBeLessThan(dispatched[i]));
    await expect(page.locator('#low')).toHaveText('40');
  });

  test('the invert button inverts the view', async () => {
    await page.locator('.control[data-id="3"]').click();
    await expect.poll(async () => wrongPixel(await rgba(page, '/api/view.rgba'), await current(), 40, 255, true))
      .toBeNull();
  });

  test('a save answered through the dialogs writes the grey views', async () => {
    const savedRequests = [];
    page.on('request', (r) => { if (r.url().includes('/api/saved/')) savedRequests.push(r.url()); });
    await page.locator('.control[data-id="9"]').click();
    const file = page.locator('dialog#file');
    await expect(file).toBeVisible();
    await expect(file.locator('[name=folder]')).toHaveValue('c:\\');
    await file.locator('[name=folder]').fill('renders');
    await file.locator('[name=name]').fill('shot.png');
    await file.locator('button[value=ok]').click();
    const number = page.locator('dialog#number');
    await expect(number).toBeVisible();
    await expect(number.locator('.q')).toContainText('FIRST');
    await number.locator('input').fill('2');
    await number.locator('button').click();
    await expect(number.locator('.q')).toContainText('LAST');
    await number.locator('input').fill('3');
    await number.locator('button').click();
    const choice = page.locator('dialog#choice');
    await expect(choice.locator('.first')).toHaveText('Absolute');
    await choice.locator('.first').click();
    await expect.poll(async () => (await state()).saved).toEqual(['saved/c/renders/shot00002.png',
      'saved/c/renders/shot00003.png']);
    // The list is hidden: nothing of the saved files is fetched.
    expect(savedRequests).toEqual([]);
    await page.locator('.tabs button[data-tab=saved]').click();
    await expect(page.locator('#saved-list img')).toHaveCount(2);
    // Shown, it fetches each file once, as a thumbnail.
    await expect.poll(() => page.locator('#saved-list img').evaluateAll((imgs) => imgs.every((i) => i.naturalWidth > 0)))
      .toBe(true);
    expect(savedRequests.length).toBe(2);
    expect(savedRequests.every((u) => u.endsWith('?thumbnail'))).toBe(true);
    const widths = await page.locator('#saved-list img').evaluateAll((imgs) => imgs.map((i) => i.naturalWidth));
    expect(Math.max(...widths)).toBeLessThanOrEqual(240);
    // The file holds the grey view of image 3 with the clips and the inversion on the panel.
    const saved = await page.evaluate(async () => {
      const bitmap = await createImageBitmap(await (await fetch('/api/saved/1')).blob());
      const c = new OffscreenCanvas(bitmap.width, bitmap.height);
      const g = c.getContext('2d');
      g.drawImage(bitmap, 0, 0);
      return { width: c.width, height: c.height, data: Array.from(g.getImageData(0, 0, c.width, c.height).data) };
    });
    expect(wrongPixel(saved, await rgba(page, '/api/image.rgba?layer=0&number=3'), 40, 255, true)).toBeNull();
    await page.screenshot({ path: path.join(work, 'live-host.png') });
    // The report of what was saved, from the bar, in a page of its own.
    const [report] = await Promise.all([page.context().waitForEvent('page'), page.locator('#report').click()]);
    await report.waitForLoadState();
    await expect(report.locator('.sheet figure')).toHaveCount(2);
    await expect(report.locator('svg.plot')).toHaveCount(4);
    await report.close();
  });

  test('a write, then undo, brings the images back', async () => {
    const before = await rgba(page, '/api/image.rgba?layer=0&number=2');
    await page.locator('.control[data-id="10"]').click();
    await page.locator('dialog#choice .first').click();
    const number = page.locator('dialog#number');
    await number.locator('input').fill('2');
    await number.locator('button').click();
    await expect(number.locator('.q')).toContainText('LAST');
    await number.locator('input').fill('3');
    await number.locator('button').click();
    await expect.poll(async () => (await rgba(page, '/api/image.rgba?layer=0&number=2')).data).not.toEqual(before.data);
    await page.locator('#undo').click();
    await expect.poll(async () => (await rgba(page, '/api/image.rgba?layer=0&number=2')).data).toEqual(before.data);
  });

  test('the French preference shows the French help on hover', async () => {
    await page.locator('#language').selectOption('fran\u00e7ais');
    await expect.poll(async () => (await state()).language).toBe('fran\u00e7ais');
    await page.locator('.control[data-id="3"]').hover();
    await expect(page.locator('#help')).toContainText('Ce bouton inverse');
  });

  test('a second page sees the same session and acts only once it takes control', async ({ browser }) => {
    const second = await browser.newPage();
    await second.goto(host.url);
    await expect(second.locator('#low')).toHaveText('40');
    await expect(second.locator('#take-control')).toBeVisible();
    const refused = await second.evaluate(async () =>
      (await fetch('/api/steps', { method: 'POST', headers: { 'X-Client': 'second' }, body: 'click 3' })).status);
    expect(refused).toBe(409);
    const first = (await state()).controller;
    await second.locator('#take-control').click();
    await expect(second.locator('#take-control')).toBeHidden();
    expect((await state()).controller).not.toBe(first);
    // The second page's key inverts the view back; the first page is now the one refused.
    await second.keyboard.press('i');
    await expect.poll(async () => wrongPixel(await rgba(page, '/api/view.rgba'), await current(), 40, 255, false))
      .toBeNull();
    await expect(page.locator('#take-control')).toBeVisible();
    const mine = await page.evaluate(async () =>
      (await fetch('/api/steps', { method: 'POST', headers: { 'X-Client': 'first' }, body: 'click 3' })).status);
    expect(mine).toBe(409);
    await second.close();
  });

  test('Escape in each dialog answers as decided and says so, and the host waits for nothing', async () => {
    // Control back on this page: taken over, or given back by the page that closed.
    const take = page.locator('#take-control');
    if (await take.isVisible()) await take.click({ timeout: 3000 }).catch(() => {});
    await expect(take).toBeHidden();
    const before = (await state()).saved.length;
    // The number and choice dialogs, then the file dialog, each closed with Escape.
    await page.locator('.control[data-id="9"]').click();
    const file = page.locator('dialog#file');
    await expect(file).toBeVisible();
    await file.locator('[name=name]').fill('esc.png');
    await file.locator('button[value=ok]').click();
    // The questions are in the host's language, whichever it is now: the second
    // number question is told from the first by its text.
    const number = page.locator('dialog#number');
    await expect(number).toBeVisible();
    const first = await number.locator('.q').textContent();
    // Each says what Escape answers: the plug-in goes on after a number or a choice.
    const proposed = await number.locator('input').inputValue();
    await expect(number.locator('.escape')).toHaveText(`Escape answers ${proposed}, the number proposed: the plug-in goes on with it.`);
    await page.keyboard.press('Escape');
    await expect(number.locator('.q')).not.toHaveText(first);
    await expect(number).toBeVisible();
    await page.keyboard.press('Escape');
    const choice = page.locator('dialog#choice');
    await expect(choice).toBeVisible();
    await expect(choice.locator('.escape')).toHaveText(`Escape answers ${await choice.locator('.second').textContent()}: the plug-in goes on with it.`);
    await page.keyboard.press('Escape');
    await expect.poll(async () => (await state()).question).toBeNull();
    await expect.poll(async () => (await state()).saved.length).toBeGreaterThan(before);
    await page.locator('.control[data-id="9"]').click();
    await expect(file).toBeVisible();
    await expect(file.locator('.escape')).toHaveText('Escape: Cancel, no file is saved.');
    await page.keyboard.press('Escape');
    await expect.poll(async () => (await state()).question).toBeNull();
    await expect(file).toBeHidden();
    // A step goes through: no question is left waiting.
    await page.keyboard.press('i');
    await expect.poll(async () => (await state()).error || '').toBe('');
    await page.keyboard.press('i');
  });

  test('a page that reloads keeps control, and out-of-turn requests are refused before the plug-in', async () => {
    // Control back on this page: taken over, or given back by the page that closed.
    const take = page.locator('#take-control');
    if (await take.isVisible()) await take.click({ timeout: 3000 }).catch(() => {});
    await expect(take).toBeHidden();
    await page.reload();
    await expect(page.locator('#low')).not.toHaveText('-');
    // The reloaded page shows the transcript so far.
    await expect(page.locator('#records li.step').first()).toBeAttached();
    expect(await page.locator('#records li').count()).toBeGreaterThan(10);
    // The page that went away gave control back: the reloaded one acts at once.
    const before = (await state()).version;
    await page.keyboard.press('i');
    await expect.poll(async () => (await state()).version).toBeGreaterThan(before);
    await expect(page.locator('#take-control')).toBeHidden();
    await page.keyboard.press('i');
    // With the panel open, Open panel is not offered, and asked for anyway it is refused, not run.
    await expect(page.locator('#open-panel')).toBeDisabled();
    const refused = await page.evaluate(async () => {
      const r = await fetch('/api/steps', { method: 'POST', body: 'parameters 0\nevent opened',
        headers: { 'X-Client': (await (await fetch('/api/state')).json()).controller } });
      return { status: r.status, body: await r.json() };
    });
    expect(refused.status).toBe(409);
    expect(refused.body.error).toContain('the panel is open already');
    expect(host.log()).not.toContain('violation (');
  });

  test('the panel is reachable from the keyboard, its help with its line breaks', async () => {
    const take = page.locator('#take-control');
    if (await take.isVisible()) await take.click({ timeout: 3000 }).catch(() => {});
    const invert = page.locator('.control[data-id="3"]');
    await expect(invert).toHaveAttribute('role', 'button');
    await expect(page.locator('.control[data-id="1"]')).toHaveAttribute('role', 'slider');
    // Each control is named after what it does, never after the help text paired with it.
    const names = await page.locator('.control').evaluateAll((els) => els.map((e) => e.getAttribute('aria-label')));
    expect(names.sort()).toEqual(['both clips', 'high clip', 'invert', 'layer down', 'layer up', 'low clip',
      'next image', 'previous image', 'save', 'write']);
    const low = page.getByRole('slider', { name: 'low clip' });
    const lowBefore = Number(await page.locator('#low').textContent());
    await expect(low).toHaveAttribute('aria-valuenow', String(lowBefore));
    await low.focus();
    await page.keyboard.press('ArrowRight');
    await expect(page.locator('#low')).toHaveText(String(lowBefore + 1));
    await expect(low).toHaveAttribute('aria-valuenow', String(lowBefore + 1));
    await page.keyboard.press('ArrowLeft');
    await expect(page.locator('#low')).toHaveText(String(lowBefore));
    await invert.focus();
    const help = await page.locator('#help').evaluate((el) => ({ text: el.textContent, height: el.clientHeight,
      line: parseFloat(getComputedStyle(el).lineHeight) }));
    expect(help.text).toContain('\n');
    expect(help.height).toBeGreaterThan(2 * help.line);
    const before = (await state()).version;
    await page.keyboard.press('Enter');
    await expect.poll(async () => (await state()).version).toBeGreaterThan(before);
    await page.keyboard.press('Enter');
  });

  test('a request from elsewhere is refused', async ({ request }) => {
    const port = new URL(host.url).port;
    // Another site, a sandboxed or file page (Origin null), and another port of this machine.
    const other = Number(port) === 65535 ? 65534 : Number(port) + 1;
    for (const origin of ['http://example.invalid', 'null', `http://127.0.0.1:${other}`, `http://localhost:${other}`]) {
      for (const [method, route] of [['get', 'api/state'], ['post', 'api/control']]) {
        const foreign = await request[method](`${host.url}${route}`, { headers: { Origin: origin, 'X-Client': 'x' } });
        expect(foreign.status(), `${origin} ${route}`).toBe(403);
      }
    }
    const rebound = await request.post(`${host.url}api/steps`, {
      headers: { Host: `example.invalid:${port}` }, data: 'click 3' });
    expect(rebound.status()).toBe(403);
    // A request that changes the host without the page's Origin is refused.
    const originless = await request.post(`${host.url}api/control`, { headers: { 'X-Client': 'elsewhere' } });
    expect(originless.status()).toBe(403);
    const origin = host.url.replace(/\/$/, '');
    const large = await request.post(`${host.url}api/steps`, { headers: { Origin: origin }, data: 'x'.repeat(200000) });
    expect(large.status()).toBe(413);
  });
});

test('a page whose host ended says so, offers nothing, and takes up again when it is back', async ({ browser }) => {
  const first = await startHost('offline');
  const page = await browser.newPage();
  await page.goto(first.url);
  await expect(page.locator('#low')).toHaveText('0');
  const socketPort = await page.evaluate(async () => (await (await fetch('/api/socket')).json()).port);
  expect(await first.stop()).toBe(0);
  await expect(page.locator('#status')).toContainText('The live host has ended');
  await expect(page.locator('#undo')).toBeDisabled();
  await expect(page.locator('body')).toHaveClass(/offline/);
  // A click on the dead page raises nothing.
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.keyboard.press('i');
  // The host back on the same address: the page takes up its state.
  const port = new URL(first.url).port;
  // The host back on the same address and the same socket port, both chosen.
  const again = await startHost('offline-again', ['--socket-port', String(socketPort)], port);
  await expect(page.locator('body')).not.toHaveClass(/offline/, { timeout: 15000 });
  await expect(page.locator('#undo')).toBeEnabled();
  await expect(page.locator('#status')).not.toContainText('has ended');
  expect(errors).toEqual([]);
  // The new host's socket: the page's steps go through it again.
  await expect.poll(async () => {
    await page.keyboard.press('i');
    return page.evaluate(() => window.mlTimings[window.mlTimings.length - 1].via);
  }, { timeout: 10000 }).toBe('socket');
  expect(await page.evaluate(async () => (await (await fetch('/api/socket')).json()).port)).toBe(socketPort);
  await page.close();
  expect(await again.stop()).toBe(0);
});


test('a ninth browser, refused a stream, follows the host by asking and takes a stream when one is free',
  async ({ browser }) => {
    const host = await startHost('nine-browsers');
    const contexts = [];
    const pages = [];
    for (let i = 0; i < 9; ++i) {
      // Each context is a browser of its own: its tabs' shared stream is its own.
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(host.url);
      await expect(page.locator('#low')).toHaveText('0');
      contexts.push(context);
      pages.push(page);
    }
    const ninth = pages[8];
    await expect(ninth.locator('#status')).toContainText('asks for its state every second');
    await expect(ninth.locator('body')).not.toHaveClass(/offline/);
    await expect(ninth.locator('#undo')).toBeEnabled();
    // A step of the first browser reaches the ninth by its asking.
    await pages[0].keyboard.press(']');
    await expect(pages[0].locator('#low')).toHaveText('1');
    await expect(ninth.locator('#low')).toHaveText('1', { timeout: 5000 });
    // One browser closes: its stream is free at once, and the ninth takes it.
    await contexts[0].close();
    await expect(ninth.locator('#status')).not.toContainText('asks for its state', { timeout: 10000 });
    await pages[1].keyboard.press('[');
    for (const context of contexts.slice(1)) await context.close();
    expect(await host.stop()).toBe(0);
  });

test('names of folders and frames are shown as the text they are', async ({ browser }) => {
  const project = path.join(work, '<i>x&amp;');
  fs.rmSync(project, { recursive: true, force: true });
  fs.mkdirSync(project, { recursive: true });
  for (const n of [1001, 1002])
    fs.copyFileSync(path.join(process.env.SOURCE_DIR, 'examples/project/fg/fg.0001.png'), path.join(project, `=a|b#c.${n}.png`));
  const host = await startHost('hostile-names', [], '0', project);
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(host.url);
  await expect(page.locator('#caption')).toContainText('layer <i>x&amp; ');
  expect(await page.locator('#caption i').count()).toBe(0);
  expect(errors).toEqual([]);
  await page.close();
  expect(await host.stop()).toBe(0);
});

// A connection to the host's port, raw: resolves to the first bytes it answers, or '' when it closes first.
function rawRequest(port, text) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1', () => socket.write(text));
    socket.on('error', () => {});
    socket.once('data', (d) => { resolve(d.toString()); socket.destroy(); });
    socket.on('close', () => resolve(''));
  });
}
const residentKb = (pid) => Number(/VmRSS:\s*(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);

test('slow clients, closed streams and a head of a million lines leave the page answered', async ({ request }) => {
  const host = await startHost('load');
  const port = Number(new URL(host.url).port);
  // 150 clients each dripping a byte of their head every half second.
  const slow = [];
  for (let i = 0; i < 150; ++i) {
    const socket = net.connect(port, '127.0.0.1', () => socket.write('GET /api/state HTTP/1.1\r\n'));
    socket.on('error', () => {});
    slow.push({ socket, timer: setInterval(() => socket.write('X'), 500) });
  }
  await new Promise((r) => setTimeout(r, 1000));
  const times = [];
  for (let i = 0; i < 20; ++i) {
    const before = performance.now();
    expect((await request.get(`${host.url}api/state`)).status()).toBe(200);
    times.push(performance.now() - before);
    await new Promise((r) => setTimeout(r, 150));
  }
  for (const { socket, timer } of slow) { clearInterval(timer); socket.destroy(); }
  expect(Math.max(...times), `the state's answers took ${times.map(Math.round)} ms`).toBeLessThan(100);
  // Streams opened and closed at once, one after another: each has its slot.
  let refused = 0;
  const cycleStart = performance.now();
  for (let i = 0; i < 300; ++i) {
    const head = await rawRequest(port, `GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n\r\n`);
    if (!head.startsWith('HTTP/1.1 200')) ++refused;
  }
  const cycleMs = performance.now() - cycleStart;
  expect(refused, `${refused} of 300 streams refused in ${Math.round(cycleMs)} ms`).toBe(0);
  // A head of a million lines is refused within its first 16 KiB, and the host keeps no more memory for it.
  const before = residentKb(host.pid);
  const lines = 'X-Line: x\r\n'.repeat(1000000);
  const answer = await rawRequest(port, `GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n${lines}\r\n`);
  expect(answer).toMatch(/^HTTP\/1.1 431/);
  expect(residentKb(host.pid) - before).toBeLessThan(8 * 1024);
  expect(await host.stop()).toBe(0);
});

test('a page that cannot have its socket steps by fetch', async ({ browser }) => {
  const host = await startHost('no-socket');
  const page = await browser.newPage();
  await page.route('**/api/socket', (route) => route.fulfill({ json: { port: 0 } }));
  await page.goto(host.url);
  await expect(page.locator('#low')).toHaveText('0');
  await page.keyboard.press(']');
  await expect(page.locator('#low')).toHaveText('1');
  expect(await page.evaluate(() => window.mlTimings.map((t) => t.via))).toEqual(['fetch']);
  await page.close();
  expect(await host.stop()).toBe(0);
});
