-- Driven by tests/lsp_nvim_test.sh: Neovim's built-in LSP client starts
-- `$ZR_BIN lsp` on the buffer $ZR_FONTE, waits for its diagnostics, formats
-- the buffer through the server (vim.lsp.buf.formatting_sync, Neovim 0.7's
-- API), writes the buffer back to its file, and writes what happened, as
-- JSON, to $ZR_SAIDA.
local r = {}
local ok, err = pcall(function()
  vim.cmd('edit ' .. vim.fn.fnameescape(os.getenv('ZR_FONTE')))
  local buf = vim.api.nvim_get_current_buf()
  local id = vim.lsp.start_client({
    name = 'zararudad',
    cmd = { os.getenv('ZR_BIN'), 'lsp' },
    root_dir = vim.fn.fnamemodify(os.getenv('ZR_FONTE'), ':h'),
  })
  assert(id, 'the client did not start')
  vim.lsp.buf_attach_client(buf, id)
  local client = vim.lsp.get_client_by_id(id)
  assert(vim.wait(10000, function() return #vim.diagnostic.get(buf) >= 1 end, 20),
    'no diagnostics arrived')
  r.capacidade = client.resolved_capabilities.document_formatting
  r.antes = vim.api.nvim_buf_line_count(buf)
  vim.lsp.buf.formatting_sync(nil, 5000)
  r.depois = vim.api.nvim_buf_line_count(buf)
  vim.cmd('write')
  vim.lsp.stop_client(id)
end)
if not ok then r.erro = tostring(err) end
vim.fn.writefile({ vim.fn.json_encode(r) }, os.getenv('ZR_SAIDA'))
vim.cmd('qall!')
