// Runs in the shell's isolated script world of the top-level document only.
// It carries requests from the page to native code and the answers back,
// adding this document's own address, which page script cannot forge.
//
// Requests and answers travel on a node outside the document that this script
// and the page world's bridge agree on at document start (see shell_bridge.js
// for why, and for the other half of the exchange): listeners there outlive
// a page that rewrites its document, and page script never sees the node.
(() => {
  'use strict';
  const handler = window.webkit.messageHandlers.zelvoShellInvoke;
  const doc = document;
  let channel = null;

  // Every call goes out under a random token that only this world knows.
  // Native code may ask this page, in this world, whether a call is its own
  // (zelvoShellClaim): the engine can make several views post to one
  // handler, and page script can neither read a token nor answer for it.
  // A token is 32 hexadecimal digits: this document's random secret and a
  // count. As unguessable as a fresh random number per call, and cheaper.
  const claims = new Set();
  const secret = Array.from(crypto.getRandomValues(new Uint8Array(12)),
                            (byte) => byte.toString(16).padStart(2, '0')).join('');
  let calls = 0;
  function newToken() {
    calls = (calls + 1) >>> 0;
    return secret + calls.toString(16).padStart(8, '0');
  }
  Object.defineProperty(globalThis, 'zelvoShellClaim', { value: (token) => claims.has(token) });

  // An answer is the call's id, a line feed, then "1" and the result's JSON
  // text, or "0" and the error's text.
  function answer(id, ok, text) {
    channel.dispatchEvent(new CustomEvent('zelvo-shell:response', { detail: id + (ok ? '\n1' : '\n0') + text }));
  }

  // The largest call passed to native code, in UTF-16 code units, and the
  // refusal of a larger one: native code refuses the same (invoke_limits.h),
  // but a call stopped here never reaches the application's main loop.
  const kMaxCallUnits = 1 << 20;
  const kCallTooLarge = 'a chamada do comando é maior do que o app aceita';

  // At most this many calls are on their way to native code at once; the
  // others wait here, in order. The engine hands the application's main
  // loop every message that has arrived in one go, so a page that fires
  // thousands of calls without waiting would otherwise hold the loop for
  // all of them at once; this way it holds it for a few at a time. Calls
  // that wait are held to a total size, past which they are refused.
  const kMaxInFlight = 16;
  const kMaxWaitingUnits = 64 << 20;
  const kTooManyWaiting = 'há chamadas de comando demais esperando resposta do app';
  let inFlight = 0;
  const waiting = [];
  let waitingHead = 0;
  let waitingUnits = 0;

  function send(id, token, message) {
    inFlight++;
    claims.add(token);
    handler.postMessage(message).then(
      (value) => settled(token, id, true, value == null ? 'null' : JSON.stringify(value)),
      (error) => settled(token, id, false, error && error.message !== undefined ? String(error.message) : String(error)));
  }

  function settled(token, id, ok, text) {
    claims.delete(token);
    inFlight--;
    if (waitingHead < waiting.length) {
      const next = waiting[waitingHead];
      waiting[waitingHead++] = undefined;
      waitingUnits -= next.message.length;
      if (waitingHead === waiting.length) {
        waiting.length = 0;
        waitingHead = 0;
      }
      send(next.id, next.token, next.message);
    }
    answer(id, ok, text);
  }

  // A request is three lines: the call's id, its command name as a JSON
  // string, and its arguments line. Only the id is read here: native code
  // gets the call's token and this document's address in its place, then the
  // rest as the bridge wrote it (invoke_request.h).
  function onRequest(event) {
    const detail = event.detail;
    if (typeof detail !== 'string') return;
    const idEnd = detail.indexOf('\n');
    if (idEnd < 0) return;
    const id = detail.slice(0, idEnd);
    if (detail.length - idEnd > kMaxCallUnits) {
      answer(id, false, kCallTooLarge);
      return;
    }
    const token = newToken();
    const message = token + '\n' + location.href + '\n' + detail.slice(idEnd + 1);
    if (message.length > kMaxCallUnits) {
      answer(id, false, kCallTooLarge);
      return;
    }
    if (inFlight < kMaxInFlight) {
      send(id, token, message);
      return;
    }
    if (waitingUnits + message.length > kMaxWaitingUnits) {
      answer(id, false, kTooManyWaiting);
      return;
    }
    waitingUnits += message.length;
    waiting.push({ id, token, message });
  }

  function use(node) {
    channel = node;
    node.addEventListener('zelvo-shell:request', onRequest);
  }

  // Connection: take the bridge's node if it is already listening, else offer
  // ours and keep listening until the bridge comes to take one.
  const own = doc.createComment('');
  function onOffer(event) {
    const node = event.target;
    if (channel || node === own) return;
    doc.removeEventListener('zelvo-shell:connect', onOffer, true);
    use(node);
    node.dispatchEvent(new Event('zelvo-shell:connected'));
  }
  own.addEventListener('zelvo-shell:connected', () => {
    if (channel) return;
    doc.removeEventListener('zelvo-shell:connect', onOffer, true);
    use(own);
  });
  doc.addEventListener('zelvo-shell:connect', onOffer, true);
  doc.appendChild(own);
  own.dispatchEvent(new Event('zelvo-shell:connect', { bubbles: true }));
  doc.removeChild(own);
})();
