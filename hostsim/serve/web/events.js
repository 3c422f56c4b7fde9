// The live host's events for every tab of this browser, from one stream: a
// shared worker that each tab's page connects to. A stream the host closed
// for good (it refused one, or ended and came back) is opened again.
'use strict';

const KINDS = ['state', 'record', 'question', 'message', 'progress'];
const ports = new Set();
let stream = null, open = false;

function tell(message) { for (const port of ports) port.postMessage(message); }

function connect() {
  stream = new EventSource('/api/events');
  for (const kind of KINDS) stream.addEventListener(kind, (e) => tell({ kind, data: e.data }));
  stream.addEventListener('open', () => { open = true; tell({ kind: 'open' }); });
  stream.addEventListener('error', () => {
    open = false;
    tell({ kind: 'error' });
    if (stream.readyState === EventSource.CLOSED) setTimeout(connect, 2000);
  });
}

self.addEventListener('connect', (e) => {
  const port = e.ports[0];
  ports.add(port);
  port.addEventListener('message', (m) => { if (m.data === 'bye') ports.delete(port); });
  port.start();
  if (!stream) connect();
  else port.postMessage({ kind: open ? 'open' : 'error' });
});
