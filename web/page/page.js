// The page around the player: the start screen, the production's files, messages and keys, and
// what happens when something fails underneath: a message and the start screen, never a canvas
// left frozen.
'use strict';

const Kind = {Quit: 0, Close: 1, KeyDown: 2, KeyUp: 3};
const MessageIcons = ['exclamation', 'stop', 'information'];
const params = new URLSearchParams(location.search);
const fixedFrames = params.get('frames');
const fixedFps = params.get('fps') || '60';
let production = null;
let playing = false;
let runtimeReady = false;
// Set once the player cannot run again in this page (the runtime aborted, or an error escaped):
// the start screen then offers a reload.
let broken = false;
// Counts the runs, so that a late check of one run leaves the next alone.
let runNumber = 0;
// How long a player told to stop for a lost context may take before the page gives up on it.
const StopWaitMs = 5000;

function mark(name) {
  performance.mark(name);
}

// A script error's text gives the line only: the page says which file that line is in.
const CaptionFiles = {'Script error': 'script.txt'};

function showMessage(caption, text, icon) {
  const box = document.createElement('div');
  box.className = 'message ' + (MessageIcons[icon] || '');
  const close = document.createElement('button');
  close.textContent = 'OK';
  close.onclick = () => box.remove();
  const file = CaptionFiles[caption];
  const shown = caption + ': ' + (file ? file + ': ' : '') + text;
  box.append(close, shown);
  document.getElementById('messages').append(box);
  (window.pageMessages = window.pageMessages || []).push(shown);
}

function queueEvent(event) {
  (Module.webEvents = Module.webEvents || []).push(event);
}

function requestFullscreen() {
  const stage = document.getElementById('stage');
  if (!document.fullscreenElement && stage.requestFullscreen) {
    stage.requestFullscreen().catch(() => {});
  }
}

// F1 and the F key switch to fullscreen through the browser's request; every other key goes to
// the player as its virtual-key number (the DOM's keyCode), the browser's own use kept where
// the browser does not let a page have it.
// Firefox numbers the - and = keys apart from every other browser.
const firefoxKeys = {173: 0xBD, 61: 0xBB};

function onKey(event, kind) {
  if (!playing) return;
  const key = firefoxKeys[event.keyCode] ?? event.keyCode;
  if (kind === Kind.KeyDown && (key === 0x70 || key === 0x46)) {
    requestFullscreen();
    event.preventDefault();
    return;
  }
  // F11 and F12 stay the browser's; the page cannot reload a production (F9).
  if (key === 0x7A || key === 0x7B || key === 0x78) return;
  event.preventDefault();
  queueEvent({kind: kind, key: key});
}

async function writeProductionFiles() {
  FS.mkdir('/production');
  for (const name of production.files) {
    const response = await fetch('production/' + name.split('/').map(encodeURIComponent).join('/'));
    if (!response.ok) {
      showMessage('Error', 'Cannot download ' + name + ' (' + response.status + ')', 1);
      continue;
    }
    const bytes = new Uint8Array(await response.arrayBuffer());
    const folders = name.split('/').slice(0, -1);
    let path = '/production';
    for (const folder of folders) {
      path += '/' + folder;
      if (!FS.analyzePath(path).exists) FS.mkdir(path);
    }
    FS.writeFile('/production/' + name, bytes);
  }
}

async function start(args) {
  document.getElementById('start').style.display = 'none';
  playing = true;
  ++runNumber;
  Module.webEvents = [];
  window.playerFinished = undefined;
  mark('start');
  if (!FS.analyzePath('/production').exists) await writeProductionFiles();
  mark('files-written');
  Module.callMain(args);
}

function showStartScreen() {
  const go = document.getElementById('go');
  if (broken) {
    go.textContent = 'Reload';
    go.onclick = () => location.reload();
    go.disabled = false;
  } else {
    go.textContent = 'Play again';
  }
  document.getElementById('start').style.display = 'flex';
}

function endRun(code) {
  playing = false;
  if (!broken) window.playerFinished = {code: code};
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  if (!fixedFrames) showStartScreen();
}

// Whatever still runs of the player stops: its sound at once, the rest at its next frame.
function stopPlayer() {
  if (playing) queueEvent({kind: Kind.Quit});
  if (Module.webSound) Module.webSound.context.suspend().catch(() => {});
}

// A fault of ours (an error that escaped, the runtime's abort): the player cannot be trusted to
// run again in this page, so the start screen offers a reload.
function fail(text) {
  if (broken) return;
  broken = true;
  showMessage('Error', text, 1);
  stopPlayer();
  window.playerFinished = {code: -1, fault: text};
  endRun(-1);
}

function describe(error) {
  return error && error.message ? error.message : String(error);
}

window.addEventListener('error', (event) => fail('The page stopped on an error: ' + describe(event.error || event.message)));
window.addEventListener('unhandledrejection', (event) => fail('The page stopped on an error: ' + describe(event.reason)));

// A lost context stays lost on its canvas: the next run draws on a fresh one. The player is told
// to stop; should it not, the page gives up on it.
function onContextLost() {
  replaceCanvas();
  if (!playing || broken) return;
  showMessage('Error', 'The browser took the WebGL context away (its graphics were reset or ran short of ' +
              'memory): the demo stopped.', 1);
  stopPlayer();
  const run = runNumber;
  setTimeout(() => {
    if (playing && run === runNumber) fail('The player did not stop after the WebGL context was lost.');
  }, StopWaitMs);
}

function watchCanvas(canvas) {
  canvas.addEventListener('webglcontextlost', onContextLost);
}

function replaceCanvas() {
  const fresh = Module.canvas.cloneNode(false);
  watchCanvas(fresh);
  Module.canvas.replaceWith(fresh);
  Module.canvas = fresh;
}

var Module = {
  canvas: document.getElementById('canvas'),
  showMessage: showMessage,
  onPlayerFinished: endRun,
  // The fixed clock's frames: pixels bottom row first, as glReadPixels gives them.
  onFixedFrame: (time, pixels, width, height) => {
    (window.fixedFrameData = window.fixedFrameData || {})[time] = {pixels: pixels, width: width, height: height};
  },
  onAbort: (what) => fail('The player stopped: ' + describe(what)),
  onFirstPresented: () => mark('first-frame'),
  // The demo time of each drawn frame, and the audio clock's time beside it.
  onDemoFrame: (time) => {
    if (window.demoFrames === undefined) {
      window.demoFrames = 0;
      mark('first-demo-frame');
    }
    ++window.demoFrames;
    window.demoTime = time;
    window.audioTime = Module.webSound ? Module.webSound.context.currentTime : null;
  },
  print: (text) => console.log(text),
  printErr: (text) => console.error(text),
  onRuntimeInitialized: () => {
    runtimeReady = true;
    mark('runtime-ready');
    maybeReady();
  },
};

function maybeReady() {
  if (!runtimeReady || !production) return;
  if (fixedFrames) {
    start(['--no-sound', '--frames', fixedFrames, '--fps', fixedFps]);
    return;
  }
  const go = document.getElementById('go');
  go.disabled = false;
  go.onclick = () => {
    if (document.getElementById('fullscreen').checked) requestFullscreen();
    const args = document.getElementById('sound').checked ? [] : ['--no-sound'];
    start(args);
  };
}

watchCanvas(Module.canvas);
document.addEventListener('keydown', (event) => onKey(event, Kind.KeyDown));
document.addEventListener('keyup', (event) => onKey(event, Kind.KeyUp));

fetch('production.json').then((response) => response.json()).then((manifest) => {
  production = manifest;
  document.getElementById('title').textContent = manifest.title;
  document.title = manifest.title;
  maybeReady();
}).catch((error) => showMessage('Error', 'Cannot read production.json: ' + error, 1));
