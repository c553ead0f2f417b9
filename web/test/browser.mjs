// Headless Chromium with WebGL 2 on SwiftShader and Web Audio without a gesture.
import puppeteer from 'puppeteer-core';

export const chromiumFlags = [
  '--headless=new', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--autoplay-policy=no-user-gesture-required', '--no-sandbox', '--window-size=1100,900',
];

export function launch() {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: chromiumFlags,
    // A wait in the page (the fixed clock's whole render) is one protocol call: it must not end
    // before the test's own timeout, which ctest's TIMEOUT (1200 s) bounds in turn.
    protocolTimeout: 1200000,
  });
}
