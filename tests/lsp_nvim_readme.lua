-- Driven by tests/lsp_nvim_test.sh: runs the Lua of $ZR_TRECHO as init.lua
-- would, opens $ZR_FONTE (its file type comes from editors/vim, on the
-- runtime path), and waits for the server that the snippet started to send
-- its diagnostics. Each file of $ZR_COMPILAR (separated by ':') is only
-- compiled. Writes what it saw, as JSON, to $ZR_SAIDA.
local r = { compilados = {} }
local ok, err = pcall(function()
  for arquivo in (os.getenv('ZR_COMPILAR') or ''):gmatch('[^:]+') do
    local f, e = loadfile(arquivo)
    r.compilados[#r.compilados + 1] = { arquivo = arquivo, erro = f == nil and tostring(e) or nil }
  end
  local trecho = assert(loadfile(os.getenv('ZR_TRECHO')))
  trecho()
  vim.cmd('edit ' .. vim.fn.fnameescape(os.getenv('ZR_FONTE')))
  local buf = vim.api.nvim_get_current_buf()
  r.filetype = vim.bo[buf].filetype
  assert(vim.wait(10000, function() return #vim.diagnostic.get(buf) >= 2 end, 20),
    'no diagnostics arrived')
  r.codigos = {}
  for _, d in ipairs(vim.diagnostic.get(buf)) do r.codigos[#r.codigos + 1] = d.code end
  table.sort(r.codigos)
  r.clientes = {}
  for _, c in pairs(vim.lsp.buf_get_clients(buf)) do
    r.clientes[#r.clientes + 1] = c.name
    vim.lsp.stop_client(c.id)
  end
end)
if not ok then r.erro = tostring(err) end
vim.fn.writefile({ vim.fn.json_encode(r) }, os.getenv('ZR_SAIDA'))
vim.cmd('qall!')
