// The API console bench page: a real single-page application (Swagger UI,
// from the pinned swagger-ui-dist package) showing an API of 24 resources with
// 10 operations each, 240 in all, built here so that no large file is kept.
//
// Beacons, as on the panel page: /ready once the console has rendered the
// whole API (Swagger UI's onComplete, after the load event), /painted two
// animation frames later, and /shown two animation frames after the page
// becomes visible again.
//
// A day at the panel, faster, for the soak benchmark:
//   "?rotas=S"   change route every S seconds, as a user reading the console
//                does: open the next operation (whose parameters, schemas and
//                examples Swagger UI then renders, and whose address it
//                writes into the location's hash) and close the one before;
//   "&avisos=S"  a notification and a new unread count on the app badge every
//                S seconds;
//   "&baixar=S"  a download every S seconds (a scripted click on a link to
//                the demo site's /download/ route, each with a new name).
(function () {
  "use strict";

  const RECURSOS = ["clientes", "pedidos", "produtos", "estoques", "faturas", "pagamentos", "entregas",
    "devolucoes", "cupons", "campanhas", "usuarios", "equipes", "permissoes", "filiais", "fornecedores",
    "contratos", "tickets", "mensagens", "agendas", "relatorios", "integracoes", "webhooks", "auditoria",
    "configuracoes"];

  function esquema(recurso) {
    const campos = {
      id: { type: "string", format: "uuid", readOnly: true },
      nome: { type: "string", maxLength: 120, example: "Exemplo de " + recurso },
      descricao: { type: "string", maxLength: 2000 },
      situacao: { type: "string", enum: ["ativo", "suspenso", "encerrado"] },
      valor: { type: "number", format: "double", minimum: 0 },
      quantidade: { type: "integer", format: "int32", minimum: 0 },
      etiquetas: { type: "array", items: { type: "string" }, maxItems: 20 },
      responsavel: { $ref: "#/components/schemas/Pessoa" },
      endereco: { $ref: "#/components/schemas/Endereco" },
      criadoEm: { type: "string", format: "date-time", readOnly: true },
      alteradoEm: { type: "string", format: "date-time", readOnly: true },
      versao: { type: "integer", readOnly: true },
    };
    return { type: "object", required: ["nome", "situacao"], properties: campos };
  }

  function operacoes(recurso, Nome) {
    const item = { $ref: "#/components/schemas/" + Nome };
    const pagina = {
      type: "object",
      properties: { itens: { type: "array", items: item }, proxima: { type: "string" }, total: { type: "integer" } },
    };
    const id = { name: "id", in: "path", required: true, schema: { type: "string", format: "uuid" } };
    const filtros = [
      { name: "busca", in: "query", schema: { type: "string" } },
      { name: "situacao", in: "query", schema: { type: "string", enum: ["ativo", "suspenso", "encerrado"] } },
      { name: "limite", in: "query", schema: { type: "integer", default: 50, maximum: 500 } },
      { name: "cursor", in: "query", schema: { type: "string" } },
    ];
    const corpo = { required: true, content: { "application/json": { schema: item } } };
    const respostas = (sucesso, schema) => ({
      [sucesso]: { description: "Sucesso", content: schema ? { "application/json": { schema } } : undefined },
      400: { $ref: "#/components/responses/Invalido" },
      401: { $ref: "#/components/responses/SemAcesso" },
      404: { $ref: "#/components/responses/NaoEncontrado" },
    });
    const op = (nome, resumo, extra) => Object.assign({
      tags: [recurso], operationId: nome + Nome, summary: resumo,
      description: resumo + ". Disponível para contas com acesso a " + recurso + ".",
    }, extra);
    return {
      ["/" + recurso]: {
        get: op("listar", "Lista " + recurso, { parameters: filtros, responses: respostas(200, pagina) }),
        post: op("criar", "Cria um item de " + recurso, { requestBody: corpo, responses: respostas(201, item) }),
      },
      ["/" + recurso + "/{id}"]: {
        get: op("obter", "Obtém um item de " + recurso, { parameters: [id], responses: respostas(200, item) }),
        put: op("substituir", "Substitui um item de " + recurso,
          { parameters: [id], requestBody: corpo, responses: respostas(200, item) }),
        patch: op("alterar", "Altera campos de um item de " + recurso,
          { parameters: [id], requestBody: corpo, responses: respostas(200, item) }),
        delete: op("remover", "Remove um item de " + recurso, { parameters: [id], responses: respostas(204) }),
      },
      ["/" + recurso + "/busca"]: {
        post: op("buscar", "Busca em " + recurso, { requestBody: corpo, responses: respostas(200, pagina) }),
      },
      ["/" + recurso + "/exportacao"]: {
        get: op("exportar", "Exporta " + recurso + " em CSV", { parameters: filtros, responses: respostas(200) }),
      },
      ["/" + recurso + "/importacao"]: {
        post: op("importar", "Importa " + recurso + " de um CSV", { responses: respostas(202) }),
      },
      ["/" + recurso + "/{id}/historico"]: {
        get: op("historico", "Histórico de um item de " + recurso, { parameters: [id], responses: respostas(200, pagina) }),
      },
    };
  }

  function api() {
    const paths = {};
    const schemas = {
      Pessoa: { type: "object", properties: { id: { type: "string" }, nome: { type: "string" }, email: { type: "string", format: "email" } } },
      Endereco: { type: "object", properties: { rua: { type: "string" }, cidade: { type: "string" }, uf: { type: "string", maxLength: 2 }, cep: { type: "string" } } },
      Erro: { type: "object", properties: { codigo: { type: "string" }, mensagem: { type: "string" } } },
    };
    const erro = (texto) => ({ description: texto, content: { "application/json": { schema: { $ref: "#/components/schemas/Erro" } } } });
    for (const recurso of RECURSOS) {
      const Nome = recurso[0].toUpperCase() + recurso.slice(1);
      schemas[Nome] = esquema(recurso);
      Object.assign(paths, operacoes(recurso, Nome));
    }
    return {
      openapi: "3.0.3",
      info: { title: "API da Zelvo (demonstração)", version: "1.0.0", description: "240 operações em 24 recursos." },
      servers: [{ url: location.origin + "/api" }],
      tags: RECURSOS.map((nome) => ({ name: nome, description: "Operações de " + nome })),
      paths,
      components: {
        schemas,
        responses: { Invalido: erro("Pedido inválido"), SemAcesso: erro("Sem acesso"), NaoEncontrado: erro("Não encontrado") },
      },
    };
  }

  function beacon(caminho) {
    fetch(caminho + "?t=" + Date.now(), { cache: "no-store" }).catch(() => {});
  }

  function depoisDePintar(acao) {
    requestAnimationFrame(() => requestAnimationFrame(acao));
  }

  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "visible") depoisDePintar(() => beacon("/shown"));
  });

  function mudarDeRota(segundos) {
    let aberta = null;
    let proxima = 0;
    setInterval(() => {
      const resumos = document.querySelectorAll(".opblock-summary-control");
      if (resumos.length === 0) return;
      if (aberta) aberta.click();
      const alvo = resumos[proxima % resumos.length];
      proxima += 37;  // a step that visits every tag before repeating one
      const tag = alvo.closest(".opblock-tag-section");
      const titulo = tag && tag.querySelector(".opblock-tag");
      if (titulo && titulo.getAttribute("data-is-open") === "false") titulo.click();
      alvo.click();
      alvo.scrollIntoView({ block: "start" });
      aberta = alvo;
    }, segundos * 1000);
  }

  async function notificar(segundos) {
    if (typeof Notification !== "undefined" && Notification.permission !== "granted")
      await Notification.requestPermission();
    let n = 0;
    setInterval(() => {
      n++;
      if (typeof Notification !== "undefined")
        new Notification("Mensagem " + n, { body: "Nova mensagem de um cliente (" + n + ")." });
      if (typeof navigator.setAppBadge === "function") navigator.setAppBadge(n % 99 + 1).catch(() => {});
    }, segundos * 1000);
  }

  function baixar(segundos) {
    let n = 0;
    setInterval(() => {
      n++;
      const link = document.createElement("a");
      link.href = "/download/relatorio-" + n + ".txt";
      document.body.append(link);
      link.click();
      link.remove();
    }, segundos * 1000);
  }

  if (typeof SwaggerUIBundle !== "function") {
    document.getElementById("faltando").hidden = false;
    return;
  }
  let pronto = false;
  SwaggerUIBundle({
    dom_id: "#console",
    spec: api(),
    deepLinking: true,
    docExpansion: "list",
    defaultModelsExpandDepth: 0,
    onComplete() {
      if (pronto) return;
      pronto = true;
      const avisar = () => {
        beacon("/ready");
        depoisDePintar(() => beacon("/painted"));
        const parametros = new URLSearchParams(location.search);
        const segundos = (nome) => Number(parametros.get(nome) || 0);
        if (segundos("rotas") > 0) mudarDeRota(segundos("rotas"));
        if (segundos("avisos") > 0) notificar(segundos("avisos"));
        if (segundos("baixar") > 0) baixar(segundos("baixar"));
      };
      if (document.readyState === "complete") avisar();
      else window.addEventListener("load", avisar, { once: true });
    },
  });
})();
