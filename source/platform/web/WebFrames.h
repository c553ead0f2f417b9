#pragma once
// How the page's frames reach the screen: the page's driver draws at most a frame in each of the
// browser's animation frames and returns, and the browser shows what was drawn.
namespace web {

// Tells the page once, when the first frame is shown.
void presentFrame();

} // namespace web
