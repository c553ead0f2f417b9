// Faults while a demo plays in the page: a lost WebGL context (forced through WEBGL_lose_context),
// an error that escapes into the page, and the runtime's abort. Each must end with its message in
// the page and the start screen back, never a frozen canvas. After a lost context the player is
// sound and plays again on a fresh canvas; after the others the start screen offers a reload.
// Usage: node faults.mjs PAGE_DIR   (a packaged production, e.g. glasswake's)
import {launch} from './browser.mjs';
import {litPercent, pageState, report, startDemo, waitForEnd, waitForMoreFrames} from './page-run.mjs';
import {serve} from './serve.mjs';

const [pageDir] = process.argv.slice(2);
if (!pageDir) {
  console.error('usage: node faults.mjs PAGE_DIR');
  process.exit(2);
}

const loseContext = (page) => page.evaluate(() => {
  const gl = document.getElementById('canvas').getContext('webgl2');
  const extension = gl && gl.getExtension('WEBGL_lose_context');
  if (!extension) throw new Error('the canvas has no WebGL 2 context with WEBGL_lose_context');
  extension.loseContext();
});

// As a script of the page's own, so that the browser does not hide the error's text.
const throwInPage = (page) => page.addScriptTag({content: "setTimeout(() => { throw new Error('forced fault'); }, 0);"});

const abortRuntime = (page) => page.evaluate(() => {
  if (typeof abort !== 'function') throw new Error('the runtime has no abort()');
  try {
    abort('forced abort');
  } catch {
    // abort() throws after it has told the page; the page must cope with what it was told.
  }
});

// Play again after a lost context: frames come, on a canvas that shows them.
async function playsAgain(page) {
  const before = await pageState(page);
  await page.click('#go');
  await waitForMoreFrames(page, 20, 120000);
  const state = await pageState(page);
  const lit = await litPercent(page);
  return [
    ['Play again plays frames, with no new message', state.messages.length === before.messages.length,
     JSON.stringify(state.messages)],
    ['the fresh canvas shows them', lit > 1, `${lit.toFixed(1)} % of the canvas lit`],
  ];
}

// Reload brings a page back whose Start is ready.
async function reloads(page) {
  await Promise.all([page.waitForNavigation({timeout: 60000}), page.click('#go')]);
  await page.waitForSelector('#go:not([disabled])', {timeout: 120000});
  const state = await pageState(page);
  return [['Reload brings back a page ready to start', state.button === 'Start' && state.messages.length === 0,
           JSON.stringify(state)]];
}

const cases = [
  {name: 'a lost WebGL context', act: loseContext, expected: 'WebGL context', button: 'Play again', after: playsAgain},
  {name: 'an error escaping into the page', act: throwInPage, expected: 'forced fault', button: 'Reload', after: reloads},
  {name: "the runtime's abort", act: abortRuntime, expected: 'forced abort', button: 'Reload', after: reloads},
];

async function runCase(browser, url, {name, act, expected, button, after}) {
  const page = await browser.newPage();
  await page.setViewport({width: 1024, height: 768});
  try {
    await startDemo(page, url);
    await waitForMoreFrames(page, 10, 180000);
    await act(page);
    await waitForEnd(page, 30000);
    const state = await pageState(page);
    const checks = [
      [`${name}: the message shows`, state.shown.some((text) => text.includes(expected)), JSON.stringify(state.messages)],
      [`${name}: the start screen is back`, state.startVisible],
      [`${name}: its button reads ${button}`, state.button === button, state.button],
    ];
    const afterwards = await after(page);
    return checks.concat(afterwards.map(([check, ok, detail]) => [`${name}: ${check}`, ok, detail]));
  } catch (error) {
    return [[`${name}: the run went through`, false, error.message]];
  } finally {
    await page.close();
  }
}

const server = await serve(pageDir);
const browser = await launch();
const checks = [];
try {
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  for (const fault of cases) {
    checks.push(...await runCase(browser, url, fault));
  }
} finally {
  await browser.close();
  server.close();
}
process.exit(report(checks));
