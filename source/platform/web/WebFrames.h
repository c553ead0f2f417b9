#pragma once
// How the page's frames reach the screen: a live run hands each finished frame to the browser
// and waits for its next animation frame; the fixed clock renders without waiting.
namespace web {

void presentFrame();
// Waits for the browser to draw and to deliver its events, for about `milliseconds` at most.
void pauseForBrowser(int milliseconds);
void setFixedClock(bool on);

} // namespace web
