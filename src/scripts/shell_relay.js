// Runs in the shell's isolated script world of the top-level document only.
// It carries requests from the page to native code and the answers back,
// adding this document's own address, which page script cannot forge.
(() => {
  'use strict';
  const handler = window.webkit.messageHandlers.zelvoShellInvoke;
  const doc = document;

  function answer(reply) {
    doc.dispatchEvent(new CustomEvent('zelvo-shell:response', { detail: JSON.stringify(reply) }));
  }

  doc.addEventListener('zelvo-shell:request', (event) => {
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
  });
})();
