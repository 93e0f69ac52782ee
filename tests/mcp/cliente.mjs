// The official MCP TypeScript SDK's client against `PROGRAM mcp DIR`: it
// initializes, lists the tools (the SDK then checks every structured result
// against its tool's output schema), calls each tool, reads a resource,
// calls a tool that does not exist and a name that does not, sees a source
// changed between two calls and asks what changed since the commit. Prints one line per check; exits 1 on
// the first failure.
//   node cliente.mjs PROGRAM DIR
import { spawnSync } from "node:child_process";
import { readFileSync, readdirSync, writeFileSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { strict as assert } from "node:assert";

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { McpError, ErrorCode, LATEST_PROTOCOL_VERSION } from "@modelcontextprotocol/sdk/types.js";

const [programa, pasta] = process.argv.slice(2);

function ok(texto) {
  console.log(`ok - ${texto}`);
}

// What the program prints for `args`, run in the directory of the sources;
// the exit code must be `codigo`.
function rodar(args, codigo = 0) {
  const r = spawnSync(programa, args, { cwd: pasta, encoding: "utf8" });
  assert.equal(r.status, codigo, `${args.join(" ")}: ${r.stderr}`);
  return r.stdout;
}

const transporte = new StdioClientTransport({
  command: programa,
  args: ["mcp", pasta],
  env: { HOME: process.env.HOME, LC_ALL: "C.UTF-8", GIT_CONFIG_NOSYSTEM: "1" },
  stderr: "pipe",
});
let erros = "";
transporte.stderr?.on("data", (d) => (erros += d));
const cliente = new Client({ name: "zararudad-test", version: "1.0.0" });

try {
  await cliente.connect(transporte);
  assert.equal(cliente.getServerVersion().name, "zararudad");
  assert.ok(cliente.getServerCapabilities().tools);
  assert.ok(cliente.getServerCapabilities().resources);
  ok(`initialized (the SDK asks for ${LATEST_PROTOCOL_VERSION})`);

  const { tools } = await cliente.listTools();
  assert.deepEqual(
    tools.map((t) => t.name).sort(),
    ["kovra_check", "kovra_diff", "kovra_get", "kovra_module", "kovra_outline", "kovra_references"],
  );
  for (const t of tools) {
    assert.equal(t.annotations.readOnlyHint, true);
    assert.equal(t.annotations.openWorldHint, false);
    assert.ok(t.outputSchema, `${t.name} has no output schema`);
  }
  assert.ok(JSON.stringify({ tools }).length < 4096, "tools/list over 4 KB");
  ok(`${tools.length} tools, read-only, with output schemas`);

  // Each tool, its structured result checked by the SDK against its schema.
  const chamar = async (name, args) => {
    const r = await cliente.callTool({ name, arguments: args });
    assert.ok(!r.isError, `${name}: ${JSON.stringify(r.content)}`);
    assert.deepEqual(JSON.parse(r.content[0].text), r.structuredContent);
    return r.structuredContent;
  };
  const esboco = await chamar("kovra_outline", {});
  assert.deepEqual(esboco.sources.map((s) => s.source), ["loja.kovra", "sub/erros.kovra"]);
  ok("kovra_outline");

  const tabela = await chamar("kovra_get", { kind: "table", name: "Pedidos" });
  assert.equal(tabela.data.Nome, "Pedidos");
  assert.ok(tabela.markdown.startsWith("## Tabela: Pedidos\n"));
  ok("kovra_get");

  const refs = await chamar("kovra_references", { kind: "rule", name: "Limite" });
  assert.deepEqual(refs.references.map((r) => `${r.line} ${r.in.kind}`), ["22 endpoint", "33 service"]);
  ok("kovra_references");

  const check = await cliente.callTool({ name: "kovra_check", arguments: { source: "sub/erros.kovra" } });
  assert.equal(check.content[0].text, rodar(["check", "sub/erros.kovra", "--format", "json"], 1));
  assert.equal(check.structuredContent.valid, false);
  ok("kovra_check is check --format json");

  const saida = mkdtempSync(join(tmpdir(), "zr-mcp-"));
  try {
    rodar(["compile", "loja.kovra", "-o", saida]);
    for (const nome of readdirSync(saida).filter((n) => n.endsWith(".md") && n !== "CLAUDE.md")) {
      const m = await chamar("kovra_module", { source: "loja.kovra", module: nome });
      assert.equal(m.text, readFileSync(join(saida, nome), "utf8"), nome);
    }
    ok("kovra_module is what compile writes");

    const { resources } = await cliente.listResources();
    const dados = resources.find((r) => r.uri === "kovra://loja.kovra/loja-dados.md");
    assert.ok(dados, JSON.stringify(resources.map((r) => r.uri)));
    assert.equal(dados.mimeType, "text/markdown");
    const lido = await cliente.readResource({ uri: dados.uri });
    assert.equal(lido.contents[0].text, readFileSync(join(saida, "loja-dados.md"), "utf8"));
    const { resourceTemplates } = await cliente.listResourceTemplates();
    assert.equal(resourceTemplates[0].uriTemplate, "kovra://{source}/{module}");
    ok("resources: listed and read");
  } finally {
    rmSync(saida, { recursive: true, force: true });
  }

  await assert.rejects(cliente.callTool({ name: "kovra_nada", arguments: {} }), (e) => {
    assert.ok(e instanceof McpError);
    assert.equal(e.code, ErrorCode.InvalidParams);
    return true;
  });
  ok("an unknown tool is the protocol's error");

  const falta = await cliente.callTool({ name: "kovra_get", arguments: { kind: "table", name: "Cliente" } });
  assert.equal(falta.isError, true);
  assert.match(falta.content[0].text, /Clientes/);
  ok("a name not found is the tool's error, with the nearest names");

  const fonte = join(pasta, "loja.kovra");
  const antes = readFileSync(fonte, "utf8");
  writeFileSync(fonte, antes.replace("3. Regras", "2.3. Tabela Nova\n   id: uuid\n3. Regras"));
  const depois = await chamar("kovra_outline", { source: "loja.kovra" });
  assert.deepEqual(
    depois.sources[0].blocks[1].items.map((i) => i.name),
    ["Clientes", "Pedidos", "Nova"],
  );
  ok("a changed source is read again");

  // The test script made DIR a git repository, its sources committed.
  const mudou = await chamar("kovra_diff", { source: "loja.kovra", since: "HEAD" });
  assert.deepEqual(mudou.changes.map((c) => `${c.code} ${c.name}`), ["TableAdded Nova"]);
  ok("kovra_diff");

  await cliente.close();
  assert.equal(erros, "", `standard error: ${erros}`);
  ok("closed");
} catch (e) {
  console.log(`not ok - ${e.stack ?? e}`);
  if (erros) console.log(`standard error of the server:\n${erros}`);
  await cliente.close().catch(() => {});
  process.exit(1);
}
