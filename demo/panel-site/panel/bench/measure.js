// Times sequential round trips of one asynchronous call inside the page:
// each call starts when the previous one has settled. The same file measures
// the application's command channel (commands.html) and the bare engine's
// script-message channel (bench/commands/bare_round_trip), so both figures
// come from the same code.
//
// The engine coarsens performance.now() (to 1 ms here), which is about the
// size of one round trip, so single calls cannot be timed finely. The calls
// are therefore timed in batches of `lote` calls; a batch's mean is exact to
// the clock step divided by the batch size, and the median and 99th
// percentile are taken over the batch means. The 99th percentile of single
// calls, to the clock step, is given beside them.
window.medirIdasEVoltas = async (chamar, vezes, aquecimento, lote = 10) => {
  for (let i = 0; i < aquecimento; i++) await chamar(i);

  const lotes = Math.max(1, Math.floor(vezes / lote));
  const mediasDosLotes = new Float64Array(lotes);
  const unicas = new Float64Array(lotes * lote);
  const inicio = performance.now();
  for (let b = 0; b < lotes; b++) {
    const inicioDoLote = performance.now();
    let antes = inicioDoLote;
    for (let j = 0; j < lote; j++) {
      await chamar(b * lote + j);
      const agora = performance.now();
      unicas[b * lote + j] = agora - antes;
      antes = agora;
    }
    mediasDosLotes[b] = (antes - inicioDoLote) / lote;
  }
  const total = performance.now() - inicio;

  // Nearest-rank percentile.
  const percentil = (valores, p) => {
    const ordenados = Array.from(valores).sort((a, b) => a - b);
    return ordenados[Math.min(ordenados.length - 1, Math.max(0, Math.ceil(p / 100 * ordenados.length) - 1))];
  };

  let passo = Infinity;
  let anterior = performance.now();
  for (let i = 0; i < 1000000 && passo === Infinity; i++) {
    const agora = performance.now();
    if (agora > anterior) passo = agora - anterior;
    anterior = agora;
  }

  return {
    chamadas: lotes * lote,
    lote,
    medianaMs: percentil(mediasDosLotes, 50),
    p99Ms: percentil(mediasDosLotes, 99),
    p99UnicaMs: percentil(unicas, 99),
    mediaMs: total / (lotes * lote),
    chamadasPorSegundo: (lotes * lote) / (total / 1000),
    passoDoRelogioMs: passo,
  };
};
