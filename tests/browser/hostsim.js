// Starting `hostsim serve` for a test, and reading pixels through the page.
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const hostsim = process.env.HOSTSIM;
const plugin = process.env.PLUGIN;
const source = process.env.SOURCE_DIR;
const work = process.env.WORK_DIR || '/tmp/mattelens-browser';

// Starts the live host on a free port, or the one given, on the sample
// project or the one given, with the environment's variables and env's;
// resolves to { url, out, log, stop }.
function startHost(name, extra = [], port = '0', project = path.join(source, 'examples/project'), env = {}) {
  const out = path.join(work, name);
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(out, { recursive: true });
  const args = ['serve', '--plugin', plugin, '--project', project, '--out', out,
    '--settings', path.join(out, 'settings.ini'), '--transcript', path.join(out, 'transcript.jsonl'), '--port', String(port),
    ...extra];
  // A colour config only when the test gives one: the built-in one otherwise.
  const child = spawn(hostsim, args, { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, OCIO: '', ...env } });
  let log = '';
  child.stderr.on('data', (d) => { log += d; });
  return new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (d) => {
      text += d;
      const match = text.match(/^(http:\/\/127\.0\.0\.1:\d+\/)$/m);
      if (match) {
        resolve({
          url: match[1], out, log: () => log, pid: child.pid,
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

// The image as the page's view shows it at 1:1: the canvas's pixels where
// the image lies, as RGBA bytes row after row.
async function shownAtOneToOne(page) {
  return page.evaluate(async () => {
    await window.mlPage.viewSettled();
    const at = window.mlPage.placed(window.mlViewer.grey, window.mlPage.frameDevice());
    const c = document.getElementById('view');
    return Array.from(c.getContext('2d').getImageData(at.x, at.y, at.w, at.h).data);
  });
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

// An 8-bit RGBA PNG of the bytes given, row after row.
function writePng(file, width, height, rgbaBytes) {
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const rows = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; ++y) rows.set(rgbaBytes.subarray(y * width * 4, (y + 1) * width * 4), y * (width * 4 + 1) + 1);
  fs.writeFileSync(file, Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows, { level: 1 })), chunk('IEND', Buffer.alloc(0))]));
}

// A project of one layer, LAYER, whose images are the RGBA pictures given
// (numbered from 1), each { width, height, bytes }; returns its folder.
function writeProject(name, layer, pictures) {
  const dir = path.join(work, name);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(path.join(dir, layer), { recursive: true });
  fs.writeFileSync(path.join(dir, 'layers'), `${layer}\n`);
  pictures.forEach((p, i) =>
    writePng(path.join(dir, layer, `${layer}.${String(i + 1).padStart(4, '0')}.png`), p.width, p.height, p.bytes));
  return dir;
}

module.exports = { startHost, rgba, level, wrongPixel, shownAtOneToOne, writeProject, work };
