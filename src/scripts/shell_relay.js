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
  const claims = new Set();
  function newToken() {
    const bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
  }
  Object.defineProperty(globalThis, 'zelvoShellClaim', { value: (token) => claims.has(token) });

  function answer(reply) {
    channel.dispatchEvent(new CustomEvent('zelvo-shell:response', { detail: JSON.stringify(reply) }));
  }

  // The largest call passed to native code, in UTF-16 code units, and the
  // refusal of a larger one: native code refuses the same (invoke_limits.h),
  // but a call stopped here never reaches the application's main loop.
  const kMaxCallBytes = 1 << 20;
  const kCallTooLarge = 'the command call is larger than the shell accepts';

  // A request is three lines: the call's id, its command name as a JSON
  // string, and its arguments as JSON text, which only native code reads.
  function onRequest(event) {
    const detail = event.detail;
    if (typeof detail !== 'string') return;
    const idEnd = detail.indexOf('\n');
    if (idEnd < 0) return;
    const id = detail.slice(0, idEnd);
    if (detail.length - idEnd > kMaxCallBytes) {
      answer({ id, ok: false, error: kCallTooLarge });
      return;
    }
    const nameEnd = detail.indexOf('\n', idEnd + 1);
    if (nameEnd < 0) return;
    let command;
    try {
      command = JSON.parse(detail.slice(idEnd + 1, nameEnd));
    } catch (_) {
      return;
    }
    if (typeof command !== 'string') return;
    const token = newToken();
    const message = token + '\n' + JSON.stringify({ command, page: location.href }) + '\n' + detail.slice(nameEnd + 1);
    if (message.length > kMaxCallBytes) {
      answer({ id, ok: false, error: kCallTooLarge });
      return;
    }
    claims.add(token);
    handler.postMessage(message).then(
      (value) => {
        claims.delete(token);
        answer({ id, ok: true, value: value === undefined ? null : value });
      },
      (error) => {
        claims.delete(token);
        answer({ id, ok: false, error: error && error.message !== undefined ? error.message : String(error) });
      });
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
