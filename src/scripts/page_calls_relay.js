// Runs in the shell's isolated world at the start of every document of a
// window, frames included; page script can neither see nor change it. It
// tells native code who calls what the engine reports without naming a
// document: this document's own origin, whenever page_calls.js (the page
// world's half, see there) says that the page prints or asks for a capture
// device.
//
// Printing. The relay prints its document with the engine's own print, after
// telling the shell that this document prints, so that the shell lets the
// engine's print dialog open for it where the window may print. The engine
// sends beforeprint, once the user has chosen to print, to the top-level
// document only, whichever document it prints: the top-level relay hands it
// on to the document being printed, whose page then gets beforeprint before
// the engine draws it and afterprint when the print has ended (the engine's
// own afterprint, queued for later, is held back there). A cancelled print
// gets neither, as in the engine. The engine puts off a print asked for while
// the document's loader is still busy (a frame printed from its parent's load
// event) and makes it on its own once the loader is done: print() has then
// returned already, as in the engine, and the top-level relay hands that
// print's beforeprint and afterprint to the document that asked for it.
//
// Capture. Each call is reported with its devices under a name of its own;
// its settlement is reported too, so that the shell forgets a call that the
// engine answered without asking it. In the top-level document the shell may
// also ask whether a frame of another origin was given a capture device by
// its container's "allow" attribute (zelvoCaptureDelegated).
(() => {
  'use strict';
  // A document that rewrites itself (document.open()) loses the listeners on
  // its window and runs this again on the same window: the first run's state
  // stays, its listeners are put back.
  if (globalThis.zelvoPageCalls) {
    globalThis.zelvoPageCalls.listen();
    return;
  }

  const handlers = window.webkit.messageHandlers;
  const origin = self.origin;
  const doc = document;
  const post = (handler, message) => {
    if (handler) handler.postMessage(message).catch(() => {});
  };
  // Whether a window is of this document's origin, so that this world sees
  // into it.
  const reachable = (win) => {
    try {
      return Boolean(win.document);
    } catch (_) {
      return false;
    }
  };

  // --- Printing ---------------------------------------------------------------
  const printHandler = handlers.zelvoPagePrint;
  const enginePrint = window.print;  // this world's own: the engine's
  const isTop = window === window.top;
  let printing = false;  // the engine prints this document now
  let prepared = false;  // and the page has had its beforeprint for it
  let holdAfterprintUntil = 0;
  // The engine puts off a print asked for while the document's loader is
  // still busy (in its parent's load event, say) and prints it on its own
  // once it is done; the shell keeps the document's report for as long.
  const kDeferredPrintLifetimeMs = 30000;
  let deferredAt = -Infinity;  // when the engine last returned without printing here
  let deferredPrepared = false;  // the page has had its beforeprint for that print

  // The engine's afterprint is queued for after the print; the page of a
  // document that got its events from here has had one already.
  function holdEngineAfterprint() {
    holdAfterprintUntil = performance.now() + 1000;
  }

  function printNow() {
    if (printing) return;
    printing = true;
    prepared = false;
    try {
      post(printHandler, 'print\n' + origin);
      enginePrint.call(window);
    } finally {
      printing = false;
    }
    if (prepared) {
      holdEngineAfterprint();
      dispatchEvent(new Event('afterprint'));
    } else {
      // Put off, cancelled or refused: only a print put off comes later.
      deferredAt = performance.now();
    }
  }

  // The engine prints a document that is still loading once it has loaded;
  // so does this, so that the shell hears of the print just before it comes.
  let waitingForLoad = false;
  function onLoad() {
    if (!waitingForLoad) return;
    waitingForLoad = false;
    setTimeout(printNow, 0);
  }
  function requestPrint() {
    if (doc.readyState === 'complete') {
      printNow();
      return;
    }
    waitingForLoad = true;
  }

  // Called from the top-level document's relay when the engine starts
  // printing, after the user chose to print: this document's page gets its
  // beforeprint if it is the one printed.
  // `deferred`: the print the engine put off, which it now makes on its own.
  function beginPrinting(deferred) {
    if (deferred) {
      if (printing || performance.now() - deferredAt > kDeferredPrintLifetimeMs) return false;
      deferredAt = -Infinity;
      deferredPrepared = true;
    } else {
      if (!printing || prepared) return false;
      prepared = true;
    }
    dispatchEvent(new Event('beforeprint'));
    return true;
  }

  // Called from the top-level document's relay when the engine has ended a
  // print it made on its own: the page that had its beforeprint gets its
  // afterprint, unless the engine's own came first.
  function endPrinting() {
    if (!deferredPrepared) return false;
    deferredPrepared = false;
    holdEngineAfterprint();
    dispatchEvent(new Event('afterprint'));
    return true;
  }

  function reachableFrames(win, found) {
    for (let i = 0; i < win.length; i++) {
      const child = win[i];
      if (!reachable(child)) continue;
      found.push(child);
      reachableFrames(child, found);
    }
    return found;
  }

  function onEngineBeforeprint(event) {
    if (!event.isTrusted) return;
    if (printing) {
      // This document prints: the engine's event is its page's own.
      if (prepared) event.stopImmediatePropagation();
      prepared = true;
      return;
    }
    if (!isTop) return;
    // The document whose print() is running, else one whose print the engine
    // put off and makes now.
    const frames = reachableFrames(window, []);
    for (const deferred of [false, true]) {
      for (const frame of frames) {
        const calls = frame.zelvoPageCalls;
        if (calls && calls.beginPrinting(deferred)) {
          event.stopImmediatePropagation();
          if (deferred) {
            handedOff = frame;
          } else {
            holdEngineAfterprint();
          }
          return;
        }
      }
    }
  }

  let handedOff = null;  // the frame that had the engine's beforeprint of a print put off
  function onEngineAfterprint(event) {
    if (!event.isTrusted) return;
    if (deferredPrepared) {
      // The engine's own afterprint of the print it put off, before the
      // top-level relay's word: the page's, once.
      deferredPrepared = false;
      return;
    }
    if (handedOff) {
      const frame = handedOff;
      handedOff = null;
      if (reachable(frame) && frame.zelvoPageCalls && frame.zelvoPageCalls.endPrinting()) {
        event.stopImmediatePropagation();
        return;
      }
    }
    if (performance.now() >= holdAfterprintUntil) return;
    holdAfterprintUntil = 0;
    event.stopImmediatePropagation();
  }

  // --- Capture ----------------------------------------------------------------
  const captureHandler = handlers.zelvoPageCapture;
  const secret = Array.from(crypto.getRandomValues(new Uint8Array(8)),
                            (byte) => byte.toString(16).padStart(2, '0')).join('');
  const callPattern = /^(\d{1,10})\n(s|c?m?)$/;
  const numberPattern = /^\d{1,10}$/;
  function onCapture(event) {
    const match = typeof event.detail === 'string' && callPattern.exec(event.detail);
    if (!match || match[2] === '') return;
    post(captureHandler, 'capture\n' + secret + '-' + match[1] + '\n' + match[2] + '\n' + origin);
  }
  function onCaptureSettled(event) {
    if (typeof event.detail !== 'string' || !numberPattern.test(event.detail)) return;
    post(captureHandler, 'settled\n' + secret + '-' + event.detail);
  }

  // Whether a frame of another origin, anywhere in this document's frames
  // that this world can reach, was given the camera, the microphone or the
  // screen by its container: the engine lets only such a frame ask besides
  // documents of this origin. A frame whose container cannot be found (inside
  // a closed shadow root) counts as given.
  const delegation = /(^|;)\s*(camera|microphone|display-capture)(\s|;|$)/i;
  function containers(root, found) {
    for (const frame of root.querySelectorAll('iframe')) found.push(frame);
    for (const element of root.querySelectorAll('*')) {
      if (element.shadowRoot) containers(element.shadowRoot, found);
    }
    return found;
  }
  function delegated(win) {
    const elements = containers(win.document, []);
    for (let i = 0; i < win.length; i++) {
      const child = win[i];
      if (reachable(child)) {
        if (delegated(child)) return true;
        continue;
      }
      const frame = elements.find((element) => element.contentWindow === child);
      if (!frame || delegation.test(frame.getAttribute('allow') || '')) return true;
    }
    return false;
  }
  Object.defineProperty(globalThis, 'zelvoCaptureDelegated', { value: () => delegated(window) });

  // --- The page world's half --------------------------------------------------
  let channel = null;
  function use(node) {
    channel = node;
    node.addEventListener('zelvo-page-calls:print', requestPrint);
    node.addEventListener('zelvo-page-calls:capture', onCapture);
    node.addEventListener('zelvo-page-calls:capture-settled', onCaptureSettled);
  }
  const own = doc.createComment('');
  function onOffer(event) {
    const node = event.target;
    if (channel || node === own) return;
    doc.removeEventListener('zelvo-page-calls:connect', onOffer, true);
    use(node);
    node.dispatchEvent(new Event('zelvo-page-calls:connected'));
  }
  own.addEventListener('zelvo-page-calls:connected', () => {
    if (channel) return;
    doc.removeEventListener('zelvo-page-calls:connect', onOffer, true);
    use(own);
  });
  doc.addEventListener('zelvo-page-calls:connect', onOffer, true);
  doc.appendChild(own);
  own.dispatchEvent(new Event('zelvo-page-calls:connect', { bubbles: true }));
  doc.removeChild(own);

  function listen() {
    const listeners = [['beforeprint', onEngineBeforeprint, true], ['afterprint', onEngineAfterprint, true],
                       ['load', onLoad, false]];
    for (const [type, listener, capture] of listeners) {
      removeEventListener(type, listener, capture);
      addEventListener(type, listener, capture);
    }
  }
  listen();
  Object.defineProperty(globalThis, 'zelvoPageCalls', { value: Object.freeze({ listen, beginPrinting, endPrinting }) });
})();
