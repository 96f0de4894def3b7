// Window-size reports for the end-to-end tests of the window state, shared by
// the panel's and the back-office's window-state.html. On desktops where no
// pointer or key can be sent to a window (a headless Wayland compositor), the
// page itself does what the test needs, as its address says:
//   ?acao=alternar   maximizes or restores the window, as a double click on
//                    the title strip does
//   ?ir=<address>    goes to that address once the size has been reported
// Each size is sent to the demo site as /e2e-report?passo=...&resultado=WxH
// once it has held still, and the test reads it from the site's request log:
// "tamanho-inicial" on load, "tamanho" after the action (or on load when
// there is none).
(() => {
  "use strict";
  const parametros = new URLSearchParams(location.search);
  const relatar = (passo, resultado) =>
    fetch("/e2e-report?" + new URLSearchParams({ passo, resultado }), { cache: "no-store" }).catch(() => {});
  const tamanho = () => `${window.innerWidth}x${window.innerHeight}`;

  // The size once no resize has come for half a second. When a change is
  // awaited, the half second counts from its first resize, and after five
  // seconds without one the size is taken as it is.
  const tamanhoFirme = (esperarMudanca) => new Promise((resolve) => {
    let relogio = null;
    const mudou = () => {
      clearTimeout(relogio);
      relogio = setTimeout(firme, 500);
    };
    const firme = () => {
      window.removeEventListener("resize", mudou);
      resolve(tamanho());
    };
    window.addEventListener("resize", mudou);
    relogio = setTimeout(firme, esperarMudanca ? 5000 : 500);
  });

  window.addEventListener("load", async () => {
    await relatar("tamanho-inicial", await tamanhoFirme(false));
    if (parametros.get("acao") === "alternar") {
      // Listening starts before the command, whose resize may come at once.
      const depois = tamanhoFirme(true);
      const resultado = await window.__ZELVO_SHELL__.invoke("shell:toggle_maximize", {})
        .then(() => "ok", (erro) => "rejeitada:" + erro);
      await relatar("alternar", resultado);
      await relatar("tamanho", await depois);
    } else {
      await relatar("tamanho", tamanho());
    }
    const destino = parametros.get("ir");
    if (destino) location.href = destino;
  });
})();
