// Productions that must play in the page: for each, Start is clicked and, once the demo draws,
// frames keep coming for a while, the canvas shows them, and no message appears.
// Usage: node plays.mjs ROOT NAME... [--seconds N]   (each NAME a packaged folder below ROOT)
import {join} from 'node:path';
import {launch} from './browser.mjs';
import {litPercent, pageState, report, startDemo, waitForMoreFrames} from './page-run.mjs';
import {serve} from './serve.mjs';

const args = process.argv.slice(2);
const secondsAt = args.indexOf('--seconds');
const seconds = secondsAt >= 0 ? Number(args.splice(secondsAt, 2)[1]) : 15;
const [root, ...names] = args;
if (!root || names.length === 0 || !(seconds > 0)) {
  console.error('usage: node plays.mjs ROOT NAME... [--seconds N]');
  process.exit(2);
}
// Frames that each stretch of a few seconds must bring at the least, however slow the machine.
const MinFramesPerStretch = 3;
const Stretches = 3;
// The productions draw over the whole window; a canvas this dark shows nothing of them.
const MinLitPercent = 50;

async function watch(browser, name) {
  const server = await serve(join(root, name));
  const page = await browser.newPage();
  await page.setViewport({width: 1024, height: 768});
  try {
    await startDemo(page, `http://127.0.0.1:${server.address().port}/index.html`);
    await waitForMoreFrames(page, 1, 180000);
    const counts = [];
    for (let stretch = 0; stretch < Stretches; ++stretch) {
      const from = (await pageState(page)).frames;
      await new Promise((resolve) => setTimeout(resolve, (seconds * 1000) / Stretches));
      counts.push((await pageState(page)).frames - from);
    }
    const lit = await litPercent(page);
    const state = await pageState(page);
    return [
      [`${name}: frames keep coming`, counts.every((count) => count >= MinFramesPerStretch),
       `frames per ${(seconds / Stretches).toFixed(1)} s: ${counts.join(', ')}`],
      [`${name}: the demo is still playing`, state.finished === undefined && !state.startVisible, JSON.stringify(state.finished)],
      [`${name}: no message`, state.messages.length === 0, JSON.stringify(state.messages)],
      [`${name}: the canvas shows the picture`, lit >= MinLitPercent, `${lit.toFixed(1)} % lit`],
    ];
  } catch (error) {
    return [[`${name}: the demo started`, false, error.message]];
  } finally {
    await page.close();
    server.close();
  }
}

const browser = await launch();
const checks = [];
try {
  for (const name of names) {
    checks.push(...await watch(browser, name));
  }
} finally {
  await browser.close();
}
process.exit(report(checks));
