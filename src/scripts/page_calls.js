// Runs in the page's own world at the start of every document of a window,
// frames included. The engine tells the shell neither which document prints
// nor which one asks for the camera, the microphone or the screen, so a
// document's window.print() and its calls of getUserMedia and getDisplayMedia
// are told first to the relay in the shell's isolated world
// (page_calls_relay.js), which adds the document's own origin, read where
// page script cannot change it. window.print() is then carried out by the
// relay; the capture calls go on to the engine from here, and the relay hears
// when their answer has come.
//
// The two scripts talk on a node outside the document that they agree on at
// document start, before any page script runs, as the shell's bridge and
// relay do (see shell_bridge.js): page script never holds it, so it can
// neither report a call that it did not make nor hide one that it made.
(() => {
  'use strict';
  // A document that rewrites itself (document.open()) runs this again on the
  // same window, which keeps what the first run put in place.
  const done = Symbol.for('zelvo.pageCalls');
  if (Object.prototype.hasOwnProperty.call(window, done)) return;
  Object.defineProperty(window, done, { value: true });

  const doc = document;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const listen = EventTarget.prototype.addEventListener;
  const unlisten = EventTarget.prototype.removeEventListener;
  const appendChild = Node.prototype.appendChild;
  const removeChild = Node.prototype.removeChild;
  const createComment = Document.prototype.createComment;
  const eventTarget = Object.getOwnPropertyDescriptor(Event.prototype, 'target').get;
  const EventCtor = Event;
  const Custom = CustomEvent;
  const apply = Reflect.apply;
  const then = Promise.prototype.then;
  const defineProperty = Object.defineProperty;
  const getOwnPropertyDescriptor = Object.getOwnPropertyDescriptor;

  let channel = null;
  function tell(type, detail) {
    if (channel) dispatch.call(channel, new Custom(type, { detail }));
  }

  // Connection: take the relay's node if it is already listening, else offer
  // ours and keep listening until the relay comes to take one.
  const own = createComment.call(doc, '');
  function onOffer(event) {
    const node = eventTarget.call(event);
    if (channel || node === own) return;
    unlisten.call(doc, 'zelvo-page-calls:connect', onOffer, true);
    channel = node;
    dispatch.call(node, new EventCtor('zelvo-page-calls:connected'));
  }
  listen.call(own, 'zelvo-page-calls:connected', () => {
    if (channel) return;
    unlisten.call(doc, 'zelvo-page-calls:connect', onOffer, true);
    channel = own;
  });
  listen.call(doc, 'zelvo-page-calls:connect', onOffer, true);
  appendChild.call(doc, own);
  dispatch.call(own, new EventCtor('zelvo-page-calls:connect', { bubbles: true }));
  removeChild.call(doc, own);

  // window.print(): the relay prints this document, as the engine would, once
  // the shell knows who asks. Like the engine's, it returns when the print
  // dialog has closed.
  const printSlot = getOwnPropertyDescriptor(window, 'print');
  if (printSlot && printSlot.configurable) {
    defineProperty(window, 'print', {
      value: function print() {
        tell('zelvo-page-calls:print', '');
      },
      writable: true,
      enumerable: printSlot.enumerable,
      configurable: true,
    });
  }

  // The capture calls: each is numbered and told with the devices it asks
  // for ("c" camera, "m" microphone, "s" the screen), then made; its number
  // is told again once the page has its answer.
  if (typeof MediaDevices !== 'function') return;
  const devices = MediaDevices.prototype;
  let calls = 0;
  const wrap = (name, screen) => {
    const native = devices[name];
    if (typeof native !== 'function') return;
    const wrapped = {
      [name](...args) {
        const number = String(++calls);
        let asked = 's';
        if (!screen) {
          const constraints = args[0];
          let camera = false;
          let microphone = false;
          try {
            camera = Boolean(constraints && constraints.video);
            microphone = Boolean(constraints && constraints.audio);
          } catch (_) {
            // The engine reads the constraints again and answers the page.
          }
          asked = (camera ? 'c' : '') + (microphone ? 'm' : '');
        }
        tell('zelvo-page-calls:capture', number + '\n' + asked);
        const settled = () => tell('zelvo-page-calls:capture-settled', number);
        let answer;
        try {
          answer = apply(native, this, args);
        } catch (error) {
          settled();
          throw error;
        }
        try {
          apply(then, answer, [settled, settled]);
        } catch (_) {
          settled();
        }
        return answer;
      },
    }[name];
    defineProperty(devices, name, { value: wrapped, writable: true, enumerable: true, configurable: true });
  };
  wrap('getUserMedia', false);
  wrap('getDisplayMedia', true);
})();
