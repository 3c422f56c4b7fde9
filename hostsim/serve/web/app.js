// The live host's page: draws the plug-in's panel and the current image as
// the host has them, and turns the mouse and the keys into session steps.
import { $, client, rawPicture, say, setState, state, step } from './page.js';
import { initPlayback, showCounter, stopPlaying } from './play.js';
import {
  framePoint, frameDevice, imagePoint, offerModes, placed, showGrey, viewFrame, viewSettled, viewShown, viewWindow,
  windowQuery,
} from './view.js';
import { CONTROL_KINDS } from './words.js';

// Panel pixels a panel unit, whole for crisp edges: as large as the window's
// height allows beside the panel's other parts, 2 at 1280 x 720, 4 at 2560 x 1440.
function panelScaleFor(height) { return height >= 1300 ? 4 : height >= 880 ? 3 : 2; }
let SCALE = panelScaleFor(window.innerHeight);
const MINISLIDER = CONTROL_KINDS.minislider;
let offline = false;        // the host has ended: nothing is offered until it is back
let drawnVersion = -1;
let drawing = null;              // the drawing running, so that drawings never overlap
let shownQuestion = null;
// For the latency benchmark: each step from the input that made it (the
// event's time stamp) and from the moment it is sent to the view on screen,
// and the most steps of this page's in flight at once.
window.mlTimings = [];
window.mlMostInFlight = 0;
// For the tests: what the page holds, read as it is now.
window.mlPage = {
  get state() { return state; },
  get scale() { return SCALE; },
  get heldPanel() { return heldPanel; },
  get ownSteps() { return ownSteps; },
  client,
  placed,
  frameDevice,
  viewFrame,
  framePoint,
  imagePoint,
  viewSettled,
  addRecord: (r) => addRecord(r),
  flushRecords: () => flushRecords(),
};

// A JSON reply of the host's (request), a refusal's reason said on the status line.
function jsonReply(path, response) {
  let reply = {};
  try { reply = JSON.parse(new TextDecoder().decode(response.buffer)); } catch (e) { /* no JSON: the status says it */ }
  if (!response.ok) say(reply.error || `${path}: ${response.status}`);
  return { ok: response.ok, status: response.status, via: response.via, ...reply };
}

async function post(path, body) {
  if (offline) return { ok: false, status: 0 };
  const response = await request(path, '', body);
  return response ? jsonReply(path, response) : { ok: false, status: 0 };
}

// Session lines run by the host, one step a line; the reply brings the state
// after them and the panel and the view as they are then, in one body.
// Unless told not to, a step ends once its picture is on screen; playback's
// ends once it is drawn, so that the next image's step is not held back a
// frame (the picture goes on screen with the next frame all the same).
let ownSteps = 0;  // steps of this page's running: their replies draw them, not the events
async function steps(lines, { untilOnScreen = true, input } = {}) {
  window.mlMostInFlight = Math.max(window.mlMostInFlight, ++ownSteps);
  try {
    const sent = performance.now();
    window.mlPaint = null;
    const reply = await postSteps(lines);
    if (reply.ok) say('');
    if (reply.state) {
      setState(reply.state);
      if (reply.pictures) await draw(state.version, async () => reply.pictures, untilOnScreen);
      await render();
    } else {
      await refresh();
    }
    const now = performance.now();
    // The drawing's times, its time on screen filled in when the frame that shows it comes.
    const painted = window.mlPaint || { fetched: now, drawn: now, shown: now };
    window.mlTimings.push(Object.assign(painted, { lines, input: input ?? sent, sent, plugin_ms: reply.plugin_ms, via: reply.via }));
    return reply;
  } finally {
    --ownSteps;
  }
}

function panelQuery() { return `scale=${SCALE}${$('outlines').checked ? '&outlines' : ''}`; }

// The id of the panel picture the panel's canvas holds from a step's reply:
// the next reply brings only what changed since it. 0 when the canvas was
// painted otherwise.
let heldPanel = 0;

// The host's socket (/api/socket): a request through it costs a fraction
// of a fetch's, which is most of a small step's time. While it is not open
// the page fetches.
let socket = null;
const waiting = new Map();  // the socket's requests waiting for their replies, by id
let nextRequest = 1;
async function openSocket() {
  if (socket || offline) return;
  const where = await fetch('/api/socket', { cache: 'no-store' }).then((r) => r.json()).catch(() => null);
  if (!where || !where.port || socket) return;
  const ws = new WebSocket(`ws://${location.hostname}:${where.port}/`);
  ws.binaryType = 'arraybuffer';
  let opened = false;
  ws.onopen = () => { socket = ws; opened = true; };
  // A reply: its id, status and content type, each number 32 bits, least
  // significant byte first; then the body.
  ws.onmessage = (e) => {
    const data = new DataView(e.data);
    const id = data.getUint32(0, true), status = data.getUint32(4, true), typeLength = data.getUint32(8, true);
    const type = new TextDecoder().decode(new Uint8Array(e.data, 12, typeLength));
    const done = waiting.get(id);
    waiting.delete(id);
    if (done) done({ ok: status >= 200 && status < 300, status, type, buffer: e.data.slice(12 + typeLength) });
  };
  // A request the closing cut off is lost as a failed fetch is: it is not
  // sent again. A socket that was open is opened again a little later; one
  // the host refused (too many open) is not asked for again.
  ws.onclose = () => {
    if (socket === ws) socket = null;
    for (const done of waiting.values()) done(null);
    waiting.clear();
    if (opened) setTimeout(openSocket, 2000);
  };
}

// A POST of the host's, through the socket when it is open, else by fetch
// (the page's every POST but the beacon that gives control back): its
// status, content type and body; null when the host did not answer.
async function request(path, query, body) {
  if (socket && socket.readyState === WebSocket.OPEN) {
    const id = nextRequest++;
    const reply = new Promise((done) => waiting.set(id, done));
    const params = Object.fromEntries(new URLSearchParams(query));
    socket.send(JSON.stringify({ id, method: 'POST', path, params, client, body }));
    const got = await reply;
    return got && { ...got, via: 'socket' };
  }
  const response = await fetch(query ? `${path}?${query}` : path,
    { method: 'POST', headers: { 'X-Client': client, 'Content-Type': 'text/plain' }, body }).catch(() => null);
  if (!response) return null;
  const buffer = await response.arrayBuffer().catch(() => null);
  if (!buffer) return null;
  return { ok: response.ok, status: response.status, type: response.headers.get('Content-Type') || '', buffer, via: 'fetch' };
}

// The reply's layout: the JSON's length and the JSON; the panel picture's
// id, width and height, the rectangle of it brought (x, y, width, height)
// and its RGBA bytes; then the view's width, height, channels, the length of
// its bytes and the bytes, grey ones packed; each number 32 bits, least
// significant byte first.
async function postSteps(lines) {
  if (offline) return { ok: false, status: 0 };
  const win = viewWindow();
  const since = heldPanel;
  const query = `pictures&${panelQuery()}&since=${since}&${windowQuery(win)}`;
  const response = await request('/api/steps', query, lines);
  if (!response) return { ok: false, status: 0 };
  if (!response.type.startsWith('application/octet-stream')) return jsonReply('/api/steps', response);
  const { buffer, via } = response;
  const data = new DataView(buffer);
  let at = 0;
  const number = () => { const n = data.getUint32(at, true); at += 4; return n; };
  const bytes = (n) => { const b = buffer.slice(at, at + n); at += n; return b; };
  const reply = JSON.parse(new TextDecoder().decode(bytes(number())));
  const panel = { id: number(), width: number(), height: number(), since };
  Object.assign(panel, { x: number(), y: number(), w: number(), h: number() });
  panel.patch = toImage(bytes(panel.w * panel.h * 4), panel.w, panel.h);
  const viewWidth = number(), viewHeight = number(), channels = number();
  // A grey view stays packed: it is unpacked as it is drawn (view.js).
  const length = number(), sent = new Uint8Array(buffer, at, length);
  const view = { width: viewWidth, height: viewHeight, channels, win };
  if (channels === 1) view.packed = sent;
  else view.bytes = sent.slice();
  if (!response.ok) say(reply.error || `/api/steps: ${response.status}`);
  return { ok: response.ok, status: response.status, via, ...reply, pictures: { panel, view } };
}

// The panel's RGBA bytes as an ImageData; null when it has no pixels.
function toImage(buffer, width, height) {
  return width > 0 && height > 0 ? new ImageData(new Uint8ClampedArray(buffer), width, height) : null;
}

async function pixels(url) {
  const raw = await rawPicture(url);
  return toImage(raw.bytes.buffer, raw.width, raw.height);
}

function paint(canvas, image) {
  if (!image) { canvas.width = canvas.height = 0; return; }
  if (canvas.width !== image.width || canvas.height !== image.height) { canvas.width = image.width; canvas.height = image.height; }
  canvas.getContext('2d').putImageData(image, 0, 0);
}

// The panel from a step's reply: the whole picture, or the rectangle that
// changed since the one the canvas held when the step was sent. If the canvas
// was painted otherwise meanwhile, the whole picture is fetched instead.
async function paintPanel(panel) {
  const canvas = $('panel');
  if (!panel || panel.patch === undefined) {
    heldPanel = 0;
    paint(canvas, panel);
    return panel;
  }
  const whole = panel.x === 0 && panel.y === 0 && panel.w === panel.width && panel.h === panel.height;
  if (whole) {
    paint(canvas, panel.patch);
  } else if (heldPanel === panel.since && canvas.width === panel.width && canvas.height === panel.height) {
    if (panel.patch) canvas.getContext('2d').putImageData(panel.patch, panel.x, panel.y);
  } else {
    heldPanel = 0;
    const image = await pixels(`/api/panel.rgba?${panelQuery()}`);
    paint(canvas, image);
    return image;
  }
  heldPanel = panel.id;
  return panel;
}

function frame() { return new Promise((resolve) => requestAnimationFrame(() => resolve())); }

async function fetchPictures() {
  const win = viewWindow();
  const [panel, view] = await Promise.all([pixels(`/api/panel.rgba?${panelQuery()}`),
    rawPicture(`/api/view.bytes?${windowQuery(win)}`)]);
  return { panel, view: { ...view, win } };
}

// The panel and the view of a state's version, from pictures(): one drawing
// at a time, and a version already drawn is not drawn again. Done once the
// drawing is on screen, or once it is drawn.
async function draw(version, pictures, untilOnScreen = true) {
  while (drawing) await drawing;
  if (version === drawnVersion) return;
  drawnVersion = version;
  drawing = (async () => {
    const { panel: given, view } = await pictures();
    const fetched = performance.now();
    const panel = await paintPanel(given);
    // The panel's column as wide as the panel, its captions wrapped under it.
    $('panel-area').style.width = `${Math.max(200, panel ? panel.width + 2 : 0)}px`;
    showGrey(view);
    const paint = { fetched, drawn: performance.now(), shown: null };
    window.mlPaint = paint;
    const onScreen = frame().then(() => { paint.shown = performance.now(); });
    if (untilOnScreen) await onScreen;
  })();
  try {
    await drawing;
  } finally {
    drawing = null;
  }
}

async function refresh() {
  const response = await fetch('/api/state', { cache: 'no-store' }).catch(() => null);
  if (!response) return;  // the event stream says when the host is back
  setState(await response.json());
  await render();
}

async function render() {
  if (!state) return;
  await draw(state.version, fetchPictures);
  layOutControls();
  for (const name of ['low', 'middle', 'high']) $(name).textContent = state.panel.numbers[name] ?? '-';
  showSliderValues();
  const layer = state.layers[state.image.layer] || { name: '-', first: 0, last: 0 };
  $('caption').textContent = `layer ${layer.name} (${state.image.layer + 1} of ${state.layers.length}) · image ${state.image.number}` +
    ` of ${layer.first}–${layer.last} · ${state.image.width} × ${state.image.height}`;
  // The second version's place: the same steps move it, its own range may end sooner.
  if (state.against) $('caption').textContent += ` · against ${state.against.name}: image ${state.against.image.number}`;
  offerModes();
  $('language').value = state.language;
  $('take-control').hidden = !state.controller || state.controller === client;
  // Only what the host's state allows is offered.
  const panelOpen = state.lifecycle === 'panel-open';
  $('open-panel').disabled = panelOpen;
  $('close-panel').disabled = !panelOpen;
  $('play').disabled = !panelOpen;
  if (state.error) say(state.error);
  showHistogram();
  showSaved();
  showQuestion();
  viewShown();
  showCounter();
}

// ---- the panel's controls, as the plug-in made them ----

let laidOut = '';
function layOutControls() {
  const key = JSON.stringify(state.panel.controls) + state.panel.open;
  if (key === laidOut) return;
  laidOut = key;
  const layer = $('controls');
  layer.replaceChildren();
  if (!state.panel.open) return;
  // In the order of creation: a later control lies over an earlier one where they overlap.
  for (const c of state.panel.controls) {
    const el = document.createElement('div');
    el.className = 'control' + (c.kind === MINISLIDER ? ' slider' : '');
    el.dataset.id = c.id;
    Object.assign(el.style, { left: `${c.x * SCALE}px`, top: `${c.y * SCALE}px`, width: `${c.width * SCALE}px`, height: `${c.height * SCALE}px` });
    el.title = c.help || '';
    el.addEventListener('mouseenter', () => { $('help').textContent = c.help || ''; });
    el.addEventListener('mouseleave', () => { $('help').innerHTML = '&nbsp;'; });
    // Steps name the control as the session language does (its id where it has no name).
    const name = c.name || c.id;
    // Reachable with Tab and named as what it does: Enter or Space presses a
    // button, the arrow keys move a minislider a step.
    el.tabIndex = 0;
    el.setAttribute('role', c.kind === MINISLIDER ? 'slider' : 'button');
    // Named after the control, never after its help text: the plug-in's
    // texts are paired with the controls as the interface pairs them.
    el.setAttribute('aria-label', c.label || String(name));
    el.addEventListener('focus', () => { $('help').textContent = c.help || ''; });
    if (c.kind === MINISLIDER) {
      dragToSlide(el, name);
      el.addEventListener('keydown', (e) => {
        const by = { ArrowLeft: -1, ArrowDown: -1, ArrowRight: 1, ArrowUp: 1 }[e.key];
        if (!by) return;
        e.preventDefault();
        e.stopPropagation();
        steps(step('slide', name, e.shiftKey ? by * 10 : by), { input: e.timeStamp });
      });
    } else {
      el.addEventListener('click', () => steps(step('click', name)));
      el.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter' && e.key !== ' ') return;
        e.preventDefault();
        e.stopPropagation();
        steps(step('click', name));
      });
    }
    layer.appendChild(el);
  }
}

// Dragging a minislider sends its steps as the mouse moves: one step a panel
// pixel, those made while a step runs sent together after it. The moves are
// taken as they come (pointerrawupdate), not held for the next display frame
// as pointermove is: the host starts on a move up to a frame sooner.
const MOVE = 'onpointerrawupdate' in window ? 'pointerrawupdate' : 'pointermove';
function dragToSlide(el, control) {
  let lastX = 0, pending = 0, running = false;
  let firstMove = 0;  // the time stamp of the oldest move not yet sent
  async function pump() {
    if (running || pending === 0) return;
    running = true;
    const by = pending, input = firstMove;
    pending = 0;
    // The next step goes once this one is drawn: its picture goes on screen
    // with the next frame all the same, and the host starts on the moves
    // made meanwhile a frame sooner.
    await steps(step('slide', control, by), { untilOnScreen: false, input });
    running = false;
    pump();
  }
  el.addEventListener('pointerdown', (e) => { el.setPointerCapture(e.pointerId); lastX = e.clientX; e.preventDefault(); });
  el.addEventListener(MOVE, (e) => {
    if (!el.hasPointerCapture(e.pointerId)) return;
    const whole = Math.trunc((e.clientX - lastX) / SCALE);
    if (whole === 0) return;
    lastX += whole * SCALE;
    if (pending === 0) firstMove = e.timeStamp;
    pending += whole;
    pump();
  });
}

// The current image's alpha: 256 bars on a square-root scale, the two clips marked.
function showHistogram() {
  const m = state.matte;
  if (!m) return;
  // Scaled to the soft values, as the report is: the empty and full bars, often far larger, run off the top.
  const top = Math.max(...m.histogram.slice(1, 255)) || Math.max(1, m.histogram[0], m.histogram[255]);
  let d = '';
  m.histogram.forEach((n, v) => {
    if (n > 0) d += `M${v} 80V${Math.max(0, 80 - 80 * Math.sqrt(n / top)).toFixed(1)}h1V80z`;
  });
  $('bars').setAttribute('d', d);
  for (const [id, v] of [['low-mark', m.low], ['high-mark', m.high]]) {
    $(id).setAttribute('x1', v + 0.5);
    $(id).setAttribute('x2', v + 0.5);
  }
  const pct = (n) => (m.pixels ? (100 * n / m.pixels).toFixed(1) : '0') + '%';
  $('matte-counts').textContent = `below ${m.low}: ${pct(m.below_low)} · from ${m.high}: ${pct(m.at_or_above_high)}` +
    ` · soft ${pct(m.soft)} · clear ${pct(m.transparent)} · solid ${pct(m.opaque)}`;
}

// A slider says the clip it moves: the low, the high, and the middle of the two.
const sliderNumber = { 1: 'low', 2: 'high', 8: 'middle' };
function showSliderValues() {
  for (const el of document.querySelectorAll('.control.slider')) {
    const n = state.panel.numbers[sliderNumber[el.dataset.id]];
    if (n === undefined) el.removeAttribute('aria-valuenow');
    else Object.assign(el, { ariaValueNow: String(n), ariaValueMin: '0', ariaValueMax: '255' });
  }
}

// ---- the host's requesters ----

function showQuestion() {
  const q = state.question;
  const key = q ? JSON.stringify(q) : null;
  if (key === shownQuestion) return;
  shownQuestion = key;
  for (const id of ['choice', 'number', 'file']) if ($(id).open) $(id).close('');
  if (!q) return;
  const dialog = $(q.kind);
  dialog.querySelector('.q').textContent = q.text;
  if (q.kind === 'choice') {
    dialog.querySelector('.first').textContent = q.first;
    dialog.querySelector('.second').textContent = q.second;
    dialog.querySelector('.escape').textContent = `Escape answers ${q.second}: the plug-in goes on with it.`;
  } else if (q.kind === 'number') {
    const input = dialog.querySelector('input');
    Object.assign(input, { value: q.proposed, defaultValue: q.proposed, min: Math.min(q.minimum, q.maximum),
      max: Math.max(q.minimum, q.maximum) });
    dialog.querySelector('.bounds').textContent = `from ${input.min} to ${input.max}`;
    // The plug-in goes on whatever a number question answers: there is no cancel here.
    dialog.querySelector('.escape').textContent = `Escape answers ${q.proposed}, the number proposed: the plug-in goes on with it.`;
  } else {
    dialog.querySelector('[name=folder]').value = q.folder;
    dialog.querySelector('[name=name]').value = q.name;
  }
  dialog.showModal();
}

// Escape answers as closing the host's requester does: the second button,
// the number as proposed, no file. Only the file dialog's is a cancel: the
// plug-in goes on after the other two whatever they answer, and each says so.
// Without this the dialog would close with no answer and leave the host waiting.
const closedAnswer = { choice: '0', number: 'keep', file: 'cancel' };
for (const [id, value] of Object.entries(closedAnswer)) {
  $(id).addEventListener('cancel', (e) => {
    e.preventDefault();
    $(id).close(value);
  });
}

function answerWith(id, make) {
  $(id).addEventListener('close', () => {
    const value = $(id).returnValue;
    if (value === '' || !shownQuestion) return;
    shownQuestion = null;
    post('/api/answer', JSON.stringify(make(value)));
  });
}
answerWith('choice', (v) => ({ choice: Number(v) }));
answerWith('number', (v) => ({
  number: v === 'keep' ? Number($('number').querySelector('input').defaultValue)
                       : Number($('number').querySelector('input').value),
}));
answerWith('file', (v) => {
  if (v === 'cancel') return { cancel: true };
  const folder = $('file').querySelector('[name=folder]').value.replace(/[\\/]+$/, '');
  const name = $('file').querySelector('[name=name]').value;
  return { file: folder ? `${folder}\\${name}` : name };
});

// ---- the side panel ----

function recordText(r) {
  if (r.record === 'step') return `${r.line}: ${r.text}${r.result !== undefined ? ` → ${r.result}` : ''}`;
  if (r.record === 'call') {
    const args = Object.entries(r.args).filter(([k]) => !k.endsWith('_word')).map(([k, v]) => `${k}=${JSON.stringify(v)}`).join(' ');
    return `  ${r.op} ${args}${r.answer !== null ? ` ⇒ ${JSON.stringify(r.answer)}` : ''}`;
  }
  return `${r.record} at ${r.line}: ${r.text}`;
}

function filtered(li) {
  const filter = $('filter').value.trim().toLowerCase();
  li.hidden = filter !== '' && !li.textContent.toLowerCase().includes(filter);
}

// A run of host_put_block calls in a row shows as one line with its count
// (the transcript file keeps each).
function appendRecord(list, r) {
  const last = list.lastElementChild;
  if (r.record === 'call' && r.op === 'host_put_block' && last && last.dataset.op === 'host_put_block') {
    const blocks = Number(last.dataset.blocks) + (r.args.count || 1);
    last.dataset.blocks = blocks;
    last.textContent = `  host_put_block ×${Number(last.dataset.calls) + 1} calls, ${blocks} blocks, the last: ${recordText(r).trim()}`;
    last.dataset.calls = Number(last.dataset.calls) + 1;
    return filtered(last);
  }
  const li = document.createElement('li');
  li.className = r.record;
  li.textContent = recordText(r);
  if (r.record === 'call' && r.op === 'host_put_block') Object.assign(li.dataset, { op: r.op, calls: 1, blocks: r.args.count || 1 });
  filtered(li);
  list.appendChild(li);
}

// Records are added ten times a second at most, in one go: a step makes a
// dozen, and each added alone would lay the long list out again while the
// view waits to be drawn.
let recordQueue = [], recordTimer = null;
function addRecord(r) {
  recordQueue.push(r);
  if (!recordTimer) recordTimer = setTimeout(flushRecords, 100);
}

function flushRecords() {
  recordTimer = null;
  const list = $('records');
  const atEnd = list.scrollTop + list.clientHeight >= list.scrollHeight - 4;
  for (const r of recordQueue) appendRecord(list, r);
  recordQueue = [];
  while (list.childElementCount > 3000) list.firstElementChild.remove();
  if (atEnd) list.scrollTop = list.scrollHeight;
}

$('filter').addEventListener('input', () => { for (const li of $('records').children) filtered(li); });

let savedShown = 0;
// The saved files' list: small thumbnails, fetched only while the list is
// shown, each once.
function showSaved() {
  $('saved-count').textContent = state.saved.length ? `(${state.saved.length})` : '';
  if (!$('saved').classList.contains('on')) return;
  for (; savedShown < state.saved.length; ++savedShown) {
    const li = document.createElement('li');
    const img = document.createElement('img');
    const index = savedShown;
    fetch(`/api/saved/${index}?thumbnail`, { cache: 'no-store' }).then((r) => r.json()).then((t) => {
      if (t.uri) img.src = t.uri;
    }).catch(() => {});
    img.alt = state.saved[savedShown];
    const caption = document.createElement('span');
    caption.textContent = state.saved[savedShown];
    li.append(img, caption);
    $('saved-list').appendChild(li);
  }
}

for (const tab of document.querySelectorAll('.tabs button')) {
  tab.addEventListener('click', () => {
    for (const t of document.querySelectorAll('.tabs button, .tab')) t.classList.remove('on');
    tab.classList.add('on');
    $(tab.dataset.tab).classList.add('on');
    if (state) showSaved();
  });
}

// ---- the host's own buttons and keys ----

// The panel opened as the host opens it, and closed as it closes it.
const OPEN_PANEL = [step('parameters', 0), step('event', 'opened')].join('\n');
const CLOSE_PANEL = [step('event', 'close-a'), step('event', 'closed')].join('\n');
$('open-panel').addEventListener('click', () =>
  steps(state.lifecycle === 'no-record' ? `${step('open')}\n${OPEN_PANEL}` : OPEN_PANEL));
$('close-panel').addEventListener('click', () => steps(CLOSE_PANEL));
$('undo').addEventListener('click', () => steps(step('undo')));
$('about').addEventListener('click', () => steps(step('about')));
$('report').addEventListener('click', async () => {
  const reply = await post('/api/report', '');
  if (reply.ok) window.open(reply.report, '_blank');
});
$('take-control').addEventListener('click', async () => { await post('/api/control', ''); await refresh(); });
// A page that goes away (closed, reloaded) gives control back.
window.addEventListener('pagehide', () => navigator.sendBeacon('/api/release', client));
$('outlines').addEventListener('change', () => { drawnVersion = -1; render(); });
// A window of another height wants the panel at another scale.
window.addEventListener('resize', () => {
  const scale = panelScaleFor(window.innerHeight);
  if (scale === SCALE) return;
  SCALE = scale;
  laidOut = '';
  drawnVersion = -1;
  render();
});
// A new preference is read when the panel opens: the panel reopens in it.
$('language').addEventListener('change', (e) => {
  const name = [...e.target.value].map((c) => (c.charCodeAt(0) > 127 ? `\\x${c.charCodeAt(0).toString(16).toUpperCase()}` : c)).join('');
  const reopen = state.panel.open ? `${CLOSE_PANEL}\n${OPEN_PANEL}` : '';
  steps(`${step('prefer', name)}\n${reopen}`);
});

document.addEventListener('keydown', (e) => {
  if (document.querySelector('dialog[open]') || e.target.matches('input, select')) return;
  const n = e.shiftKey ? 10 : 1;
  const click = (control) => step('click', control), slide = (control, by) => step('slide', control, by);
  const keys = {
    ArrowLeft: click('prev-image'), ArrowRight: click('next-image'), ArrowUp: click('layer-up'),
    ArrowDown: click('layer-down'), i: click('invert'), s: click('save'), w: click('write'),
    z: step('undo'), '[': slide('start', -n), ']': slide('start', n), '{': slide('start', -n),
    '}': slide('start', n), ';': slide('end', -n), "'": slide('end', n),
    ':': slide('end', -n), '"': slide('end', n), '-': slide('shift', -n),
    '=': slide('shift', n), _: slide('shift', -n), '+': slide('shift', n),
  };
  const line = keys[e.key] || keys[e.key.toLowerCase()];
  if (!line) return;
  e.preventDefault();
  // The panel's keys act on the panel: with it closed they are not offered.
  if (line !== keys.z && state && state.lifecycle !== 'panel-open') return say('the panel is not open: open it first');
  steps(line, { input: e.timeStamp });
});

// ---- what happens elsewhere: steps from another page, records, questions, messages ----

// One event stream serves every tab of this browser (events.js): a browser
// opens at most six connections to a host, and a stream a tab would leave
// the sixth tab none.
function listen(handlers) {
  const on = (kind, data) => { if (handlers[kind]) handlers[kind](data); };
  if (window.SharedWorker) {
    const worker = new SharedWorker('/events.js');
    worker.port.onmessage = (m) => on(m.data.kind, m.data.data);
    worker.port.start();
    window.addEventListener('pagehide', () => worker.port.postMessage('bye'));
    return;
  }
  const stream = new EventSource('/api/events');
  for (const kind of ['state', 'record', 'question', 'message', 'progress'])
    stream.addEventListener(kind, (e) => on(kind, e.data));
  stream.addEventListener('open', () => on('open'));
  stream.addEventListener('error', () => on('error'));
}

// A host that has ended is said so, and nothing is offered until it is back:
// the event stream tries again by itself, and its opening brings the page
// the new host's state.
function setOffline(on) {
  if (on === offline) return;
  offline = on;
  document.body.classList.toggle('offline', on);
  for (const b of document.querySelectorAll('header button, header select, #view-area button')) b.disabled = on;
  say(on ? 'The live host has ended: this page waits for it to come back.' : '');
  if (on) stopPlaying();
  if (!on) {
    refresh();
    openSocket();
  }
}

// A stream that fails is not yet a dead host: the host streams its events
// to a few browsers at once and refuses the rest. While it answers, this page
// asks for its state every second instead (the stream is tried again by
// itself); only a host that answers nothing has ended.
let polling = null;
async function hostAnswers() {
  const response = await fetch('/api/state', { cache: 'no-store' }).catch(() => null);
  if (!response || !response.ok) return false;
  if (ownSteps === 0) {
    setState(await response.json());
    await render();
  }
  return true;
}
function stopPolling() {
  if (!polling) return;
  clearInterval(polling);
  polling = null;
  say('');
}
async function streamLost() {
  if (!(await hostAnswers())) {
    stopPolling();
    return setOffline(true);
  }
  setOffline(false);
  if (polling) return;
  say('The host streams its events to a few browsers at once: this page asks for its state every second instead.');
  polling = setInterval(async () => {
    if (!(await hostAnswers())) {
      stopPolling();
      setOffline(true);
    }
  }, 1000);
}

function start() {
  initPlayback(steps);
  listen({
    state: (data) => {
      if (ownSteps > 0) return;  // the reply to this page's own step draws it
      setState(JSON.parse(data));
      render();
    },
    record: (data) => addRecord(JSON.parse(data)),
    question: () => refresh(),
    message: (data) => {
      const dialog = $('message');
      dialog.querySelector('.q').textContent = JSON.parse(data).text;
      if (!dialog.open) dialog.showModal();
    },
    // A save or a write of a range tells how far it has come.
    progress: (data) => {
      const p = JSON.parse(data);
      say(p.total > 0 ? `${p.verb} ${p.done} of ${p.total}` : `${p.verb} ${p.done}`);
    },
    open: () => {
      stopPolling();
      setOffline(false);
    },
    error: () => streamLost(),
  });
  // The transcript so far, shown when the page loads; what comes after
  // arrives as events.
  fetch('/api/history', { cache: 'no-store' }).then((r) => r.json()).then((records) => {
    recordQueue = records.concat(recordQueue);
    if (!recordTimer) recordTimer = setTimeout(flushRecords, 0);
  }).catch(() => {});
  refresh();
  openSocket();
}
document.addEventListener('DOMContentLoaded', start);
