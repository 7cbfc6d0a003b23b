-- Neovim's own LSP client (0.7: start_client, buf_attach_client, buf_request_sync) against
-- z80masm --lsp: opens a program whose error is inside a macro of a MACLIB library, waits for
-- its diagnostics, jumps to a label defined in another file and reads a hover.
-- Run by run_nvim.py: nvim --headless --clean -c "luafile nvim_client.lua", with Z80MASM (the
-- binary) and PROJECT (a copy of tests/lsp/project) in the environment.
local binary = os.getenv('Z80MASM')
local project = os.getenv('PROJECT')
local failures = {}

local function check(condition, what)
  if not condition then
    table.insert(failures, what)
  end
end

local function finish()
  if #failures == 0 then
    io.stdout:write('nvim: all checks passed\n')
    vim.cmd('qall!')
  else
    io.stdout:write('nvim: FAILED: ' .. table.concat(failures, '; ') .. '\n')
    vim.cmd('cquit 1')
  end
end

local ok, problem = pcall(function()
  local client_id = vim.lsp.start_client({
    name = 'z80masm',
    cmd = { binary, '--lsp' },
    root_dir = project,
  })
  check(client_id ~= nil, 'the client started')

  vim.cmd('edit ' .. project .. '/main.asm')
  local main = vim.api.nvim_get_current_buf()
  vim.lsp.buf_attach_client(main, client_id)

  -- The diagnostic of the error inside BADMAC: on the call's line, from its first character.
  local arrived = vim.wait(10000, function()
    return #vim.diagnostic.get(main) > 0
  end, 20)
  check(arrived, 'diagnostics arrived')
  local diagnostics = vim.diagnostic.get(main)
  check(#diagnostics == 1, 'one diagnostic, got ' .. #diagnostics)
  local first = diagnostics[1]
  if first then
    check(first.lnum == 8, 'the diagnostic on line 9, got ' .. tostring(first.lnum + 1))
    check(first.col == 8, 'the diagnostic at column 9, got ' .. tostring(first.col + 1))
    check(first.severity == vim.diagnostic.severity.ERROR, 'an error')
    check(first.message:find("'Q'", 1, true) ~= nil, 'the message names Q: ' .. first.message)
    local lsp = first.user_data and first.user_data.lsp or {}
    local related = lsp.relatedInformation or {}
    local library = false
    for _, item in ipairs(related) do
      if item.location.uri:match('MACROS%.LIB$') and item.location.range.start.line == 8 then
        library = true
      end
    end
    check(library, 'the related information points at the body line of the library macro')
  end

  -- Go to the definition of COUNT (line 5), an EQU of the included defs.inc.
  local line = vim.api.nvim_buf_get_lines(main, 4, 5, false)[1]
  local column = line:find('COUNT', 1, true) - 1
  vim.api.nvim_win_set_cursor(0, { 5, column + 1 })
  local params = vim.lsp.util.make_position_params()
  local replies = vim.lsp.buf_request_sync(main, 'textDocument/definition', params, 5000) or {}
  local reply = replies[client_id]
  check(reply and reply.result, 'a definition came back')
  if reply and reply.result then
    local location = reply.result[1] or reply.result
    vim.lsp.util.jump_to_location(location, 'utf-16')
    local name = vim.api.nvim_buf_get_name(0)
    check(name:match('defs%.inc$') ~= nil, 'the jump opened defs.inc, got ' .. name)
    local cursor = vim.api.nvim_win_get_cursor(0)
    check(cursor[1] == 3 and cursor[2] == 0, 'the cursor on COUNT of line 3')
  end

  -- Hover on COUNT back in main.asm: its value in hex and decimal.
  vim.cmd('buffer ' .. main)
  vim.api.nvim_win_set_cursor(0, { 5, column + 1 })
  params = vim.lsp.util.make_position_params()
  replies = vim.lsp.buf_request_sync(main, 'textDocument/hover', params, 5000) or {}
  reply = replies[client_id]
  local value = reply and reply.result and reply.result.contents.value or ''
  check(value:find('000AH', 1, true) ~= nil and value:find('(10)', 1, true) ~= nil,
    'the hover shows 000AH (10): ' .. value)

  -- Shut the server down (shutdown, then exit) and wait until it has gone.
  vim.lsp.stop_client(client_id)
  local stopped = vim.wait(5000, function()
    return vim.lsp.get_client_by_id(client_id) == nil
  end, 20)
  check(stopped, 'the server stopped')
end)
if not ok then
  table.insert(failures, 'error: ' .. tostring(problem))
end
finish()
