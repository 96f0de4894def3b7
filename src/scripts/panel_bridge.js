// Panel bridge. The desktop app runs this at the start of every top-level page
// of the panel window, before the page's own scripts, and it acts only in
// pages of the panel site __PANEL_ORIGIN__. The panel is an ordinary web
// application: it uses the Badging and Notification APIs and plain links, and
// this script routes them to the app's native commands. Links to the
// back-office site __BACKOFFICE_ORIGIN__ are left to the navigation, which
// the app moves to the back-office window.
//
// Everything lives in one function scope that runs once, so the only names
// the page can see are the ones installed on purpose below.
(() => {
  "use strict";

  const panelOrigin = "__PANEL_ORIGIN__";
  const backofficeOrigin = "__BACKOFFICE_ORIGIN__";
  const appVersion = "__APP_VERSION__";

  // The shell defines its bridge object before any page script runs. Without
  // it, or in a page of another site, the page keeps the browser's own APIs.
  const shell = window.__ZELVO_SHELL__;
  if (!shell || window.location.origin !== panelOrigin) {
    return;
  }

  // A read-only marker that tells the panel which app version hosts it. The
  // frozen value stops the page from changing or extending it.
  Object.defineProperty(window, "zelvoDesktop", {
    value: Object.freeze({ version: appVersion }),
    writable: false,
    enumerable: false,
    configurable: false,
  });

  // Badging API. Without an argument the API asks for the mark alone, which
  // travels as a null count; anything else becomes a non-negative integer.
  const badgeCount = (contents) => {
    if (contents === undefined) {
      return null;
    }
    let count = Number(contents);
    if (Number.isNaN(count) || count === 0) {
      count = 0;
    }
    // Math.max also turns a truncated -0 into a plain 0.
    return Math.max(0, Math.trunc(count));
  };

  // Own properties of the navigator object, so they win over whatever the
  // engine offers on the prototype. The command's promise goes back to the
  // page unchanged, so the page sees the native error text on failure.
  Object.defineProperty(navigator, "setAppBadge", {
    value: function setAppBadge(contents) {
      return shell.invoke("set_badge", { count: badgeCount(contents) });
    },
    writable: true,
    enumerable: true,
    configurable: true,
  });
  Object.defineProperty(navigator, "clearAppBadge", {
    value: function clearAppBadge() {
      return shell.invoke("set_badge", { count: 0 });
    },
    writable: true,
    enumerable: true,
    configurable: true,
  });

  // Notification API. The app shows every notification, so permission is
  // always granted; "show" or "error" follows once the native command answers.
  class DesktopNotification extends EventTarget {
    static get permission() {
      return "granted";
    }

    static requestPermission(callback) {
      if (typeof callback === "function") {
        callback("granted");
      }
      return Promise.resolve("granted");
    }

    constructor(title, options = {}) {
      super();
      this.title = String(title);
      this.body = options.body === undefined || options.body === null ? "" : String(options.body);
      this.tag = options.tag === undefined || options.tag === null ? "" : String(options.tag);
      this.data = options.data === undefined || options.data === null ? null : options.data;
      this.onshow = null;
      this.onerror = null;
      // Never fired: they exist so that pages assigning them keep working.
      this.onclick = null;
      this.onclose = null;

      // Wrapping the call in a promise turns even a synchronous failure of the
      // bridge into the "error" event, so nothing throws at the caller.
      new Promise((resolve) => {
        resolve(shell.invoke("notify", { title: this.title, body: this.body }));
      }).then(
        () => this.#emit("show"),
        () => this.#emit("error"),
      );
    }

    // The system notification outlives the page object; there is nothing to
    // take back, and "close" is never reported.
    close() {}

    // Listeners added with addEventListener run first, in their order, and the
    // matching on… property last, as the browser's own notifications do.
    #emit(type) {
      const event = new Event(type);
      this.dispatchEvent(event);
      const handler = this["on" + type];
      if (typeof handler === "function") {
        handler.call(this, event);
      }
    }
  }

  window.Notification = DesktopNotification;

  // Push messages never reach the app; without PushManager the panel can tell
  // that push is unavailable instead of failing when it subscribes.
  delete window.PushManager;

  // Links that leave the panel open in the user's browser. The listener runs
  // in the capture phase so it sees the click before the page's own handlers;
  // it cancels only the default action, never the propagation.
  document.addEventListener(
    "click",
    (event) => {
      // Modified and non-primary clicks keep their browser meaning.
      if (event.button !== 0 || event.metaKey || event.ctrlKey || event.shiftKey || event.altKey) {
        return;
      }
      const target = event.target;
      if (!(target instanceof Element)) {
        return;
      }
      const link = target.closest("a[href]");
      if (link === null) {
        return;
      }
      // The native new-window and download paths handle these links.
      if (link.getAttribute("target") === "_blank" || link.hasAttribute("download")) {
        return;
      }
      const url = new URL(link.href, window.location.href);
      // Pages of the panel stay in the window; back-office pages and other
      // schemes are for the native navigation policy to route.
      if (url.origin === window.location.origin || url.origin === backofficeOrigin) {
        return;
      }
      if (url.protocol !== "http:" && url.protocol !== "https:") {
        return;
      }
      event.preventDefault();
      shell.invoke("open_outside", { url: url.href });
    },
    true,
  );
})();
