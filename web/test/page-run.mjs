// Steps shared by the tests that play a packaged production in the page and watch what it shows.
import {PNG} from 'pngjs';

// A pixel counts as lit when one of its channels is above this (JPEG noise stays below it).
const LitLevel = 16;

// Opens the page, waits for the runtime and clicks Start; sound off unless asked for.
export async function startDemo(page, url, {sound = false} = {}) {
  await page.goto(url);
  await page.waitForSelector('#go:not([disabled])', {timeout: 120000});
  await page.evaluate((on) => { document.getElementById('sound').checked = on; }, sound);
  await page.click('#go');
}

// What the page shows and knows: its messages, the start screen and its button, the frames drawn.
export function pageState(page) {
  return page.evaluate(() => ({
    messages: window.pageMessages || [],
    shown: Array.from(document.querySelectorAll('.message')).map((box) => box.textContent),
    startVisible: getComputedStyle(document.getElementById('start')).display !== 'none',
    button: document.getElementById('go').textContent,
    frames: window.demoFrames || 0,
    demoTime: window.demoTime,
    finished: window.playerFinished,
  }));
}

// Waits until the demo has drawn `count` frames more than it had drawn so far.
export async function waitForMoreFrames(page, count, timeout) {
  const from = await page.evaluate(() => window.demoFrames || 0);
  await page.waitForFunction((wanted) => (window.demoFrames || 0) >= wanted, {timeout, polling: 100}, from + count);
}

// Waits for the end of the run, however it ended.
export function waitForEnd(page, timeout) {
  return page.waitForFunction('window.playerFinished !== undefined', {timeout, polling: 200});
}

// The percentage of the canvas's pixels, as the browser shows them, that are not black.
export async function litPercent(page) {
  const canvas = await page.$('#canvas');
  const shot = PNG.sync.read(await canvas.screenshot());
  let lit = 0;
  for (let i = 0; i < shot.data.length; i += 4) {
    if (Math.max(shot.data[i], shot.data[i + 1], shot.data[i + 2]) > LitLevel) ++lit;
  }
  return (100 * lit) / (shot.width * shot.height);
}

// Prints each check as ok or FAILED, with what was seen, and the closing count; the exit code for them.
export function report(checks) {
  let failed = 0;
  for (const [name, ok, detail] of checks) {
    console.log(`${ok ? 'ok' : 'FAILED'}: ${name}${detail ? ` (${detail})` : ''}`);
    failed += ok ? 0 : 1;
  }
  console.log(`${checks.length - failed} passed, ${failed} failed`);
  return failed > 0 ? 1 : 0;
}
