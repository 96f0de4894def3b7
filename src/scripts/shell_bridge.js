// The page's door to the native shell: window.__ZELVO_SHELL__.invoke(command,
// args) sends one command and answers a promise that fulfils with the
// command's result or rejects with its error text. The request travels as a
// DOM event to a relay script in an isolated world, which alone can reach
// native code; this script only numbers the calls and matches the answers.
(() => {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__ZELVO_SHELL__')) return;

  // Taken now, before any page script can replace them.
  const doc = document;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const listen = EventTarget.prototype.addEventListener;
  const Custom = CustomEvent;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const PromiseCtor = Promise;
  const MapCtor = Map;
  const mapGet = Map.prototype.get;
  const mapSet = Map.prototype.set;
  const mapDelete = Map.prototype.delete;
  const isView = ArrayBuffer.isView;
  const Uint8 = Uint8Array;
  const from = Array.from;

  const pending = new MapCtor();
  const session = Math.random().toString(36).slice(2);
  let next = 0;

  listen.call(doc, 'zelvo-shell:response', (event) => {
    let answer;
    try {
      answer = parse(event.detail);
    } catch (_) {
      return;
    }
    if (!answer || typeof answer.id !== 'string') return;
    const call = mapGet.call(pending, answer.id);
    if (!call) return;
    mapDelete.call(pending, answer.id);
    if (answer.ok) call.resolve(answer.value);
    else call.reject(String(answer.error));
  });

  function encodeArgs(args) {
    if (args === undefined || args === null) return { json: {} };
    if (args instanceof ArrayBuffer) return { bytes: from(new Uint8(args)) };
    if (isView(args)) return { bytes: from(new Uint8(args.buffer, args.byteOffset, args.byteLength)) };
    return { json: args };
  }

  function invoke(command, args) {
    return new PromiseCtor((resolve, reject) => {
      const id = session + ':' + next++;
      let detail;
      try {
        const encoded = encodeArgs(args);
        detail = stringify({ id, command: String(command), args: encoded.json, bytes: encoded.bytes });
      } catch (error) {
        reject(String(error && error.message !== undefined ? error.message : error));
        return;
      }
      mapSet.call(pending, id, { resolve, reject });
      dispatch.call(doc, new Custom('zelvo-shell:request', { detail }));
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
