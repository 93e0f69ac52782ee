#!/usr/bin/env node
'use strict';

// Renders a .kovra file as an editor window in HTML, coloured by the
// extension's TextMate grammar through vscode-textmate (the engine VS Code
// uses) and a Dark+-like theme. Optionally draws diagnostics: a squiggle under
// each range and the message in a box below its line.
//
//   node tools/render-html.js FILE.kovra OUT.html [--lines A-B[,C-D]]
//        [--diagnostics DIAGS.json] [--title TEXT]
//
// --lines shows one editor pane per range, side by side (1-based, inclusive);
// the whole file is tokenized first, so each pane starts in the right state.
// DIAGS.json holds a list of LSP diagnostics (0-based lines and characters,
// UTF-16 columns as the protocol counts them), e.g. the `diagnostics` of a
// textDocument/publishDiagnostics notification:
//   [{"range": {"start": {"line": 12, "character": 5},
//               "end": {"line": 12, "character": 24}},
//     "severity": 1, "source": "zararudad", "message": "..."}]

const fs = require('node:fs');
const path = require('node:path');
const tm = require('vscode-textmate');
const onig = require('vscode-oniguruma');

const root = path.join(__dirname, '..');

// Dark+-like colours: the default dark palette of the editor, by scope.
const theme = {
  name: 'dark-plus-like',
  settings: [
    { settings: { foreground: '#D4D4D4', background: '#1E1E1E' } },
    { scope: 'comment', settings: { foreground: '#6A9955' } },
    { scope: 'string', settings: { foreground: '#CE9178' } },
    { scope: 'constant.numeric', settings: { foreground: '#B5CEA8' } },
    { scope: 'keyword', settings: { foreground: '#569CD6' } },
    { scope: 'keyword.operator', settings: { foreground: '#D4D4D4' } },
    { scope: 'keyword.other.http-method', settings: { foreground: '#C586C0' } },
    { scope: 'storage', settings: { foreground: '#569CD6' } },
    { scope: 'storage.type', settings: { foreground: '#4EC9B0' } },
    { scope: 'storage.modifier', settings: { foreground: '#569CD6' } },
    { scope: 'entity.name.type', settings: { foreground: '#4EC9B0' } },
    { scope: 'variable', settings: { foreground: '#9CDCFE' } },
    { scope: 'variable.other.enummember', settings: { foreground: '#4FC1FF' } },
    { scope: 'variable.parameter', settings: { foreground: '#9CDCFE', fontStyle: 'italic' } },
    { scope: 'support.type.property-name', settings: { foreground: '#9CDCFE' } },
    { scope: 'markup.heading', settings: { foreground: '#569CD6', fontStyle: 'bold' } },
    { scope: 'markup.heading constant.numeric', settings: { foreground: '#B5CEA8', fontStyle: 'bold' } },
    { scope: 'punctuation.definition.list.begin', settings: { foreground: '#6796E6' } },
  ],
};

const severities = {
  1: { name: 'error', color: '#F14C4C' },
  2: { name: 'warning', color: '#CCA700' },
  3: { name: 'info', color: '#3794FF' },
  4: { name: 'hint', color: '#A0A0A0' },
};

function parseArgs(argv) {
  const opts = { lines: null, diagnostics: null, title: null };
  const pos = [];
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--lines') opts.lines = argv[++i];
    else if (a === '--diagnostics') opts.diagnostics = argv[++i];
    else if (a === '--title') opts.title = argv[++i];
    else pos.push(a);
  }
  if (pos.length !== 2) {
    console.error('usage: render-html.js FILE.kovra OUT.html [--lines A-B[,C-D]] [--diagnostics DIAGS.json] [--title TEXT]');
    process.exit(2);
  }
  [opts.input, opts.output] = pos;
  return opts;
}

async function loadGrammar() {
  const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
  await onig.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const manifest = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8'));
  const [contrib] = manifest.contributes.grammars;
  const registry = new tm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new onig.OnigScanner(patterns),
      createOnigString: (s) => new onig.OnigString(s),
    }),
    loadGrammar: async (scopeName) => {
      if (scopeName !== contrib.scopeName) return null;
      const file = path.join(root, contrib.path);
      return tm.parseRawGrammar(fs.readFileSync(file, 'utf8'), file);
    },
    theme,
  });
  const grammar = await registry.loadGrammar(contrib.scopeName);
  return { grammar, colors: registry.getColorMap() };
}

// Each line as a list of {text, color, bold, italic}.
function tokenize(grammar, colors, lines) {
  let state = tm.INITIAL;
  return lines.map((line) => {
    const r = grammar.tokenizeLine2(line, state);
    state = r.ruleStack;
    const spans = [];
    for (let i = 0; i < r.tokens.length; i += 2) {
      const start = r.tokens[i];
      const end = i + 2 < r.tokens.length ? r.tokens[i + 2] : line.length;
      const meta = r.tokens[i + 1];
      // Token metadata bits: font style at 11-14, foreground colour id at 15-23.
      const fg = (meta >>> 15) & 0x1ff;
      const fontStyle = (meta >>> 11) & 0xf;
      if (end > start) {
        spans.push({ start, end, color: colors[fg], bold: (fontStyle & 2) !== 0, italic: (fontStyle & 1) !== 0 });
      }
    }
    return spans;
  });
}

const escapeHtml = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

// The HTML of one line: its tokens, with squiggles over diagnostic ranges.
function lineHtml(line, spans, squiggles) {
  // Cut points: token edges and squiggle edges.
  const cuts = new Set([0, line.length]);
  for (const s of spans) cuts.add(s.start).add(s.end);
  for (const q of squiggles) cuts.add(Math.min(q.start, line.length)).add(Math.min(q.end, line.length));
  const points = [...cuts].sort((a, b) => a - b);
  let html = '';
  for (let k = 0; k + 1 < points.length; k++) {
    const [a, b] = [points[k], points[k + 1]];
    const span = spans.find((s) => s.start <= a && a < s.end) || { color: theme.settings[0].settings.foreground };
    const squiggle = squiggles.find((q) => q.start <= a && a < q.end);
    const style = [`color:${span.color}`];
    if (span.bold) style.push('font-weight:bold');
    if (span.italic) style.push('font-style:italic');
    if (squiggle) style.push(`text-decoration:underline wavy ${squiggle.color}`, 'text-decoration-thickness:1.5px', 'text-decoration-skip-ink:none', 'text-underline-offset:4px');
    html += `<span style="${style.join(';')}">${escapeHtml(line.slice(a, b))}</span>`;
  }
  return html;
}

function pane(lines, tokens, from, to, diagnostics) {
  const rows = [];
  for (let n = from; n <= to && n <= lines.length; n++) {
    const idx = n - 1;
    const mine = diagnostics.filter((d) => d.range.start.line <= idx && idx <= d.range.end.line);
    const squiggles = mine.map((d) => {
      const sev = severities[d.severity || 1] || severities[1];
      const start = d.range.start.line === idx ? d.range.start.character : 0;
      const end = d.range.end.line === idx ? d.range.end.character : lines[idx].length;
      return { start, end: Math.max(end, start + 1), color: sev.color };
    });
    const mark = mine.length ? `<span class="mark" style="background:${squiggles[0].color}"></span>` : '';
    rows.push(`<div class="row"><span class="num">${n}${mark}</span><span class="code">${lineHtml(lines[idx], tokens[idx], squiggles)}</span></div>`);
    for (const d of diagnostics.filter((x) => x.range.end.line === idx)) {
      const sev = severities[d.severity || 1] || severities[1];
      const indent = d.range.start.line === idx ? d.range.start.character : 0;
      const source = d.source ? ` <span class="source">${escapeHtml(d.source)}</span>` : '';
      rows.push(
        `<div class="row"><span class="num"></span><span class="hover" style="margin-left:${indent}ch;border-left-color:${sev.color}">` +
          `<span class="sev" style="color:${sev.color}">${sev.name}</span> ${escapeHtml(d.message).replace(/\n/g, '<br>')}${source}</span></div>`,
      );
    }
  }
  return `<div class="pane">${rows.join('\n')}</div>`;
}

function page(title, panes, statusRight) {
  return `<!doctype html>
<html><head><meta charset="utf-8"><title>${escapeHtml(title)}</title>
<style>
  html, body { margin: 0; background: #1E1E1E; }
  body { font-family: 'DejaVu Sans', sans-serif; }
  .window { display: flex; flex-direction: column; height: 100vh; }
  .tabs { background: #252526; height: 35px; display: flex; }
  .tab { background: #1E1E1E; color: #FFFFFF; font-size: 13px; padding: 0 16px; line-height: 35px; border-top: 1px solid #3794FF; }
  .tab .dot { color: #6796E6; margin-right: 6px; }
  .panes { display: flex; flex: 1; overflow: hidden; }
  .pane { flex: 1; padding-top: 6px; overflow: hidden; border-right: 1px solid #333; }
  .pane:last-child { border-right: none; }
  .row { font-family: 'DejaVu Sans Mono', monospace; font-size: 14px; line-height: 20px; white-space: pre; display: flex; }
  .num { color: #858585; width: 48px; text-align: right; padding-right: 22px; flex: none; position: relative; }
  .mark { position: absolute; left: 58px; top: 3px; width: 3px; height: 14px; }
  .code { flex: 1; overflow: hidden; }
  .hover { font-family: 'DejaVu Sans', sans-serif; font-size: 13px; color: #CCCCCC; background: #252526;
           border: 1px solid #454545; border-left-width: 3px; padding: 4px 10px; margin: 2px 0 4px; white-space: normal; }
  .hover .sev { font-weight: bold; margin-right: 4px; }
  .hover .source { color: #9D9D9D; margin-left: 6px; }
  .status { background: #007ACC; color: #FFFFFF; font-size: 12px; height: 22px; line-height: 22px; padding: 0 12px; display: flex; justify-content: space-between; }
</style></head>
<body><div class="window">
<div class="tabs"><div class="tab"><span class="dot">●</span>${escapeHtml(title)}</div></div>
<div class="panes">${panes.join('\n')}</div>
<div class="status"><span>KOVRA</span><span>${escapeHtml(statusRight)}</span></div>
</div></body></html>
`;
}

async function main() {
  const opts = parseArgs(process.argv.slice(2));
  const text = fs.readFileSync(opts.input, 'utf8').replace(/\r\n/g, '\n').replace(/\n$/, '');
  const lines = text.split('\n');
  const diagnostics = opts.diagnostics ? JSON.parse(fs.readFileSync(opts.diagnostics, 'utf8')) : [];
  const { grammar, colors } = await loadGrammar();
  const tokens = tokenize(grammar, colors, lines);
  const ranges = (opts.lines || `1-${lines.length}`).split(',').map((r) => r.split('-').map(Number));
  const panes = ranges.map(([a, b]) => pane(lines, tokens, a, b || a, diagnostics));
  const counts = Object.values(severities).map((s) => diagnostics.filter((d) => (severities[d.severity || 1] || severities[1]) === s).length);
  const status = diagnostics.length ? `${counts[0]} error(s), ${counts[1]} warning(s)` : 'UTF-8  LF';
  fs.writeFileSync(opts.output, page(opts.title || path.basename(opts.input), panes, status));
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
