'use strict';

// Runs Vim headless over a small description and checks the syntax group at
// chosen words. Skipped where Vim is not installed.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const vimDir = path.join(__dirname, '..');
const hasVim = spawnSync('vim', ['--version'], { stdio: 'ignore' }).status === 0;

const source = `// comentário
1. Projeto
   nome: "Loja - Online" // não é comentário
   - cliente_id -> Clientes.id: não é relação
   Adaptar
   adaptar
2.1 Tabela Sem Ponto
2. Banco de Dados
2.0. Tabela Configuração
   multitenancy: sim
2.1. Tabela Clientes
   id: uuid, chave-primaria
   preco: decimal(10,2), Required, obrigatorioo, padrão: nenhum
   estrutura: recomendar
2.1.1. Relacionamentos
   cliente_id -> Clientes.id
   nota: inteiro
3. Regras de Negócio
   total: inteiro, obrigatorio
4.1.1. Dados de Entrada
   rota: POST /pedidos/{id}
   autenticação: obrigatoria
   valor: texto, único
4.1.2. Respostas
   404: Não encontrado
   descricao: "Venda - usados"
`;

// [line number (1-based), word on that line, expected group ('' for none)]
const cases = [
  [1, '//', 'kovraComment'],
  [2, '1.', 'kovraSectionNumber'],
  [2, 'Projeto', 'kovraSectionName'],
  [3, 'nome', 'kovraKey'],
  [3, '"Loja', 'kovraValue'],
  [3, '-', 'kovraValue'],
  [3, '//', 'kovraValue'],
  [4, '-', 'kovraDash'],
  [4, '->', 'kovraInstruction'],
  [4, 'Clientes', 'kovraInstruction'],
  [5, 'Adaptar', ''],
  [6, 'adaptar', 'kovraAdaptar'],
  [7, '2.1', ''],
  [10, 'sim', 'kovraValue'],
  [11, 'Clientes', 'kovraSectionName'],
  [12, 'id', 'kovraFieldKey'],
  [12, 'uuid', 'kovraType'],
  [12, 'chave-primaria', 'kovraModifier'],
  [13, 'decimal', 'kovraType'],
  [13, '10', 'kovraNumber'],
  [13, 'Required', 'kovraModifier'],
  [13, 'obrigatorioo', 'kovraFieldRest'],
  [13, 'padrão', 'kovraDefault'],
  [13, 'nenhum', 'kovraDefaultValue'],
  [14, 'estrutura', 'kovraSetting'],
  [14, 'recomendar', 'kovraValue'],
  [16, 'cliente_id', 'kovraRelField'],
  [16, '->', 'kovraArrow'],
  [16, 'Clientes', 'kovraRelTable'],
  [17, 'inteiro', 'kovraType'],
  [19, 'inteiro', 'kovraValue'],
  [21, 'rota', 'kovraRouteKey'],
  [21, 'POST', 'kovraMethod'],
  [21, '/pedidos/', 'kovraRoute'],
  [21, '{id}', 'kovraParam'],
  [22, 'obrigatoria', 'kovraValue'],
  [23, 'texto', 'kovraType'],
  [23, 'único', 'kovraModifier'],
  [25, '404', 'kovraStatusCode'],
  [25, 'Não', 'kovraValue'],
  [26, '-', 'kovraQuoted'],
];

test('the Vim syntax file colours each kind of line', { skip: !hasVim && 'vim not installed' }, () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kovra-vim-'));
  try {
    const file = path.join(dir, 'exemplo.kovra');
    const out = path.join(dir, 'groups.json');
    fs.writeFileSync(file, source);
    // For each line, the group name at each byte.
    const dump = [
      'let g = []',
      "for l in range(1, line('$'))",
      '  let row = []',
      "  for c in range(1, strlen(getline(l)))",
      "    call add(row, synIDattr(synID(l, c, 1), 'name'))",
      '  endfor',
      '  call add(g, row)',
      'endfor',
      `call writefile([json_encode(g)], '${out}')`,
      'qa!',
    ].join('\n');
    fs.writeFileSync(path.join(dir, 'dump.vim'), dump);
    const r = spawnSync('vim', ['-u', 'NONE', '-i', 'NONE', '-N', '-es',
      '--cmd', `set rtp^=${vimDir}`, '-c', 'filetype on', '-c', 'syntax on',
      '-c', `edit ${file}`, '-S', path.join(dir, 'dump.vim')],
      { env: { ...process.env, HOME: dir }, encoding: 'utf8', timeout: 30000 });
    assert.equal(r.status, 0, r.stderr);
    const groups = JSON.parse(fs.readFileSync(out, 'utf8'));
    const lines = source.split('\n');
    const failures = [];
    for (const [n, word, want] of cases) {
      const at = Buffer.from(lines[n - 1]).indexOf(Buffer.from(word));
      assert.ok(at >= 0, `"${word}" is on line ${n}`);
      const got = groups[n - 1][at];
      if (got !== want) failures.push(`line ${n} "${word}": ${got || '(none)'}, expected ${want || '(none)'}`);
    }
    assert.deepEqual(failures, []);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('.kovra files get the kovra file type and // comments', { skip: !hasVim && 'vim not installed' }, () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kovra-vim-'));
  try {
    const out = path.join(dir, 'ft.txt');
    const r = spawnSync('vim', ['-u', 'NONE', '-i', 'NONE', '-N', '-es',
      '--cmd', `set rtp^=${vimDir}`, '-c', 'filetype plugin on',
      '-c', `edit ${path.join(dir, 'a.kovra')}`, '-c', `call writefile([&filetype, &commentstring], '${out}')`, '-c', 'qa!'],
      { env: { ...process.env, HOME: dir }, encoding: 'utf8', timeout: 30000 });
    assert.equal(r.status, 0, r.stderr);
    assert.deepEqual(fs.readFileSync(out, 'utf8').trim().split('\n'), ['kovra', '// %s']);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
