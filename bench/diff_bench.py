#!/usr/bin/env python3
"""Times `diff` of two large sources against `check` of one.

usage: diff_bench.py BINARY WORKDIR [SIZES_MB...]   (default sizes: 10 100)

The older source comes from gen.py; the newer one is that source with a share
of its records changed in every way the comparison looks for: tables
renamed, field types changed, fields added, rule conditions rewritten,
responses removed. `diff` parses and validates both (to say how many errors
each has) and compares them, so its yardstick for time is `check` of the
same two sources in one process (the same parses and validations, with the
findings printed instead of the comparison): diff may cost at most twice
that, the comparison and its report included. Both models are alive at once, so its peak memory may be at most 2.5
times that of `check` of one source. Commands run interleaved and medians
are compared, as in run.py.
"""
import os
import re
import statistics
import subprocess
import sys

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, AQUI)
from run import ROUNDS, encerrar, pico, rodar  # noqa: E402


def mudar(texto):
    """The newer source: a share of the records of `texto` changed."""
    n = {"tabela": 0, "valor": 0, "pedido": 0, "regra": 0, "resposta": 0}

    def cada(chave, k, novo, velho):
        def f(m):
            n[chave] += 1
            return novo(m) if n[chave] % k == 0 else velho(m)
        return f

    texto = re.sub(r"Tabela Cliente(\d+)\n",
                   cada("tabela", 10, lambda m: f"Tabela Comprador{m.group(1)}\n", lambda m: m.group(0)),
                   texto)
    texto = re.sub(r"   valor: decimal\(10,2\), obrigatorio, padrao: 0\n",
                   cada("valor", 3, lambda m: "   valor: decimal(12,2), obrigatorio, padrao: 0\n",
                        lambda m: m.group(0)),
                   texto)
    texto = re.sub(r"   observacao: texto longo, opcional\n",
                   cada("pedido", 4,
                        lambda m: m.group(0) + "   cupom: texto, opcional\n", lambda m: m.group(0)),
                   texto)
    texto = re.sub(r"   condicao: valor total acima do limite de crédito\n",
                   cada("regra", 5, lambda m: "   condicao: valor total acima do dobro do limite\n",
                        lambda m: m.group(0)),
                   texto)
    texto = re.sub(r"   404: Cliente não encontrado\n",
                   cada("resposta", 7, lambda m: "", lambda m: m.group(0)), texto)
    return texto


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    binario, trabalho = os.path.abspath(sys.argv[1]), sys.argv[2]
    tamanhos = [float(x) for x in sys.argv[3:]] or [10, 100]
    os.makedirs(trabalho, exist_ok=True)
    falhas = []
    for mb in tamanhos:
        antes = os.path.join(trabalho, f"antes{mb:g}.kovra")
        depois = os.path.join(trabalho, f"depois{mb:g}.kovra")
        subprocess.run([sys.executable, os.path.join(AQUI, "gen.py"), str(mb), antes], check=True)
        with open(antes, encoding="utf-8") as f:
            novo = mudar(f.read())
        with open(depois, "w", encoding="utf-8") as f:
            f.write(novo)
        cmds = {
            # The older source is the clean one, the yardstick for memory: the
            # newer one's renamed tables leave relationships that check
            # reports line by line.
            "check": [binario, "check", antes],
            "check both": [binario, "check", antes, depois],
            "diff": [binario, "diff", antes, depois],
            "diff json": [binario, "diff", antes, depois, "--format", "json"],
        }
        mudancas = subprocess.run(cmds["diff json"], capture_output=True, check=True).stdout
        total = int(re.search(rb'"total":(\d+)', mudancas).group(1))
        tempos = {k: [] for k in cmds}
        nomes = list(cmds)
        for r in range(ROUNDS):
            for nome in nomes[r % len(nomes):] + nomes[:r % len(nomes)]:
                tempos[nome].append(rodar(cmds[nome]))
        picos = {k: pico(cmd, trabalho) for k, cmd in cmds.items()}
        med = {k: statistics.median(v) for k, v in tempos.items()}
        print(f"\n{mb:g} MB sources ({os.path.getsize(antes)} and {os.path.getsize(depois)} bytes,"
              f" {total} changes), median of {ROUNDS} interleaved rounds:")
        for nome in cmds:
            print(f"  {nome:10s} {med[nome]*1000:9.1f} ms   peak {picos[nome]/2**20:8.1f} MiB")
        for nome in ("diff", "diff json"):
            t = med[nome] / med["check both"]
            m = picos[nome] / picos["check"]
            print(f"  {nome}: time / check both {t:5.2f} (target <= 2)   "
                  f"memory / check {m:5.2f} (target <= 2.5)")
            if t > 2:
                falhas.append(f"{mb:g} MB: {nome} time / check both {t:.2f} > 2")
            if m > 2.5:
                falhas.append(f"{mb:g} MB: {nome} memory / check {m:.2f} > 2.5")
    encerrar(falhas)


if __name__ == "__main__":
    main()
