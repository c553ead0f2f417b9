// Renders fixed-clock frames of a packaged production in headless Chromium and compares each
// with the native folder capture's frame of the same demo time (both at FPS, frame i at
// floor(i * 1000 / FPS) ms): mean absolute difference over RGB, 0 to 255.
// Usage: node compare-frames.mjs PAGE_DIR CAPTURE_DIR FPS TIME[:THRESHOLD],... THRESHOLD [DIFF_DIR]
//   a time's own threshold, when it has one, replaces the general one for that frame
import {mkdirSync, readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {PNG} from 'pngjs';
import {launch} from './browser.mjs';
import {serve} from './serve.mjs';

const [pageDir, captureDir, fpsText, timeList, thresholdText, diffDir] = process.argv.slice(2);
if (!thresholdText) {
  console.error('usage: node compare-frames.mjs PAGE_DIR CAPTURE_DIR FPS TIME[:THRESHOLD],... THRESHOLD [DIFF_DIR]');
  process.exit(2);
}
const entries = timeList.split(',').map((entry) => entry.split(':').map(Number));
const times = entries.map(([time]) => time);
const thresholds = Object.fromEntries(entries.map(([time, own]) => [time, own ?? Number(thresholdText)]));
const Fps = Number(fpsText);

function frameIndexOf(time) {
  const index = Math.ceil(time * Fps / 1000);
  if (Math.floor(index * 1000 / Fps) !== time) throw new Error(`${time} ms is not the time of a ${Fps} fps frame`);
  return index;
}

function nativeFrame(time) {
  const name = `frame_${String(frameIndexOf(time)).padStart(6, '0')}.png`;
  return PNG.sync.read(readFileSync(join(captureDir, name)));
}

// The page's pixels come bottom row first, RGBA; the capture's top row first.
function meanAbsoluteDifference(page, native, diff) {
  const {width, height} = native;
  let total = 0;
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const n = (y * width + x) * 4;
      const p = ((height - 1 - y) * width + x) * 4;
      for (let c = 0; c < 3; ++c) {
        const d = Math.abs(page.pixels[p + c] - native.data[n + c]);
        total += d;
        if (diff) diff.data[n + c] = page.pixels[p + c];
      }
      if (diff) diff.data[n + 3] = 255;
    }
  }
  return total / (width * height * 3);
}

async function renderInPage() {
  const server = await serve(pageDir);
  const browser = await launch();
  try {
    const page = await browser.newPage();
    const messages = [];
    page.on('console', (message) => messages.push(message.text()));
    page.on('pageerror', (error) => messages.push('page error: ' + error.message));
    const url = `http://127.0.0.1:${server.address().port}/index.html?frames=${times.join(',')}&fps=${Fps}`;
    await page.goto(url);
    await page.waitForFunction('window.playerFinished !== undefined', {timeout: 900000, polling: 500});
    const frames = {};
    for (const time of times) {
      frames[time] = await page.evaluate((t) => {
        const frame = (window.fixedFrameData || {})[t];
        return frame ? {width: frame.width, height: frame.height, pixels: Array.from(frame.pixels)} : null;
      }, time);
    }
    const pageMessages = await page.evaluate(() => window.pageMessages || []);
    return {frames, messages, pageMessages};
  } finally {
    await browser.close();
    server.close();
  }
}

const {frames, messages, pageMessages} = await renderInPage();
let failed = 0;
for (const message of pageMessages) {
  console.log(`page message: ${message}`);
}
for (const time of times) {
  const page = frames[time];
  if (!page) {
    console.log(`${time} ms: the page handed over no frame`);
    ++failed;
    continue;
  }
  const native = nativeFrame(time);
  if (page.width !== native.width || page.height !== native.height) {
    console.log(`${time} ms: page ${page.width}x${page.height}, capture ${native.width}x${native.height}`);
    ++failed;
    continue;
  }
  const diff = diffDir ? new PNG({width: native.width, height: native.height}) : null;
  const mad = meanAbsoluteDifference(page, native, diff);
  if (diff) {
    mkdirSync(diffDir, {recursive: true});
    writeFileSync(join(diffDir, `page_${time}.png`), PNG.sync.write(diff));
  }
  const ok = mad <= thresholds[time];
  failed += ok ? 0 : 1;
  console.log(`${time} ms: mean absolute difference ${mad.toFixed(2)} (threshold ${thresholds[time]}) ${ok ? 'ok' : 'FAILED'}`);
}
if (failed > 0) {
  console.log('browser console:\n' + messages.slice(-40).join('\n'));
}
console.log(`${times.length - failed} passed, ${failed} failed`);
process.exit(failed > 0 ? 1 : 0);
