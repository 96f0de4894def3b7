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

  function answer(reply) {
    channel.dispatchEvent(new CustomEvent('zelvo-shell:response', { detail: JSON.stringify(reply) }));
  }

  function onRequest(event) {
    let request;
    try {
      request = JSON.parse(event.detail);
    } catch (_) {
      return;
    }
    if (!request || typeof request.id !== 'string' || typeof request.command !== 'string') return;
    const id = request.id;
    const message = JSON.stringify({
      command: request.command,
      args: request.args === undefined ? null : request.args,
      bytes: Array.isArray(request.bytes) ? request.bytes : null,
      page: location.href,
    });
    handler.postMessage(message).then(
      (value) => answer({ id, ok: true, value: value === undefined ? null : value }),
      (error) => answer({ id, ok: false, error: error && error.message !== undefined ? error.message : String(error) }));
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
