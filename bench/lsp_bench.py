#!/usr/bin/env python3
"""Times the language server: from a one-character didChange to the
publishDiagnostics that answers it, on sources of 100 KB and 1 MB made by
gen.py, and the server's resident memory after 10,000 such edits of the
1 MB source against its memory after the first one.

usage: lsp_bench.py [BINARY] [WORKDIR]
       (defaults: build-release/zararudad, $TMPDIR/zararudad-lsp-bench)

Build the binary first, as users get it:
  cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DZR_TESTS=OFF
  cmake --build build-release --target zararudad

Each edit types a character into an instruction line, the next one deletes
it, at lines spread over the source, so the text keeps its size. Prints the
medians and the memory, and whether each target holds; exits 1 when one does
not. BENCH_EDITS (default 10000) sets the number of edits of the 1 MB
source, BENCH_TIMED (default 300) how many of the edits at each size are
timed; the first edits warm up and are not timed.
"""
import json
import os
import random
import statistics
import subprocess
import sys
import time

AQUI = os.path.dirname(os.path.abspath(__file__))
EDICOES = int(os.environ.get("BENCH_EDITS", "10000"))
MEDIDAS = int(os.environ.get("BENCH_TIMED", "300"))
AQUECIMENTO = 20
# Median latency target per size in MB. An edit inside one record's block
# re-reads that block alone, so the time hardly grows with the source.
ALVOS_MS = {0.1: 1.0, 1: 1.0}
ALVO_MEMORIA = 2.0              # RSS after all edits / RSS after the first
URI = "file:///bench/fonte.kovra"


class Cliente:
    """A client over the server's pipes: framed messages out, bodies in."""

    def __init__(self, binario):
        self.p = subprocess.Popen([binario, "lsp"], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, bufsize=0)
        self.buf = b""
        self.proximo_id = 0

    def enviar(self, msg):
        corpo = json.dumps(msg, ensure_ascii=False).encode()
        self.p.stdin.write(b"Content-Length: %d\r\n\r\n" % len(corpo) + corpo)

    def receber(self):
        while True:
            fim = self.buf.find(b"\r\n\r\n")
            if fim >= 0:
                n = int(self.buf[:fim].split(b":")[1])
                if len(self.buf) >= fim + 4 + n:
                    corpo = self.buf[fim + 4:fim + 4 + n]
                    self.buf = self.buf[fim + 4 + n:]
                    return json.loads(corpo)
            pedaco = os.read(self.p.stdout.fileno(), 1 << 20)
            if not pedaco:
                sys.exit("the server closed its output")
            self.buf += pedaco

    def pedir(self, metodo, params):
        self.proximo_id += 1
        self.enviar({"jsonrpc": "2.0", "id": self.proximo_id, "method": metodo, "params": params})
        while True:
            m = self.receber()
            if m.get("id") == self.proximo_id:
                return m

    def notificar(self, metodo, params):
        self.enviar({"jsonrpc": "2.0", "method": metodo, "params": params})

    def diagnosticos(self, versao):
        """Waits for the diagnostics of `versao`."""
        while True:
            m = self.receber()
            if (m.get("method") == "textDocument/publishDiagnostics"
                    and m["params"].get("version") == versao):
                return m["params"]["diagnostics"]

    def rss_kb(self):
        with open(f"/proc/{self.p.pid}/status") as f:
            for linha in f:
                if linha.startswith("VmRSS:"):
                    return int(linha.split()[1])
        return 0

    def fechar(self):
        self.pedir("shutdown", None)
        self.notificar("exit", None)
        self.p.stdin.close()
        return self.p.wait(timeout=30)


def linhas_de_instrucao(texto):
    """The 0-based numbers of the instruction lines ("   - ...")."""
    return [i for i, l in enumerate(texto.split("\n")) if l.startswith("   - ")]


def medir(binario, caminho, tamanho_mb, edicoes, rng):
    texto = open(caminho, encoding="utf-8").read()
    alvos = linhas_de_instrucao(texto)
    c = Cliente(binario)
    c.pedir("initialize", {"processId": os.getpid(), "capabilities": {}})
    c.notificar("initialized", {})
    c.notificar("textDocument/didOpen", {"textDocument": {
        "uri": URI, "languageId": "kovra", "version": 1, "text": texto}})
    base = c.diagnosticos(1)
    versao = 1
    tempos = []
    rss_primeira = None
    linha = alvos[0]
    # Timed edits are spread over the run, so the last ones count too.
    passo = max(1, (edicoes - AQUECIMENTO) // MEDIDAS)
    for i in range(edicoes):
        versao += 1
        if i % 2 == 0:
            linha = rng.choice(alvos)
            mudanca = {"range": {"start": {"line": linha, "character": 5},
                                 "end": {"line": linha, "character": 5}}, "text": "x"}
        else:
            mudanca = {"range": {"start": {"line": linha, "character": 5},
                                 "end": {"line": linha, "character": 6}}, "text": ""}
        ini = time.perf_counter()
        c.notificar("textDocument/didChange", {
            "textDocument": {"uri": URI, "version": versao}, "contentChanges": [mudanca]})
        diags = c.diagnosticos(versao)
        dur = time.perf_counter() - ini
        if i >= AQUECIMENTO and (i - AQUECIMENTO) % passo == 0:
            tempos.append(dur * 1000)
        if len(diags) != len(base):
            sys.exit(f"edit {i} changed the diagnostics: {len(base)} -> {len(diags)}")
        if i == 0:
            rss_primeira = c.rss_kb()
    rss_final = c.rss_kb()
    codigo = c.fechar()
    if codigo != 0:
        sys.exit(f"the server exited with {codigo}")
    return statistics.median(tempos), len(tempos), rss_primeira, rss_final


def main():
    binario = sys.argv[1] if len(sys.argv) > 1 else "build-release/zararudad"
    trabalho = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        os.environ.get("TMPDIR", "/tmp"), "zararudad-lsp-bench")
    os.makedirs(trabalho, exist_ok=True)
    rng = random.Random(17)
    falhou = False
    for mb in sorted(ALVOS_MS):
        caminho = os.path.join(trabalho, f"fonte-{mb}mb.kovra")
        subprocess.run([sys.executable, os.path.join(AQUI, "gen.py"), str(mb), caminho], check=True)
        tamanho = os.path.getsize(caminho)
        edicoes = EDICOES if mb == 1 else min(EDICOES, MEDIDAS + AQUECIMENTO)
        mediana, n, rss1, rss2 = medir(binario, caminho, mb, edicoes, rng)
        ok = mediana <= ALVOS_MS[mb]
        falhou |= not ok
        print(f"{tamanho / 1024:7.0f} KB: didChange -> publishDiagnostics median {mediana:6.2f} ms "
              f"over {n} edits (target <= {ALVOS_MS[mb]:.0f} ms) {'ok' if ok else 'MISSED'}")
        if mb == 1:
            razao = rss2 / rss1
            ok = razao <= ALVO_MEMORIA
            falhou |= not ok
            print(f"            resident memory: {rss1 / 1024:.1f} MiB after the first edit, "
                  f"{rss2 / 1024:.1f} MiB after {edicoes} ({razao:.2f}x, target <= "
                  f"{ALVO_MEMORIA:.0f}x) {'ok' if ok else 'MISSED'}")
    sys.exit(1 if falhou else 0)


if __name__ == "__main__":
    main()
