// Runs in the shell's isolated world at the start of every document of a
// window, frames included; page script can neither see nor change it. It
// tells native code who calls what the engine reports without naming a
// document: this document's own origin, whenever page_calls.js (the page
// world's half, see there) says that the page prints or asks for a capture
// device.
//
// Printing. At document start the shell says whether this document may print
// in this window (the window's access policy for the print command, judged by
// the document's origin). A document that may not gets nothing from its
// window.print(), as the engine does when it refuses. One that may is printed
// here, with the engine's own print: the shell first hears that this document
// prints, so that it lets the engine's print dialog open for it; the page gets
// "beforeprint" before the dialog and "afterprint" after it, also when the
// user cancels, and never the engine's own pair for that print (it sends
// "beforeprint" to the top-level document only, and nothing on a cancel).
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

  // --- Printing ---------------------------------------------------------------
  const printHandler = handlers.zelvoPagePrint;
  const enginePrint = window.print;  // this world's own: the engine's
  let mayPrint = null;  // not known until the shell answers
  if (printHandler) {
    printHandler.postMessage('may-print\n' + origin).then((answer) => { mayPrint = answer === true; },
                                                          () => { mayPrint = false; });
  } else {
    mayPrint = false;
  }

  let printing = false;
  let engineAfterprintUntil = 0;
  // The engine's own events of a print made here stay out: "beforeprint"
  // comes while the engine prints, "afterprint" is queued for after it.
  const engineEvent = (event) => {
    if (!event.isTrusted) return;
    if (printing || (event.type === 'afterprint' && performance.now() < engineAfterprintUntil)) {
      if (event.type === 'afterprint') engineAfterprintUntil = 0;
      event.stopImmediatePropagation();
    }
  };

  function printNow() {
    if (printing || mayPrint === false) return;
    printing = true;
    try {
      dispatchEvent(new Event('beforeprint'));
      post(printHandler, 'print\n' + origin);
      enginePrint.call(window);
    } finally {
      printing = false;
    }
    engineAfterprintUntil = performance.now() + 1000;
    dispatchEvent(new Event('afterprint'));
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
    if (mayPrint === false) return;
    if (doc.readyState === 'complete') {
      printNow();
      return;
    }
    waitingForLoad = true;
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
  function reachable(win) {
    try {
      return Boolean(win.document);
    } catch (_) {
      return false;
    }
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
    for (const type of ['beforeprint', 'afterprint']) {
      removeEventListener(type, engineEvent, true);
      addEventListener(type, engineEvent, true);
    }
    removeEventListener('load', onLoad);
    addEventListener('load', onLoad);
  }
  listen();
  Object.defineProperty(globalThis, 'zelvoPageCalls', { value: { listen } });
})();
