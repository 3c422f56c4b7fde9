// What every script of the live host's page shares: its elements, the
// status line, the page's own name, the host's state as last read, raw
// pictures of the host's, and the session lines it sends, in the host's words.
import { CONTROLS, EVENTS, VERBS } from './words.js';

export const client = (crypto.randomUUID && crypto.randomUUID()) || String(Math.random()).slice(2);
export const $ = (id) => document.getElementById(id);

export function say(text) { $('status').textContent = text || ''; }

// The host's state as last read; setState is the one way to change it.
export let state = null;
export function setState(s) { state = s; }

// Raw bytes of the host's, their size and channels in headers.
export async function rawPicture(url) {
  const response = await fetch(url, { cache: 'no-store' });
  const width = Number(response.headers.get('X-Width')), height = Number(response.headers.get('X-Height'));
  const channels = Number(response.headers.get('X-Channels') || 4);
  return { bytes: new Uint8Array(await response.arrayBuffer()), width, height, channels };
}

// A session line, its words checked against the host's own tables: a verb,
// control or event the host has not is the page's fault, said at once.
export function step(verb, ...words) {
  const known = (list, word, what) => { if (!list.includes(word)) throw new Error(`the host has no ${what} "${word}"`); };
  known(VERBS, verb, 'step');
  if (verb === 'click' || verb === 'slide') known(CONTROLS, words[0], 'control');
  if (verb === 'event') known(EVENTS, words[0], 'event');
  return [verb, ...words].join(' ');
}
