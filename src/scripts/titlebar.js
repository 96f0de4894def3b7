// Title bar. The desktop app runs this at the start of every top-level page of
// a window whose own title bar is hidden, and it acts only in pages of that
// window's site __ORIGIN__. The page's top strip then plays the title bar:
// a press on plain space moves the window, and a double click that does not
// move maximizes or restores it. The size of the strip reaches the page as two
// CSS custom properties on the root element, named after the Window Controls
// Overlay variables.
(() => {
  "use strict";

  const origin = "__ORIGIN__";
  // x: the width of the corner that the window buttons cover; height: the
  // height of the strip. Both in CSS pixels.
  const titlebar = { x: __TITLEBAR_AREA_X__, height: __TITLEBAR_AREA_HEIGHT__ };

  // The shell's own window commands, granted to the window's site.
  const startDraggingCommand = "shell:start_dragging";
  const toggleMaximizeCommand = "shell:toggle_maximize";

  // Elements where a press keeps its ordinary meaning: native controls,
  // editable content, focusable elements, controls by role, and dialogs and
  // menus that open over the strip and keep its area for themselves.
  const controls =
    "a,button,input,select,textarea,label,summary," +
    "[contenteditable]:not([contenteditable='false'])," +
    "[tabindex]:not([tabindex='-1'])," +
    "[role='button'],[role='link'],[role='menuitem'],[role='tab'],[role='checkbox']," +
    "[role='radio'],[role='switch'],[role='option']," +
    "[role='dialog'],[role='alertdialog'],[role='menu'],[role='listbox']";

  const shell = window.__ZELVO_SHELL__;
  if (!shell || window.location.origin !== origin) {
    return;
  }
  // Without a strip the platform keeps its own title bar.
  if (titlebar.height <= 0) {
    return;
  }

  // Runs apply on the document's root element as soon as there is one. WebKit
  // creates it before this script runs, but a document may also start empty,
  // and the properties must be in place before the body is shown.
  const withRoot = (apply) => {
    const root = document.documentElement;
    if (root) {
      apply(root);
      return;
    }
    const observer = new MutationObserver(() => {
      const lateRoot = document.documentElement;
      if (lateRoot) {
        observer.disconnect();
        apply(lateRoot);
      }
    });
    observer.observe(document, { childList: true });
  };

  // Presses on the strip drag the window; a double click toggles maximization
  // on the second release, and only if the pointer stayed exactly where the
  // second press was, as a native title bar does.
  const dragByTitlebar = (height) => {
    const onTitlebar = (event) =>
      event.button === 0 &&
      event.clientY < height &&
      event.target instanceof Element &&
      event.target.closest(controls) === null;

    // Where the last second press on the strip happened, until the next release.
    let secondClick = null;

    document.addEventListener("mousedown", (event) => {
      if (!onTitlebar(event)) {
        return;
      }
      if (event.detail === 2) {
        secondClick = { clientX: event.clientX, clientY: event.clientY };
        return;
      }
      if (event.detail !== 1) {
        return;
      }
      // Left alone, the press would start a text selection instead.
      event.preventDefault();
      shell.invoke(startDraggingCommand, {});
    });

    document.addEventListener("mouseup", (event) => {
      const pending = secondClick;
      secondClick = null;
      if (
        pending !== null &&
        event.detail === 2 &&
        event.clientX === pending.clientX &&
        event.clientY === pending.clientY &&
        onTitlebar(event)
      ) {
        shell.invoke(toggleMaximizeCommand, {});
      }
    });
  };

  withRoot((root) => {
    root.style.setProperty("--titlebar-area-x", titlebar.x + "px");
    root.style.setProperty("--titlebar-area-height", titlebar.height + "px");
  });
  dragByTitlebar(titlebar.height);
})();
