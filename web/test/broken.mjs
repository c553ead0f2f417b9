// Broken productions in the page: a missing picture and a script error each show their message in
// the page, naming the file, and the page comes back to its start screen.
// Usage: node broken.mjs PAGE_DIR NAME EXPECTED_TEXT [NAME EXPECTED_TEXT ...]
//   each NAME is a packaged folder below PAGE_DIR's parent (see broken-test.sh)
import {join} from 'node:path';
import {launch} from './browser.mjs';
import {serve} from './serve.mjs';

const [root, ...pairs] = process.argv.slice(2);
const browser = await launch();
let failed = 0;
try {
  for (let i = 0; i + 1 < pairs.length; i += 2) {
    const [name, expected] = [pairs[i], pairs[i + 1]];
    const server = await serve(join(root, name));
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
    await page.waitForSelector('#go:not([disabled])', {timeout: 120000});
    await page.click('#go');
    await page.waitForFunction('window.playerFinished !== undefined', {timeout: 300000, polling: 200});
    const state = await page.evaluate(() => ({
      messages: window.pageMessages || [],
      shown: Array.from(document.querySelectorAll('.message')).map((box) => box.textContent),
      startVisible: getComputedStyle(document.getElementById('start')).display !== 'none',
    }));
    const named = state.shown.some((text) => text.includes(expected));
    const ok = named && state.startVisible;
    failed += ok ? 0 : 1;
    console.log(`${ok ? 'ok' : 'FAILED'}: ${name}: ${JSON.stringify(state.messages)}` +
                `${state.startVisible ? '' : ' (the start screen did not come back)'}`);
    await page.close();
    server.close();
  }
} finally {
  await browser.close();
}
console.log(`${pairs.length / 2 - failed} passed, ${failed} failed`);
process.exit(failed > 0 ? 1 : 0);
