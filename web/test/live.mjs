// A live run in the page: Start is clicked, the demo plays with sound; passes when the demo time
// goes past 10 s and keeps with the audio clock. Prints the page's timings and frame rate.
// Usage: node live.mjs PAGE_DIR [SECONDS_OF_FRAME_RATE]
import {launch} from './browser.mjs';
import {serve} from './serve.mjs';

const [pageDir, stretchText] = process.argv.slice(2);
const stretch = Number(stretchText || 20);
const server = await serve(pageDir);
const browser = await launch();
let failed = 0;
try {
  const page = await browser.newPage();
  await page.setViewport({width: 1024, height: 768});
  const log = [];
  page.on('console', (message) => log.push(message.text()));
  page.on('pageerror', (error) => log.push('page error: ' + error.message));
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
  await page.waitForSelector('#go:not([disabled])', {timeout: 120000});
  await page.click('#go');
  await page.waitForFunction('window.demoTime > 10500 || window.playerFinished', {timeout: 180000, polling: 200});
  const sample = () => page.evaluate(() => ({demo: window.demoTime, audio: window.audioTime, frames: window.demoFrames,
                                             wall: performance.now()}));
  const first = await sample();
  await new Promise((resolve) => setTimeout(resolve, stretch * 1000));
  const second = await sample();
  const marks = await page.evaluate(() => Object.fromEntries(
    performance.getEntriesByType('mark').map((entry) => [entry.name, Math.round(entry.startTime)])));
  const messages = await page.evaluate(() => window.pageMessages || []);
  console.log('page marks (ms since navigation):', JSON.stringify(marks));
  console.log('page messages:', JSON.stringify(messages));
  const demoAdvance = second.demo - first.demo;
  const audioAdvance = (second.audio - first.audio) * 1000;
  const fps = (second.frames - first.frames) / ((second.wall - first.wall) / 1000);
  console.log(`demo time ${first.demo} -> ${second.demo} ms, audio clock advanced ${audioAdvance.toFixed(0)} ms, ` +
              `${fps.toFixed(1)} frames/s over ${stretch} s`);
  const checks = [
    ['the demo played past 10 s', first.demo > 10000],
    ['the audio clock runs', first.audio !== null && audioAdvance > 0],
    ['the demo time keeps with the audio clock (within 10 %)', Math.abs(demoAdvance - audioAdvance) <= 0.1 * audioAdvance],
  ];
  for (const [name, ok] of checks) {
    console.log(`${ok ? 'ok' : 'FAILED'}: ${name}`);
    failed += ok ? 0 : 1;
  }
  if (failed > 0) console.log(log.slice(-30).join('\n'));
} finally {
  await browser.close();
  server.close();
}
console.log(`${3 - failed} passed, ${failed} failed`);
process.exit(failed > 0 ? 1 : 0);
