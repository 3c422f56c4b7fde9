// Playback: the layer's images one after another through the plug-in's own
// next and previous image buttons, so that what plays is what it draws, at
// up to 24 images a second, back and forth over a chosen range (at an end it
// plays the other way).
import { $, say, state, step } from './page.js';

const FRAME_MS = 1000 / 24;
const player = { on: false, direction: 1, frames: 0, times: [] };
window.mlPlayer = player;  // for the tests and the benchmark

function sleep(ms) { return new Promise((resolve) => setTimeout(resolve, ms)); }

// The range to play, within the current layer's images.
function playRange() {
  const layer = state.layers[state.image.layer];
  const read = (id, fallback) => {
    const n = Number($(id).value);
    return $(id).value === '' || !Number.isInteger(n) ? fallback : Math.min(layer.last, Math.max(layer.first, n));
  };
  const from = read('play-from', layer.first), to = read('play-to', layer.last);
  return from <= to ? [from, to] : [to, from];
}

export function showCounter() {
  const [from, to] = playRange();
  const t = player.times;
  const rate = t.length > 1 ? ((t.length - 1) * 1000) / (t[t.length - 1] - t[0]) : 0;
  $('play-counter').textContent = `image ${state.image.number} of ${from}–${to}` + (player.on && rate ? ` · ${rate.toFixed(1)} a second` : '');
}

async function play(steps) {
  if (!state || state.lifecycle !== 'panel-open') return say('the panel is not open: open it first');
  const [from, to] = playRange();
  if (from === to) return say('the range to play holds one image: widen it');
  player.on = true;
  player.frames = 0;
  player.times = [];
  $('play').textContent = 'Stop';
  $('play').setAttribute('aria-pressed', 'true');
  // Each image is due a frame after the last one's time, not after its step
  // ended: a slow step is made up by a shorter rest after the next.
  let due = performance.now();
  while (player.on) {
    const [low, high] = playRange();
    const n = state.image.number;
    if (n >= high) player.direction = -1;
    else if (n <= low) player.direction = 1;
    const reply = await steps(step('click', player.direction > 0 ? 'next-image' : 'prev-image'), { untilOnScreen: false });
    if (!reply.ok || state.question) break;
    ++player.frames;
    player.times.push(performance.now());
    if (player.times.length > 25) player.times.shift();
    showCounter();
    due += FRAME_MS;
    const rest = due - performance.now();
    if (rest > 0) await sleep(rest);
    else if (rest < -FRAME_MS) due = performance.now();  // far behind: the clock starts again, no rush to catch up
  }
  stopPlaying();
}

export function stopPlaying() {
  player.on = false;
  $('play').textContent = 'Play';
  $('play').setAttribute('aria-pressed', 'false');
  if (state) showCounter();
}

// The Play button and the p key, playing through the page's steps.
export function initPlayback(steps) {
  $('play').addEventListener('click', () => (player.on ? stopPlaying() : play(steps)));
  for (const id of ['play-from', 'play-to']) $(id).addEventListener('change', () => state && showCounter());
  document.addEventListener('keydown', (e) => {
    if (document.querySelector('dialog[open]') || e.target.matches('input, select') || e.key.toLowerCase() !== 'p') return;
    e.preventDefault();
    if (player.on) stopPlaying();
    else play(steps);
  });
}
