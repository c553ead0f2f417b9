// Renders fixed-clock frames of a packaged production in headless Chromium and compares each
// with the native folder capture's frame of the same demo time (both at FPS, frame i at
// floor(i * 1000 / FPS) ms). Every frame is held to two limits: the mean absolute difference over
// RGB (0 to 255), and the percentage of pixels off by more than OFF_LEVEL in a channel.
// Usage: node compare-frames.mjs PAGE_DIR CAPTURE_DIR FPS TIME,... MEAN_LIMIT OFF_LEVEL OFF_PERCENT_LIMIT [DIFF_DIR]
import {mkdirSync, readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {PNG} from 'pngjs';
import {launch} from './browser.mjs';
import {frameDifference} from './frame-difference.mjs';
import {serve} from './serve.mjs';

const Usage = 'usage: node compare-frames.mjs PAGE_DIR CAPTURE_DIR FPS TIME,... MEAN_LIMIT OFF_LEVEL OFF_PERCENT_LIMIT [DIFF_DIR]';
const [pageDir, captureDir, fpsText, timeList, meanText, offLevelText, offPercentText, diffDir] = process.argv.slice(2);
const numbers = [fpsText, meanText, offLevelText, offPercentText].map(Number);
if (offPercentText === undefined || numbers.some((value) => !Number.isFinite(value))) {
  console.error(Usage);
  process.exit(2);
}
const times = timeList.split(',').map(Number);
if (times.some((time) => !Number.isInteger(time) || time < 0)) {
  console.error(`compare-frames.mjs: "${timeList}" is not a list of demo times in ms`);
  process.exit(2);
}
const [Fps, meanLimit, offLevel, offPercentLimit] = numbers;

function frameIndexOf(time) {
  const index = Math.ceil(time * Fps / 1000);
  if (Math.floor(index * 1000 / Fps) !== time) throw new Error(`${time} ms is not the time of a ${Fps} fps frame`);
  return index;
}

function nativeFrame(time) {
  const name = `frame_${String(frameIndexOf(time)).padStart(6, '0')}.png`;
  return PNG.sync.read(readFileSync(join(captureDir, name)));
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
  const {mean, offPercent} = frameDifference(page, native, offLevel, diff);
  if (diff) {
    mkdirSync(diffDir, {recursive: true});
    writeFileSync(join(diffDir, `page_${time}.png`), PNG.sync.write(diff));
  }
  const ok = mean <= meanLimit && offPercent <= offPercentLimit;
  failed += ok ? 0 : 1;
  console.log(`${time} ms: mean absolute difference ${mean.toFixed(2)} (limit ${meanLimit}), ` +
              `${offPercent.toFixed(2)} % of pixels off by more than ${offLevel} (limit ${offPercentLimit} %) ` +
              `${ok ? 'ok' : 'FAILED'}`);
}
if (failed > 0) {
  console.log('browser console:\n' + messages.slice(-40).join('\n'));
}
console.log(`${times.length - failed} passed, ${failed} failed`);
process.exit(failed > 0 ? 1 : 0);
