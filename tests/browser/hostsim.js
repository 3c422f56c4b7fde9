// Starting `hostsim serve` for a test, and reading pixels through the page.
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');

const hostsim = process.env.HOSTSIM;
const plugin = process.env.PLUGIN;
const source = process.env.SOURCE_DIR;
const work = process.env.WORK_DIR || '/tmp/mattelens-browser';

// Starts the live host on a free port, or the one given; resolves to { url, stop }.
function startHost(name, extra = [], port = '0') {
  const out = path.join(work, name);
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(out, { recursive: true });
  const args = ['serve', '--plugin', plugin, '--project', path.join(source, 'examples/project'), '--out', out,
    '--settings', path.join(out, 'settings.ini'), '--transcript', path.join(out, 'transcript.jsonl'), '--port', String(port),
    ...extra];
  const child = spawn(hostsim, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  child.stderr.on('data', (d) => { log += d; });
  return new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (d) => {
      text += d;
      const match = text.match(/^(http:\/\/127\.0\.0\.1:\d+\/)$/m);
      if (match) {
        resolve({
          url: match[1], out, log: () => log,
          stop: () => new Promise((done) => { child.on('exit', (code) => done(code)); child.kill('SIGTERM'); }),
        });
      }
    });
    child.on('exit', (code) => reject(new Error(`hostsim serve ended with ${code}: ${log}`)));
  });
}

// The RGBA bytes the server serves at url (view, image or panel), read by the page.
async function rgba(page, url) {
  return page.evaluate(async (u) => {
    const r = await fetch(u, { cache: 'no-store' });
    return { width: Number(r.headers.get('X-Width')), height: Number(r.headers.get('X-Height')),
      data: Array.from(new Uint8Array(await r.arrayBuffer())) };
  }, url);
}

// The grey level alpha a shows as with the clips low and high.
function level(a, low, high, invert) {
  if (invert) a = 255 - a;
  if (a < low) return 0;
  if (a > high) return 255;
  return Math.trunc((255 / (high - low)) * (a - low));
}

// The first pixel whose grey is not what the clips give, or null; pictures
// of no pixels, or of two sizes, are wrong as a whole.
function wrongPixel(view, source, low, high, invert) {
  const pixels = (p) => p.width * p.height;
  if (!(pixels(source) > 0) || view.width !== source.width || view.height !== source.height ||
      view.data.length !== pixels(view) * 4 || source.data.length !== pixels(source) * 4)
    return { size: { view: [view.width, view.height, view.data.length], source: [source.width, source.height, source.data.length] } };
  for (let i = 0; i < source.data.length; i += 4) {
    const want = level(source.data[i + 3], low, high, invert);
    const got = view.data.slice(i, i + 4);
    if (got[0] !== want || got[1] !== want || got[2] !== want || got[3] !== 255)
      return { pixel: i / 4, alpha: source.data[i + 3], want, got };
  }
  return null;
}

module.exports = { startHost, rgba, level, wrongPixel, work };
