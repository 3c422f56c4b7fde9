// The view of the current image: zoom about the cursor, pan by dragging, the
// pixel under the cursor, the source beside the grey view (in turn or as a
// wipe), the second version's grey view against the first's (wiped, side by
// side, or the differing pixels marked), and the pixels drawn pure black and
// pure white marked. The host sends only the region in the frame: reduced to
// the frame's pixels below 1:1 (by the extremes of each block, so one-pixel
// holes and specks stay), whole above it, where the page enlarges it pixel
// by pixel. What the view shows is one of the host's view modes (words.js):
// each is drawn from one picture or two (the grey view with the source, the
// second version or the differing pixels), laid out as the mode says.
import { $, rawPicture, state } from './page.js';
import { SOURCE_CHANNELS, VIEW_MODES } from './words.js';

const ZOOMS = [1 / 32, 1 / 16, 1 / 8, 1 / 4, 1 / 2, 1, 2, 4, 8, 16, 32];
// The clip marks, as RGBA words in the canvas's byte order (R first): the
// clip warnings' convention, blue where the plug-in drew pure black, red
// where it drew pure white.
const CLIPPED_BLACK = 0xFFFF5A1E;  // R 0x1E, G 0x5A, B 0xFF
const CLIPPED_WHITE = 0xFF2828FF;  // R 0xFF, G 0x28, B 0x28

const viewer = {
  zoom: null,       // device pixels an image pixel; null: fit the frame
  cx: 0, cy: 0,     // the image point at the frame's centre, when not fitting
  mode: VIEW_MODES[0],  // one of the host's view modes: { name, label, shows }
  channel: SOURCE_CHANNELS[0],  // what of the source is shown: { name, key, label }
  // What the source is shown through: a display and view of the host's
  // colour config, the file's colour space ('' as the config's rules say),
  // an exposure in stops and a gamma. The grey view is never transformed.
  colour: { display: '', view: '', input: '', exposure: 0, gamma: 1 },
  wipe: 0.5,        // where the wipe is, a fraction of the frame's width
  clips: false,     // the clipped pixels marked
  grey: null,       // the grey view as last drawn: { raw, win, zoom, canvas }
  source: null,     // the source as last fetched, the same way
  sourceKey: '',
  against: null,    // the second version's grey view (--against), the same way
  difference: null, // the pixels whose grey differs between the versions, the same way
  secondKeys: {},
  pointer: null,    // the cursor over the view, in device pixels of the frame
};
window.mlViewer = viewer;  // for the tests

function imageSize() { return state ? { width: state.image.width, height: state.image.height } : { width: 0, height: 0 }; }

export function frameDevice() {
  const frame = $('view-frame'), ratio = window.devicePixelRatio || 1;
  return { width: Math.max(1, Math.round(frame.clientWidth * ratio)), height: Math.max(1, Math.round(frame.clientHeight * ratio)), ratio };
}

// The frame one picture of the mode has: half of it, side by side.
export function viewFrame() {
  const f = frameDevice();
  return viewer.mode.layout === 'side' ? { ...f, width: Math.max(1, Math.floor(f.width / 2)) } : f;
}

function fitZoom() {
  const s = imageSize(), f = viewFrame();
  return s.width && s.height ? Math.min(f.width / s.width, f.height / s.height) : 1;
}

function zoomNow() { return viewer.zoom ?? fitZoom(); }

function centre() {
  if (viewer.zoom === null) { const s = imageSize(); return { x: s.width / 2, y: s.height / 2 }; }
  return { x: viewer.cx, y: viewer.cy };
}

// The region of the image in the frame, in whole pixels, and the size the
// host sends it at: the frame's pixels below 1:1, its own above.
export function viewWindow() {
  const s = imageSize(), f = viewFrame(), z = zoomNow(), c = centre();
  const x0 = Math.max(0, Math.floor(c.x - f.width / (2 * z))), y0 = Math.max(0, Math.floor(c.y - f.height / (2 * z)));
  const x1 = Math.min(s.width, Math.ceil(c.x + f.width / (2 * z))), y1 = Math.min(s.height, Math.ceil(c.y + f.height / (2 * z)));
  const w = Math.max(1, x1 - x0), h = Math.max(1, y1 - y0);
  const fitW = z < 1 ? Math.max(1, Math.round(w * z)) : w, fitH = z < 1 ? Math.max(1, Math.round(h * z)) : h;
  return { x: x0, y: y0, w, h, fitW, fitH, zoom: z };
}

export function windowQuery(win) { return `x=${win.x}&y=${win.y}&w=${win.w}&h=${win.h}&width=${win.fitW}&height=${win.fitH}`; }

// The RGBA word of each grey level, least significant byte red: opaque grey,
// or with the levels drawn pure black and pure white marked.
function greyPalette(marked) {
  const words = new Uint32Array(256);
  for (let g = 0; g < 256; ++g) words[g] = 0xFF000000 | (g * 0x010101);
  if (marked) { words[0] = CLIPPED_BLACK; words[255] = CLIPPED_WHITE; }
  return words;
}
const GREY_PALETTES = [greyPalette(false), greyPalette(true)];
// The differing pixels' marks, laid over the first version's grey: magenta
// where the grey differs, nothing where it is the same.
const MARKED_DIFFERENCE = 0xFFFF00FF;  // R 0xFF, G 0x00, B 0xFF
const DIFFERENCE_PALETTE = (() => {
  const words = new Uint32Array(256);
  for (let g = 128; g < 256; ++g) words[g] = MARKED_DIFFERENCE;
  return words;
})();

// A grey view packed as the host packs it (PackBits: a header byte h, then
// h + 1 bytes as they are when h is below 128, or one byte repeated 257 - h
// times when it is above), spread through a palette into RGBA words as it
// is unpacked: a run is one fill. Words the packing does not reach are
// level 0.
function unpackInto(words, packed, palette) {
  const count = words.length, end = packed.length;
  let i = 0, o = 0;
  while (i < end && o < count) {
    const h = packed[i++];
    if (h < 128) {
      // What the output or the packing leaves of the literal: the loop ends after it.
      const stop = Math.min(i + h + 1, end, i + count - o);
      while (i < stop) words[o++] = palette[packed[i++]];
    } else if (h > 128) {
      const n = Math.min(257 - h, count - o), word = palette[packed[i++]];
      // A short run, common in grain, costs less written than filled.
      if (n <= 8) for (const last = o + n; o < last;) words[o++] = word;
      else {
        words.fill(word, o, o + n);
        o += n;
      }
    }
  }
  if (o < count) words.fill(palette[0], o);
}

// The host's bytes as a canvas of their own size: grey spread into opaque
// RGBA words (the clipped pixels marked when asked for), RGBA as it is. The
// canvas a layer had, and its pixels, are drawn again when the size is the
// same: a step's view is a new picture of the same size, every few ms.
function toCanvas(raw, marked, reuse, palette = GREY_PALETTES[marked ? 1 : 0]) {
  const empty = !(raw.width > 0 && raw.height > 0);
  const same = !empty && reuse && reuse.width === raw.width && reuse.height === raw.height && reuse.pixels;
  const canvas = same ? reuse : document.createElement('canvas');
  if (!same) { canvas.width = Math.max(1, raw.width); canvas.height = Math.max(1, raw.height); }
  if (empty) return canvas;
  const image = same ? reuse.pixels : new ImageData(raw.width, raw.height);
  canvas.pixels = image;
  if (raw.channels === 4) {
    image.data.set(raw.bytes.subarray(0, image.data.length));
  } else if (raw.packed) {
    unpackInto(new Uint32Array(image.data.buffer), raw.packed, palette);
  } else {
    const words = new Uint32Array(image.data.buffer), grey = raw.bytes;
    for (let i = 0; i < words.length; ++i) words[i] = palette[grey[i]];
  }
  canvas.getContext('2d').putImageData(image, 0, 0);
  return canvas;
}

// Where a layer lands in the frame: below 1:1, at the zoom it was made for,
// its pixels one to one with the frame's, so that none is dropped.
export function placed(layer, f) {
  const z = zoomNow(), c = centre();
  const x = Math.round((layer.win.x - c.x) * z + f.width / 2), y = Math.round((layer.win.y - c.y) * z + f.height / 2);
  const exact = z < 1 && Math.abs(layer.zoom - z) < 1e-9;
  return { x, y, w: exact ? layer.canvas.width : layer.win.w * z, h: exact ? layer.canvas.height : layer.win.h * z };
}

let checker = null;
function checkerPattern(ctx) {
  if (checker) return checker;
  const tile = document.createElement('canvas');
  tile.width = tile.height = 16;
  const t = tile.getContext('2d');
  t.fillStyle = '#cccccc'; t.fillRect(0, 0, 16, 16);
  t.fillStyle = '#999999'; t.fillRect(0, 0, 8, 8); t.fillRect(8, 8, 8, 8);
  checker = ctx.createPattern(tile, 'repeat');
  return checker;
}

// The frame drawn from the layers it has: the grey view left of the split,
// the source over a checkerboard right of it.
// Which of the pictures the mode is drawn from.
const shows = (picture) => viewer.mode.shows.includes(picture);

function drawView() {
  const canvas = $('view'), f = frameDevice();
  if (canvas.width !== f.width || canvas.height !== f.height) { canvas.width = f.width; canvas.height = f.height; }
  const ctx = canvas.getContext('2d');
  ctx.imageSmoothingEnabled = false;
  ctx.clearRect(0, 0, f.width, f.height);
  // The picture beside the grey view, or alone: the source over a
  // checkerboard, the second version, or the differing pixels.
  const second = shows('source') ? viewer.source : shows('against') ? viewer.against : shows('difference') ? viewer.difference : null;
  const layout = viewer.mode.layout, half = viewFrame();
  const part = (layer, x0, x1, { under = false, shift = 0, frame = f } = {}) => {
    if (!layer || x1 <= x0) return;
    const at = placed(layer, frame);
    ctx.save();
    ctx.beginPath();
    ctx.rect(x0, 0, x1 - x0, f.height);
    ctx.clip();
    if (under) { ctx.fillStyle = checkerPattern(ctx); ctx.fillRect(at.x + shift, at.y, at.w, at.h); }
    ctx.drawImage(layer.canvas, at.x + shift, at.y, at.w, at.h);
    ctx.restore();
  };
  const under = shows('source');
  let split = f.width;
  if (layout === 'side') {
    part(viewer.grey, 0, half.width, { frame: half });
    part(second, half.width, f.width, { under, shift: half.width, frame: half });
  } else if (layout === 'over') {
    part(viewer.grey, 0, f.width);
    part(second, 0, f.width);
  } else if (layout === 'wipe') {
    split = Math.round(viewer.wipe * f.width);
    part(viewer.grey, 0, split);
    part(second, split, f.width, { under });
  } else if (shows('grey')) {
    part(viewer.grey, 0, f.width);
  } else {
    part(second, 0, f.width, { under });
  }
  const handle = $('wipe-handle');
  handle.hidden = layout !== 'wipe';
  handle.style.left = `${split / f.ratio}px`;
  $('zoom-level').textContent = zoomLabel();
}

function zoomLabel() {
  const z = zoomNow(), n = (v) => (Number.isInteger(v) ? String(v) : v.toFixed(2));
  const ratio = z >= 1 ? `${n(z)}:1` : `1:${n(1 / z)}`;
  return viewer.zoom === null ? `fit ${ratio}` : ratio;
}

// A grey view from the host: kept with the region it shows, and drawn.
export function showGrey(raw) {
  viewer.grey = { raw, win: raw.win, zoom: raw.win.zoom, canvas: toCanvas(raw, viewer.clips, viewer.grey && viewer.grey.canvas) };
  ++greyEpoch;
  drawView();
  readAgain();
}
let greyEpoch = 0;

// After the state moves on: the source again when it is shown, and the
// readout of the pixel under a cursor that stayed.
export function viewShown() {
  fetchSeconds(viewer.grey ? viewer.grey.win : viewWindow());
}

// The pictures the mode shows besides the grey view.
async function fetchSeconds(win) {
  if (shows('source')) await fetchSource(win);
  for (const kind of ['against', 'difference']) if (shows(kind)) await fetchSecond(kind, win);
}

// The second version's grey view, or the differing pixels, of the region.
async function fetchSecond(kind, win) {
  const query = `mode=${kind}&${windowQuery(win)}`;
  const key = `${state.version}|${query}`;
  if (viewer.secondKeys[kind] === key) return;
  viewer.secondKeys[kind] = key;
  const raw = await rawPicture(`/api/view.bytes?${query}`).catch(() => null);
  if (!raw || viewer.secondKeys[kind] !== key) return;
  const palette = kind === 'difference' && shows('grey') ? DIFFERENCE_PALETTE : undefined;
  viewer[kind] = { raw, win, zoom: win.zoom, canvas: toCanvas(raw, false, viewer[kind] && viewer[kind].canvas, palette) };
  drawView();
}

function colourQuery() {
  const c = viewer.colour, q = new URLSearchParams();
  for (const name of ['display', 'view', 'input']) if (c[name]) q.set(name, c[name]);
  if (c.exposure !== 0) q.set('exposure', String(c.exposure));
  if (c.gamma !== 1) q.set('gamma', String(c.gamma));
  const text = q.toString();
  return text ? `&${text}` : '';
}

async function fetchSource(win) {
  const query = `mode=source&channel=${viewer.channel.name}${colourQuery()}&${windowQuery(win)}`;
  const key = `${state.version}|${query}`;
  if (key === viewer.sourceKey) return;
  viewer.sourceKey = key;
  const raw = await rawPicture(`/api/view.bytes?${query}`).catch(() => null);
  if (!raw || key !== viewer.sourceKey) return;
  viewer.source = { raw, win, zoom: win.zoom, canvas: toCanvas(raw, false, viewer.source && viewer.source.canvas) };
  drawView();
}

// The region in the frame fetched again after a zoom or a pan: one request
// at a time, the moves made meanwhile taken by the next. A step's reply that
// lands meanwhile is newer than this fetch, which then starts over.
let viewFetching = false, viewStale = false;
async function refetchView() {
  if (!state) return;
  if (viewFetching) { viewStale = true; return; }
  viewFetching = true;
  try {
    do {
      viewStale = false;
      const win = viewWindow(), epoch = greyEpoch;
      const raw = await rawPicture(`/api/view.bytes?${windowQuery(win)}`).catch(() => null);
      if (!raw) break;
      if (epoch !== greyEpoch) { viewStale = true; continue; }
      showGrey({ ...raw, win });
      await fetchSeconds(win);
    } while (viewStale);
  } finally {
    viewFetching = false;
  }
}

// ---- zoom and pan ----

// Once the view has fetched what the frame shows now.
export async function viewSettled() {
  await refetchView();
  while (viewFetching) await new Promise((resolve) => setTimeout(resolve, 10));
}

function clampCentre() {
  const s = imageSize();
  viewer.cx = Math.min(Math.max(viewer.cx, 0), s.width);
  viewer.cy = Math.min(Math.max(viewer.cy, 0), s.height);
}

// Zooms to z keeping the image point under at (device pixels of the frame) where it is.
function zoomTo(z, at) {
  const f = viewFrame(), old = zoomNow(), c = centre();
  const p = at || { x: f.width / 2, y: f.height / 2 };
  const ix = c.x + (p.x - f.width / 2) / old, iy = c.y + (p.y - f.height / 2) / old;
  viewer.zoom = z;
  viewer.cx = ix - (p.x - f.width / 2) / z;
  viewer.cy = iy - (p.y - f.height / 2) / z;
  clampCentre();
  drawView();
  refetchView();
}

function fit() {
  viewer.zoom = null;
  drawView();
  refetchView();
}

// One step of the zoom's ladder, in or out; out past the fitted size is the fit.
function zoomStep(direction, at) {
  const z = zoomNow(), fitted = fitZoom();
  if (direction > 0) return zoomTo(ZOOMS.find((v) => v > z * 1.001) ?? 32, at);
  const next = [...ZOOMS].reverse().find((v) => v < z / 1.001) ?? ZOOMS[0];
  if (next <= fitted && viewer.zoom !== null) return fit();
  if (next >= fitted) zoomTo(next, at);
}

export function framePoint(e) {
  const r = $('view').getBoundingClientRect(), ratio = window.devicePixelRatio || 1;
  return { x: (e.clientX - r.left) * ratio, y: (e.clientY - r.top) * ratio };
}

export function imagePoint(p) {
  const f = viewFrame(), z = zoomNow(), c = centre();
  // Side by side, each half shows the same region.
  const x = p.x >= f.width && viewer.mode.layout === 'side' ? p.x - f.width : p.x;
  return { x: Math.floor(c.x + (x - f.width / 2) / z), y: Math.floor(c.y + (p.y - f.height / 2) / z) };
}

$('view-frame').addEventListener('wheel', (e) => {
  e.preventDefault();
  zoomStep(e.deltaY < 0 ? 1 : -1, framePoint(e));
}, { passive: false });

(() => {
  let last = null;
  const view = $('view');
  view.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    view.setPointerCapture(e.pointerId);
    last = framePoint(e);
    e.preventDefault();
  });
  view.addEventListener('pointermove', (e) => {
    const p = framePoint(e);
    viewer.pointer = p;
    readout(imagePoint(p));
    if (!last || !view.hasPointerCapture(e.pointerId)) return;
    if (viewer.zoom === null) { const c = centre(); viewer.zoom = fitZoom(); viewer.cx = c.x; viewer.cy = c.y; }
    viewer.cx -= (p.x - last.x) / viewer.zoom;
    viewer.cy -= (p.y - last.y) / viewer.zoom;
    clampCentre();
    last = p;
    drawView();
    refetchView();
  });
  view.addEventListener('pointerup', () => { last = null; });
  view.addEventListener('pointerleave', () => { viewer.pointer = null; $('readout').innerHTML = '&nbsp;'; });
})();

// ---- the pixel under the cursor ----

let reading = false, readNext = null;
async function readout(point) {
  if (reading) { readNext = point; return; }
  reading = true;
  try {
    for (let p = point; p; p = readNext, readNext = null) {
      const response = await fetch(`/api/pixel?x=${p.x}&y=${p.y}`, { cache: 'no-store' }).catch(() => null);
      if (!response) break;
      const v = response.ok ? await response.json().catch(() => null) : null;
      if (viewer.pointer) $('readout').textContent = readoutText(p, v);
    }
  } finally {
    reading = false;
  }
}

function readoutText(p, v) {
  if (!v) return `${p.x}, ${p.y}: outside the image`;
  const shown = v.grey !== undefined ? `grey ${v.grey}` : `shown ${v.shown.join(' ')}`;
  // The source's channel shown alone is named with its value.
  const channel = shows('source') && viewer.channel !== SOURCE_CHANNELS[0]
    ? ` · source ${viewer.channel.label} ${v[viewer.channel.name]}` : '';
  // A file of half or float samples: its own numbers, before any view.
  const file = v.file ? ` · file ${v.file.slice(0, 3).map((n) => n.toPrecision(4)).join(' ')}` : '';
  // Against a second version: its grey there too, and whether the two differ.
  const against = v.against !== undefined ? ` · second grey ${v.against}${v.against !== v.grey ? ' (differs)' : ''}` : '';
  return `${v.x}, ${v.y} · alpha ${v.alpha} · colour ${v.red} ${v.green} ${v.blue}${file}${channel} · ${shown}${against}`;
}

function readAgain() { if (viewer.pointer) readout(imagePoint(viewer.pointer)); }

// ---- grey, source, wipe; the clipped pixels ----

// The modes of a second version are offered only with one.
const offered = (m) => !(m.shows.includes('against') || m.shows.includes('difference')) || Boolean(state && state.against);
let offeredModes = '';
export function offerModes() {
  const modes = VIEW_MODES.filter(offered);
  const names = modes.map((m) => m.name).join();
  if (names === offeredModes) return;
  offeredModes = names;
  $('show').replaceChildren(...modes.map((m) => new Option(m.label, m.name)));
  $('show').value = viewer.mode.name;
}

function show(name) {
  const was = viewer.mode.layout;
  viewer.mode = VIEW_MODES.find((m) => m.name === name && offered(m)) || VIEW_MODES[0];
  $('show').value = viewer.mode.name;
  drawView();
  // Side by side, each picture has half the frame: the region shown is another.
  if ((was === 'side') !== (viewer.mode.layout === 'side')) refetchView();
  else viewShown();
}

// One channel of the source alone, or its colour again; the source is shown
// when it was not, since that is what the channel is of.
function showChannel(name) {
  viewer.channel = SOURCE_CHANNELS.find((c) => c.name === name) || SOURCE_CHANNELS[0];
  $('channel').value = viewer.channel.name;
  if (!shows('source')) return show('source');
  drawView();
  viewShown();
  readAgain();
}

// ---- the source's colour: the host's config, its displays and views ----

function fillViews(config) {
  const display = config.displays.find((d) => d.name === $('display').value) || config.displays[0];
  $('view-transform').replaceChildren(...(display ? display.views : []).map((v) => new Option(v, v)));
  if (display && display.name === config.default_display) $('view-transform').value = config.default_view;
}

function colourChanged(config) {
  const number = (id, fallback, low, high) => {
    const v = Number($(id).value);
    return Number.isFinite(v) && v >= low && v <= high ? v : fallback;
  };
  viewer.colour = { display: $('display').value, view: $('view-transform').value, input: $('input-space').value,
    exposure: number('exposure', 0, -20, 20), gamma: number('gamma', 1, 0.05, 20) };
  if (!shows('source') || !config) return;
  viewShown();
}

(async () => {
  const response = await fetch('/api/colour', { cache: 'no-store' }).catch(() => null);
  const config = response && response.ok ? await response.json() : null;
  if (!config) return;
  $('colour-config').textContent = !config.displays.length ? 'no colour config'
    : config.config === 'built-in' ? 'built-in colour' : `OCIO ${config.config}`;
  if (config.problem) $('colour-config').title = config.problem;
  $('display').replaceChildren(...config.displays.map((d) => new Option(d.name, d.name)));
  $('display').value = config.default_display;
  fillViews(config);
  $('input-space').replaceChildren(new Option('by the file', ''), ...config.spaces.map((n) => new Option(n, n)));
  $('display').addEventListener('change', () => { fillViews(config); colourChanged(config); });
  for (const id of ['view-transform', 'input-space', 'exposure', 'gamma'])
    $(id).addEventListener(id === 'exposure' || id === 'gamma' ? 'input' : 'change', () => colourChanged(config));
  colourChanged(config);
})();

function markClips(on) {
  viewer.clips = on;
  $('clips').checked = on;
  if (viewer.grey) viewer.grey.canvas = toCanvas(viewer.grey.raw, on, viewer.grey.canvas);
  drawView();
}

(() => {
  const handle = $('wipe-handle');
  handle.addEventListener('pointerdown', (e) => { handle.setPointerCapture(e.pointerId); e.preventDefault(); });
  handle.addEventListener('pointermove', (e) => {
    if (!handle.hasPointerCapture(e.pointerId)) return;
    const r = $('view').getBoundingClientRect();
    viewer.wipe = Math.min(1, Math.max(0, (e.clientX - r.left) / r.width));
    drawView();
  });
})();

$('zoom-in').addEventListener('click', () => zoomStep(1));
$('zoom-out').addEventListener('click', () => zoomStep(-1));
$('fit').addEventListener('click', fit);
$('one-to-one').addEventListener('click', () => zoomTo(1));
// The menu of what the view shows, from the host's modes: those of a second version once the state says there is one.
offerModes();
$('show').addEventListener('change', (e) => show(e.target.value));
for (const c of SOURCE_CHANNELS) $('channel').append(new Option(c.key ? `${c.label} (${c.key.toUpperCase()})` : c.label, c.name));
$('channel').addEventListener('change', (e) => showChannel(e.target.value));
$('clips').addEventListener('change', (e) => markClips(e.target.checked));
new ResizeObserver(() => { if (state) { drawView(); refetchView(); } }).observe($('view-frame'));

// The next mode offered after the one shown, round the table.
function nextMode() {
  const at = VIEW_MODES.indexOf(viewer.mode);
  for (let i = 1; i <= VIEW_MODES.length; ++i) {
    const m = VIEW_MODES[(at + i) % VIEW_MODES.length];
    if (offered(m)) return m.name;
  }
  return VIEW_MODES[0].name;
}

// A channel's key shows it alone; pressed again, the colour comes back.
function channelKey(key) {
  const channel = SOURCE_CHANNELS.find((c) => c.key && c.key === key);
  if (!channel) return null;
  return () => showChannel(channel === viewer.channel && shows('source') ? SOURCE_CHANNELS[0].name : channel.name);
}

document.addEventListener('keydown', (e) => {
  if (document.querySelector('dialog[open]') || e.target.matches('input, select') || e.ctrlKey || e.metaKey || e.altKey) return;
  const at = viewer.pointer || undefined;
  const act = {
    '.': () => zoomStep(1, at), '>': () => zoomStep(1, at), ',': () => zoomStep(-1, at), '<': () => zoomStep(-1, at),
    f: fit, 1: () => zoomTo(1, at), t: () => show(nextMode()),
    c: () => markClips(!viewer.clips),
  }[e.key.toLowerCase()] || channelKey(e.key.toLowerCase());
  if (!act) return;
  e.preventDefault();
  act();
});
