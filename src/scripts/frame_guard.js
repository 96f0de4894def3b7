// Runs in the shell's own isolated world at the start of every document of a
// window, frames included; page script cannot see or change it. Full screen
// and pointer lock belong to the window's own pages, never to a frame of
// another origin, and the engine's signals for them name no frame.
//
// The document is left as its page wrote it (an iframe's allow and
// allowfullscreen attributes included). A document of another origin than
// the top-level page's that got full screen or pointer lock gives it up at
// once; the window itself never follows such a frame into full screen (the
// shell asks the top-level document whose element it is first).
(() => {
  'use strict';
  let ownOrigin;
  try {
    // self.origin, not location.origin: about:blank and srcdoc documents
    // carry the origin of the document that made them.
    ownOrigin = window.top === window || window.top.origin === self.origin;
  } catch (_) {
    ownOrigin = false;  // the top-level page is of another origin
  }
  if (ownOrigin) return;

  addEventListener('fullscreenchange', () => {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  }, true);
  addEventListener('pointerlockchange', () => {
    if (document.pointerLockElement) document.exitPointerLock();
  }, true);
})();
