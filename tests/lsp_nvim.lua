-- Driven by tests/lsp_nvim_test.sh: Neovim's built-in LSP client starts
-- `$ZR_BIN lsp` on the buffer $ZR_FONTE, waits for the diagnostics, asks for
-- definitions and the document symbols, stops the server, and writes what
-- it received, as JSON, to $ZR_SAIDA. Uses only APIs that Neovim 0.7 has.
local r = {}
local ok, err = pcall(function()
  vim.cmd('edit ' .. vim.fn.fnameescape(os.getenv('ZR_FONTE')))
  local buf = vim.api.nvim_get_current_buf()
  local saiu
  local id = vim.lsp.start_client({
    name = 'zararudad',
    cmd = { os.getenv('ZR_BIN'), 'lsp' },
    root_dir = vim.fn.fnamemodify(os.getenv('ZR_FONTE'), ':h'),
    on_exit = function(code, signal) saiu = { code = code, signal = signal } end,
  })
  assert(id, 'the client did not start')
  vim.lsp.buf_attach_client(buf, id)
  local client = vim.lsp.get_client_by_id(id)
  assert(vim.wait(10000, function() return #vim.diagnostic.get(buf) >= 2 end, 20),
    'no diagnostics arrived')

  r.diagnosticos = {}
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    table.insert(r.diagnosticos, {
      lnum = d.lnum, col = d.col, end_lnum = d.end_lnum, end_col = d.end_col,
      severity = d.severity, message = d.message, source = d.source, code = d.code,
    })
  end

  -- The 0-based line and byte column of `texto` in the buffer.
  local function onde(texto)
    for i, l in ipairs(vim.api.nvim_buf_get_lines(buf, 0, -1, false)) do
      local c = l:find(texto, 1, true)
      if c then return i - 1, c - 1 end
    end
    error('not in the buffer: ' .. texto)
  end
  local function pedir(metodo, params)
    local resp, e = client.request_sync(metodo, params, 5000, buf)
    assert(resp and not resp.err, metodo .. ': ' .. vim.inspect(e or (resp and resp.err)))
    return resp.result
  end
  local uri = vim.uri_from_bufnr(buf)

  -- From a rule named by the endpoint, and from a relationship's table.
  local l, c = onde('regras: LimiteDiario')
  r.definicao_regra = pedir('textDocument/definition',
    { textDocument = { uri = uri }, position = { line = l, character = c + 10 } })
  vim.lsp.util.jump_to_location(r.definicao_regra[1], client.offset_encoding or 'utf-16')
  r.cursor_regra = vim.api.nvim_win_get_cursor(0)
  l, c = onde('-> Contas.id')
  r.definicao_tabela = pedir('textDocument/definition',
    { textDocument = { uri = uri }, position = { line = l, character = c + 4 } })

  r.simbolos = pedir('textDocument/documentSymbol', { textDocument = { uri = uri } })

  vim.lsp.stop_client(id)
  assert(vim.wait(10000, function() return saiu ~= nil end, 20), 'the server did not exit')
  r.saida = saiu
end)
if not ok then r.erro = tostring(err) end
vim.fn.writefile({ vim.fn.json_encode(r) }, os.getenv('ZR_SAIDA'))

-- Rename through the client: a table renamed from a relationship that names
-- it, the workspace edit applied to the buffer, then a rename refused for a
-- clash; the buffer's lines and the refusal go to $ZR_SAIDA_RENOMEAR.
local rr = {}
local ok2, err2 = pcall(function()
  local buf = vim.api.nvim_get_current_buf()
  local saiu
  local id = vim.lsp.start_client({
    name = 'zararudad-renomear',
    cmd = { os.getenv('ZR_BIN'), 'lsp' },
    root_dir = vim.fn.fnamemodify(os.getenv('ZR_FONTE'), ':h'),
    on_exit = function(code) saiu = code end,
  })
  assert(id, 'the client did not start')
  vim.lsp.buf_attach_client(buf, id)
  assert(vim.wait(10000, function()
    local c = vim.lsp.get_client_by_id(id)
    return c and c.initialized
  end, 20), 'the server did not initialize')
  local l, c
  for i, linha in ipairs(vim.api.nvim_buf_get_lines(buf, 0, -1, false)) do
    local k = linha:find('-> Contas.id', 1, true)
    if k then l, c = i - 1, k - 1 end
  end
  local function renomear(novo)
    local resp = vim.lsp.buf_request_sync(buf, 'textDocument/rename', {
      textDocument = { uri = vim.uri_from_bufnr(buf) },
      position = { line = l, character = c + 4 },
      newName = novo,
    }, 5000)
    return resp and resp[id]
  end
  local feito = renomear('Clientes')
  assert(feito and feito.result, 'rename: ' .. vim.inspect(feito))
  vim.lsp.util.apply_workspace_edit(feito.result, 'utf-16')
  rr.linhas = vim.api.nvim_buf_get_lines(buf, 0, -1, false)
  local recusado = renomear('Transferencias')
  -- 0.7 hands the error back as `error`, later versions as `err`.
  local e = recusado and (recusado.error or recusado.err)
  rr.recusa = e and e.message
  vim.lsp.stop_client(id)
  assert(vim.wait(10000, function() return saiu ~= nil end, 20), 'the server did not exit')
end)
if not ok2 then rr.erro = tostring(err2) end
vim.fn.writefile({ vim.fn.json_encode(rr) }, os.getenv('ZR_SAIDA_RENOMEAR'))
vim.cmd('qall!')
