#!/usr/bin/env python3
"""Times the MCP server's tools on a 1 MB source made by gen.py: the first
call, which parses the source, then each tool's calls once the model is
kept, from the request written to its response read.

usage: mcp_bench.py [BINARY] [WORKDIR]
       (defaults: build-release/zararudad, $TMPDIR/zararudad-mcp-bench)

Build the binary first, as users get it:
  cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DZR_TESTS=OFF
  cmake --build build-release --target zararudad

Prints the time of the first call and each tool's median and the size of
its answer, and whether the median of the tools that answer about one item
(kovra_get, kovra_references) holds the target; exits 1 when it does not.
BENCH_CALLS (default 200) sets how many calls of each tool are timed, after
10 that warm up.
"""
import json
import os
import statistics
import subprocess
import sys
import time

AQUI = os.path.dirname(os.path.abspath(__file__))
CHAMADAS = int(os.environ.get("BENCH_CALLS", "200"))
AQUECIMENTO = 10
ALVO_MS = 5.0  # an item's answer, once the model is kept


class Cliente:
    """A client over the server's pipes: one JSON message a line."""

    def __init__(self, binario, raiz):
        # Unbuffered writes, so that each request leaves at once; buffered
        # reads, since readline on an unbuffered pipe reads byte by byte.
        self.p = subprocess.Popen([binario, "mcp", raiz], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, bufsize=0)
        self.saida = os.fdopen(self.p.stdout.fileno(), "rb", buffering=1 << 20, closefd=False)
        self.proximo_id = 0

    def pedir(self, metodo, params):
        """The response and its size in bytes."""
        self.proximo_id += 1
        msg = {"jsonrpc": "2.0", "id": self.proximo_id, "method": metodo, "params": params}
        self.p.stdin.write(json.dumps(msg).encode() + b"\n")
        linha = self.saida.readline()
        if not linha:
            sys.exit("the server closed its output")
        r = json.loads(linha)
        if r.get("id") != self.proximo_id or "error" in r:
            sys.exit(f"{metodo}: {linha[:300]!r}")
        return r["result"], len(linha)

    def chamar(self, nome, args):
        r, n = self.pedir("tools/call", {"name": nome, "arguments": args})
        if r.get("isError"):
            sys.exit(f"{nome}: {r['content'][0]['text']}")
        return r, n

    def fechar(self):
        self.p.stdin.close()
        return self.p.wait(timeout=30)


def main():
    binario = sys.argv[1] if len(sys.argv) > 1 else "build-release/zararudad"
    trabalho = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        os.environ.get("TMPDIR", "/tmp"), "zararudad-mcp-bench")
    os.makedirs(trabalho, exist_ok=True)
    caminho = os.path.join(trabalho, "fonte.kovra")
    subprocess.run([sys.executable, os.path.join(AQUI, "gen.py"), "1", caminho], check=True)
    tamanho = os.path.getsize(caminho)

    c = Cliente(binario, caminho)
    c.pedir("initialize", {"protocolVersion": "2025-11-25", "capabilities": {},
                           "clientInfo": {"name": "bench", "version": "1"}})
    ini = time.perf_counter()
    c.chamar("kovra_check", {})
    primeira = (time.perf_counter() - ini) * 1000
    esboco, _ = c.chamar("kovra_outline", {})

    itens = {}
    for bloco in esboco["structuredContent"]["sources"][0]["blocks"]:
        for item in bloco["items"]:
            itens.setdefault(item["kind"], []).append(item["name"])
    # Items from the middle of the source: no lucky early find.
    meio = {k: v[len(v) // 2] for k, v in itens.items()}
    casos = [
        ("kovra_get", {"kind": "table", "name": meio["table"]}),
        ("kovra_get", {"kind": "rule", "name": meio["rule"]}),
        ("kovra_references", {"kind": "table", "name": meio["table"]}),
        ("kovra_references", {"kind": "rule", "name": meio["rule"]}),
        ("kovra_check", {}),
        ("kovra_outline", {}),
        ("kovra_module", {"module": "regras"}),
    ]
    print(f"{tamanho / 1024:.0f} KB source: {sum(map(len, itens.values()))} items; "
          f"first call (reads and parses) {primeira:.1f} ms")
    falhou = False
    for nome, args in casos:
        tempos = []
        for i in range(AQUECIMENTO + CHAMADAS):
            ini = time.perf_counter()
            _, n = c.chamar(nome, args)
            if i >= AQUECIMENTO:
                tempos.append((time.perf_counter() - ini) * 1000)
        mediana = statistics.median(tempos)
        alvo = nome in ("kovra_get", "kovra_references")
        ok = not alvo or mediana < ALVO_MS
        falhou |= not ok
        marca = f" (target < {ALVO_MS:.0f} ms) {'ok' if ok else 'MISSED'}" if alvo else ""
        print(f"  {nome:17s} {json.dumps(args, ensure_ascii=False)[:48]:48s} "
              f"median {mediana:6.2f} ms, answer {n / 1024:7.1f} KB{marca}")
    codigo = c.fechar()
    if codigo != 0:
        sys.exit(f"the server exited with {codigo}")
    sys.exit(1 if falhou else 0)


if __name__ == "__main__":
    main()
