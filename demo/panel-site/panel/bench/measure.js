// Times sequential round trips of one asynchronous call inside the page:
// each call starts when the previous one has settled. The same file measures
// the application's command channel (commands.html) and the bare engine's
// script-message channel (bench/commands/bare_round_trip), so both figures
// come from the same code.
//
// The engine coarsens performance.now() (to 1 ms here), which is several
// round trips, so single calls cannot be timed finely. Each call's end is
// read on that clock; the mean of a run of n consecutive calls is then exact
// to the clock step divided by n. The median is taken over the means of
// runs of 100 calls (0.01 ms steps), the 99th percentile over the means of
// runs of 10 (a slow call still shows, diluted tenfold), and the 99th
// percentile of single calls, to the clock step, is given beside them.
window.medirIdasEVoltas = async (chamar, vezes, aquecimento) => {
  for (let i = 0; i < aquecimento; i++) await chamar(i);

  const loteDaMediana = 100;
  const loteDoP99 = 10;
  const total = Math.max(loteDaMediana, Math.floor(vezes / loteDaMediana) * loteDaMediana);
  // fins[i]: the clock when call i settled; fins[0] is the start.
  const fins = new Float64Array(total + 1);
  fins[0] = performance.now();
  for (let i = 0; i < total; i++) {
    await chamar(i);
    fins[i + 1] = performance.now();
  }

  const mediasDeLotes = (lote) =>
    Float64Array.from({ length: total / lote }, (_, b) => (fins[(b + 1) * lote] - fins[b * lote]) / lote);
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

  const duracao = fins[total] - fins[0];
  return {
    chamadas: total,
    medianaMs: percentil(mediasDeLotes(loteDaMediana), 50),
    p99Ms: percentil(mediasDeLotes(loteDoP99), 99),
    p99UnicaMs: percentil(mediasDeLotes(1), 99),
    mediaMs: duracao / total,
    chamadasPorSegundo: total / (duracao / 1000),
    passoDoRelogioMs: passo,
  };
};
