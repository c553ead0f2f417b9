// The GL front layer in headless Chromium: colours read back at known places of FrontSmoke's frame.
// Usage: node front-smoke.mjs BUILD_PLAYER_DIR (the folder holding front_smoke.js and .wasm)
import {writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {launch} from './browser.mjs';
import {serve} from './serve.mjs';

const [folder] = process.argv.slice(2);
writeFileSync(join(folder, 'front_smoke.html'),
  '<!doctype html><canvas id="canvas"></canvas><script>var Module = {canvas: document.getElementById("canvas")};' +
  '</script><script src="front_smoke.js"></script>');
const server = await serve(folder);
const browser = await launch();
let failed = 0;
let checks = [];
try {
  const page = await browser.newPage();
  const log = [];
  page.on('console', (message) => log.push(message.text()));
  page.on('pageerror', (error) => log.push('page error: ' + error.message));
  await page.goto(`http://127.0.0.1:${server.address().port}/front_smoke.html`);
  await page.waitForFunction('Module.done || Module.failure', {timeout: 60000});
  const frames = await page.evaluate(() => Module.frames && Object.fromEntries(Object.entries(Module.frames).map(
    ([name, frame]) => [name, {width: frame.width, pixels: Array.from(frame.pixels)}])));
  if (!frames) throw new Error(await page.evaluate(() => Module.failure) + '\n' + log.join('\n'));
  // x, y from the bottom left as GL counts; expected RGB with a tolerance.
  checks = [
    ['unlit', 'per-vertex colour: red at the left edge', 1, 16, [255, 0, 0]],
    ['unlit', 'per-vertex colour: green at the right edge', 30, 16, [0, 255, 0]],
    ['unlit', 'display list: blue', 48, 48, [0, 0, 255]],
    ['unlit', 'wireframe: its edge is white', 4, 48, [255, 255, 255]],
    ['unlit', 'wireframe: its middle stays black', 16, 48, [0, 0, 0]],
    ['unlit', 'pop attrib: blending off again, yellow', 48, 16, [255, 255, 0]],
    ['lit', 'colour material: the current colour lit, red', 16, 32, [255, 0, 0]],
    // The ambient red that colour material left, under GL's global ambient of 0.2, plus green.
    ['lit', 'material without colour material: green over the ambient left', 48, 32, [51, 255, 0]],
    ['shaded', 'desktop GLSL through the front layer: the uniform tint, magenta', 32, 32, [255, 0, 255]],
  ];
  for (const [frameName, name, x, y, rgb] of checks) {
    const frame = frames[frameName];
    const at = (y * frame.width + x) * 4;
    const seen = frame.pixels.slice(at, at + 3);
    const ok = seen.every((value, i) => Math.abs(value - rgb[i]) <= 24);
    failed += ok ? 0 : 1;
    console.log(`${ok ? 'ok' : 'FAILED'}: ${name} (saw ${seen.join(',')})`);
  }
  if (failed > 0) console.log(log.join('\n'));
} finally {
  await browser.close();
  server.close();
}
console.log(`${checks.length - failed} passed, ${failed} failed`);
process.exit(failed > 0 ? 1 : 0);
