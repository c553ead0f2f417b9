// How far a page frame is from the native capture's frame of the same demo time, in two figures:
// the mean absolute difference over RGB (0 to 255), and the percentage of pixels off by more than
// a level in any of their three channels (what a small mean can hide: a few pixels far off).

// The page's pixels come bottom row first, RGBA; the capture's (a decoded PNG) top row first.
// When `diff` (a PNG of the capture's size) is given, the page's frame is drawn into it upright.
export function frameDifference(page, native, offLevel, diff = null) {
  const {width, height} = native;
  let total = 0;
  let off = 0;
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const n = (y * width + x) * 4;
      const p = ((height - 1 - y) * width + x) * 4;
      let largest = 0;
      for (let c = 0; c < 3; ++c) {
        const d = Math.abs(page.pixels[p + c] - native.data[n + c]);
        total += d;
        largest = Math.max(largest, d);
        if (diff) diff.data[n + c] = page.pixels[p + c];
      }
      if (diff) diff.data[n + 3] = 255;
      if (largest > offLevel) ++off;
    }
  }
  const pixels = width * height;
  return {mean: total / (pixels * 3), offPercent: (100 * off) / pixels};
}
