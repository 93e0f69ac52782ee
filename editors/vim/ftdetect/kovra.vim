" KOVRA system descriptions.
autocmd BufNewFile,BufRead *.kovra setfiletype kovra
