// The page's door to the native shell: window.__ZELVO_SHELL__.invoke(command,
// args) sends one command and answers a promise that fulfils with the
// command's result or rejects with its error text. The request travels as a
// DOM event to a relay script in an isolated world, which alone can reach
// native code; this script only numbers the calls and matches the answers.
//
// The events travel on a node of their own, never on the document: a page
// that rewrites itself (document.open(), or document.write() after load)
// erases every listener on the document, the window and the document's nodes
// in every script world, but not on a node outside the document. The node is
// agreed with the relay at document start, before any page script runs, so
// page script never holds it: one script offers a node by dispatching
// "zelvo-shell:connect" from it while it is briefly in the document, the other
// takes it and confirms on the node. The two scripts run in either order.
(() => {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__ZELVO_SHELL__')) return;

  // Taken now, before any page script can replace them.
  const doc = document;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const listen = EventTarget.prototype.addEventListener;
  const unlisten = EventTarget.prototype.removeEventListener;
  const appendChild = Node.prototype.appendChild;
  const removeChild = Node.prototype.removeChild;
  const createComment = Document.prototype.createComment;
  const eventTarget = Object.getOwnPropertyDescriptor(Event.prototype, 'target').get;
  const eventDetail = Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail').get;
  const EventCtor = Event;
  const Custom = CustomEvent;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const PromiseCtor = Promise;
  const MapCtor = Map;
  const mapGet = Map.prototype.get;
  const mapSet = Map.prototype.set;
  const mapDelete = Map.prototype.delete;
  const indexOf = String.prototype.indexOf;
  const slice = String.prototype.slice;

  const pending = new MapCtor();
  let next = 0;
  let channel = null;

  // An answer is the call's id, a line feed, then "1" and the result's JSON
  // text, or "0" and the error's text.
  function onResponse(event) {
    const answer = eventDetail.call(event);
    if (typeof answer !== 'string') return;
    const idEnd = indexOf.call(answer, '\n');
    const id = +slice.call(answer, 0, idEnd);
    const call = mapGet.call(pending, id);
    if (!call) return;
    mapDelete.call(pending, id);
    const text = slice.call(answer, idEnd + 2);
    if (answer[idEnd + 1] !== '1') {
      call.reject(text);
      return;
    }
    let value;
    try {
      value = text === 'null' ? null : parse(text);
    } catch (error) {
      call.reject(String(error));
      return;
    }
    call.resolve(value);
  }

  function use(node) {
    channel = node;
    listen.call(node, 'zelvo-shell:response', onResponse);
  }

  // Connection: take the relay's node if it is already listening, else offer
  // ours and keep listening until the relay comes to take one.
  const own = createComment.call(doc, '');
  function onOffer(event) {
    const node = eventTarget.call(event);
    if (channel || node === own) return;
    unlisten.call(doc, 'zelvo-shell:connect', onOffer, true);
    use(node);
    dispatch.call(node, new EventCtor('zelvo-shell:connected'));
  }
  listen.call(own, 'zelvo-shell:connected', () => {
    if (channel) return;
    unlisten.call(doc, 'zelvo-shell:connect', onOffer, true);
    use(own);
  });
  listen.call(doc, 'zelvo-shell:connect', onOffer, true);
  appendChild.call(doc, own);
  dispatch.call(own, new EventCtor('zelvo-shell:connect', { bubbles: true }));
  removeChild.call(doc, own);

  // The arguments' line: "j" and their JSON text.
  function encodeArgs(args) {
    if (args === undefined || args === null) return 'j{}';
    const text = stringify(args);
    return text === undefined ? 'j{}' : 'j' + text;
  }

  function invoke(command, args) {
    return new PromiseCtor((resolve, reject) => {
      if (!channel) {
        reject('o app não está ligado a esta página');
        return;
      }
      const id = next++;
      let detail;
      try {
        // The id, the command's name and the arguments, one line each (JSON
        // text holds no raw line feed): the relay reads the id and passes the
        // rest on unread.
        detail = id + '\n' + stringify(String(command)) + '\n' + encodeArgs(args);
      } catch (error) {
        reject(String(error && error.message !== undefined ? error.message : error));
        return;
      }
      mapSet.call(pending, id, { resolve, reject });
      dispatch.call(channel, new Custom('zelvo-shell:request', { detail }));
    });
  }

  const shell = Object.freeze(Object.assign(Object.create(null), { invoke }));
  Object.defineProperty(window, '__ZELVO_SHELL__', {
    value: shell,
    enumerable: false,
    writable: false,
    configurable: false,
  });
})();
