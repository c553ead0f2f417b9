// The two figures compare-frames.mjs holds every page frame to. Run: node --test frame-difference.test.mjs
import assert from 'node:assert/strict';
import {test} from 'node:test';
import {frameDifference} from './frame-difference.mjs';

const Width = 4;
const Height = 5;
const OffLevel = 24;

// A capture frame (top row first) of one grey, and the page frame (bottom row first) equal to it.
function framePair(grey) {
  const data = new Uint8Array(Width * Height * 4).fill(grey);
  return {native: {width: Width, height: Height, data}, page: {pixels: Uint8Array.from(data)}};
}

// The page's offset of the pixel that the capture has at (x, y).
function pageOffset(x, y) {
  return ((Height - 1 - y) * Width + x) * 4;
}

const pixels = Width * Height;
const cases = [
  {name: 'equal frames', change: () => {}, mean: 0, offPercent: 0},
  {name: 'one channel of one pixel 24 off: not counted as off',
   change: (page) => { page.pixels[pageOffset(1, 0) + 2] += 24; }, mean: 24 / (pixels * 3), offPercent: 0},
  {name: 'one channel of one pixel 25 off: counted once',
   change: (page) => { page.pixels[pageOffset(1, 0) + 1] -= 25; }, mean: 25 / (pixels * 3), offPercent: 100 / pixels},
  {name: 'all three channels of one pixel 30 off: one pixel off',
   change: (page) => { for (let c = 0; c < 3; ++c) page.pixels[pageOffset(3, 4) + c] += 30; },
   mean: 90 / (pixels * 3), offPercent: 100 / pixels},
  {name: 'alpha is not compared',
   change: (page) => { page.pixels[pageOffset(0, 0) + 3] = 0; }, mean: 0, offPercent: 0},
  {name: 'a whole frame 2 off: mean 2, nothing off',
   change: (page) => { page.pixels.forEach((value, i) => { if (i % 4 !== 3) page.pixels[i] = value + 2; }); },
   mean: 2, offPercent: 0},
];

for (const {name, change, mean, offPercent} of cases) {
  test(name, () => {
    const {native, page} = framePair(100);
    change(page);
    const figures = frameDifference(page, native, OffLevel);
    assert.ok(Math.abs(figures.mean - mean) < 1e-9, `mean ${figures.mean}, expected ${mean}`);
    assert.ok(Math.abs(figures.offPercent - offPercent) < 1e-9, `off ${figures.offPercent} %, expected ${offPercent} %`);
  });
}

test('the page frame is read bottom row first', () => {
  const {native, page} = framePair(100);
  // The capture's top left pixel differs; the page has that pixel last-row first.
  native.data[0] = 200;
  page.pixels[pageOffset(0, 0)] = 200;
  assert.deepEqual(frameDifference(page, native, OffLevel), {mean: 0, offPercent: 0});
  page.pixels[0] = 50; // the capture's bottom left pixel, 50 off
  assert.equal(frameDifference(page, native, OffLevel).offPercent, 100 / pixels);
});

test('the diff picture shows the page frame upright', () => {
  const {native, page} = framePair(100);
  page.pixels[pageOffset(2, 1)] = 7;
  const diff = {data: new Uint8Array(Width * Height * 4)};
  frameDifference(page, native, OffLevel, diff);
  assert.equal(diff.data[(1 * Width + 2) * 4], 7);
  assert.equal(diff.data[(1 * Width + 2) * 4 + 3], 255);
});
