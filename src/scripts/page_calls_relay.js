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
// gets neither, as in the engine.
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
  function beginPrinting() {
    if (!printing || prepared) return false;
    prepared = true;
    dispatchEvent(new Event('beforeprint'));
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
    for (const frame of reachableFrames(window, [])) {
      const calls = frame.zelvoPageCalls;
      if (calls && calls.beginPrinting()) {
        event.stopImmediatePropagation();
        holdEngineAfterprint();
        return;
      }
    }
  }

  function onEngineAfterprint(event) {
    if (!event.isTrusted || performance.now() >= holdAfterprintUntil) return;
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
  Object.defineProperty(globalThis, 'zelvoPageCalls', { value: Object.freeze({ listen, beginPrinting }) });
})();
