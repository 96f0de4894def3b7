// Runs in the shell's own isolated world at the start of every document of a
// window, frames included; page script cannot see or change it. Full screen
// and pointer lock belong to the window's own pages, never to a frame of
// another site, and the engine's signals for them name no frame.
//
// In a document of the top-level page's own origin, frames that this document
// embeds lose the full-screen delegation (allowfullscreen, or "fullscreen" in
// their allow attribute): the engine reads those attributes when a frame asks,
// and a frame of another site cannot change its parent's element. A frame of
// another site that still got full screen or pointer lock gives it up at once.
(() => {
  'use strict';
  let ownOrigin;
  try {
    ownOrigin = window.top === window || window.top.location.origin === location.origin;
  } catch (_) {
    ownOrigin = false;  // the top-level page is of another origin
  }

  if (ownOrigin) {
    const isFullScreenDirective = (directive) => /^\s*fullscreen(\s|$)/i.test(directive);
    const strip = (element) => {
      if (element.localName !== 'iframe') return;
      for (const name of ['allowfullscreen', 'webkitallowfullscreen']) {
        if (element.hasAttribute(name)) element.removeAttribute(name);
      }
      const allow = element.getAttribute('allow');
      if (allow === null) return;
      const directives = allow.split(';');
      if (directives.some(isFullScreenDirective))
        element.setAttribute('allow', directives.filter((d) => !isFullScreenDirective(d)).join(';'));
    };
    const sweep = (node) => {
      if (node.nodeType !== Node.ELEMENT_NODE) return;
      strip(node);
      for (const frame of node.querySelectorAll('iframe')) strip(frame);
    };
    new MutationObserver((records) => {
      for (const record of records) {
        if (record.type === 'attributes') strip(record.target);
        else for (const node of record.addedNodes) sweep(node);
      }
    }).observe(document, {
      subtree: true,
      childList: true,
      attributes: true,
      attributeFilter: ['allow', 'allowfullscreen', 'webkitallowfullscreen'],
    });
    return;
  }

  addEventListener('fullscreenchange', () => {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  }, true);
  addEventListener('pointerlockchange', () => {
    if (document.pointerLockElement) document.exitPointerLock();
  }, true);
})();
