// Runs in an isolated script world of its own at the start of the top-level
// document of every window; page script cannot see or change it.
//
// The engine asks native code about every navigation of a view without
// saying which frame navigates. Its "navigate" event says it for certain: it
// fires in the document being navigated, before the engine asks, and only
// when that document, or one of its own origin, started the navigation. So
// this document reports each navigation of its own (a link, a form, a script,
// a refresh, a reload) to native code, which takes the next question about
// that address as the page's own; a frame's navigation, and one that
// another origin started, are never reported. Same-document navigations and
// moves through the history are left out: they are judged without a report.
//
// It also counts, when native code asks, the frames whose document this one
// cannot reach (documents of another origin, sandboxed ones), at any depth.
(() => {
  'use strict';
  if (window !== window.top) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zelvoNavigation;
  if (!handler || typeof navigation === 'undefined') return;
  // A popup's page runs its opener's scripts and posts to its opener's
  // handler: its reports say so, and are not taken for the opener's.
  const popup = Boolean(__POPUP_MARK__);

  navigation.addEventListener('navigate', (event) => {
    if (event.destination.sameDocument || event.navigationType === 'traverse') return;
    handler.postMessage(JSON.stringify({
      top: true,
      popup,
      origin: self.origin,
      url: event.destination.url,
      userInitiated: event.userInitiated,
    }));
  });

  // At most this many frames are looked at; a page with more counts as
  // holding a foreign one.
  const kMostFrames = 1000;
  Object.defineProperty(globalThis, 'zelvoForeignFrames', {
    value: () => {
      let seen = 0;
      let foreign = 0;
      const pending = [window];
      while (pending.length > 0) {
        const parent = pending.pop();
        for (let i = 0, n = parent.frames.length; i < n; i++) {
          if (++seen > kMostFrames) return foreign + 1;
          const frame = parent.frames[i];
          let reachable = false;
          try {
            reachable = frame.document !== null && frame.document !== undefined;
          } catch (_) {
            reachable = false;
          }
          if (reachable) pending.push(frame);
          else foreign++;
        }
      }
      return foreign;
    },
  });
})();
