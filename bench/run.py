#!/usr/bin/env python3
"""Times `check` and `compile` against `wc -l` and cmark-gfm on equal bytes.

usage: run.py BINARY WORKDIR [SIZES_MB...]   (default sizes: 1 10 100)

Commands run interleaved, round after round and in a turning order, and the
medians are compared, so that noise from a shared machine hits every command
alike. Prints the ratios
and peak memory and whether each target holds; exits 1 when one does not.
"""
import os
import shutil
import statistics
import subprocess
import sys
import time

ROUNDS = int(os.environ.get("BENCH_ROUNDS", "5"))
AQUI = os.path.dirname(os.path.abspath(__file__))


def markdown_de(tamanho, caminho):
    """A Markdown file of about `tamanho` bytes with headings, lists and tables."""
    bloco = (
        "## Pedido {i}\n\n"
        "O pedido **{i}** guarda o *histórico* de alterações e o valor total.\n\n"
        "- item um do pedido {i}\n- item dois com `código`\n- item três\n\n"
        "| campo | tipo | modificadores |\n|---|---|---|\n"
        "| id | inteiro | chave-primaria |\n| valor | decimal(10,2) | obrigatorio |\n"
        "| status | enum | padrao: Aberto |\n\n"
    )
    with open(caminho, "w", encoding="utf-8") as f:
        escrito, i = 0, 0
        while escrito < tamanho:
            t = bloco.format(i=i)
            f.write(t)
            escrito += len(t.encode())
            i += 1


def rodar(cmd):
    """Runs cmd with output discarded; returns its wall time in seconds."""
    with open(os.devnull, "wb") as nul:
        ini = time.perf_counter()
        p = subprocess.Popen(cmd, stdout=nul, stderr=nul)
        _, status, _ = os.wait4(p.pid, 0)
        dur = time.perf_counter() - ini
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"command failed: {' '.join(cmd)}")
    # compile leaves its output to be written back to disk; untimed, so the
    # command after it does not pay for that (on this VM, nearly 2x).
    os.sync()
    return dur


def pico(cmd, trabalho):
    """Peak RSS of cmd in bytes, measured by GNU time in a run of its own.

    The rusage of a child forked from Python counts the Python image the child
    had before exec; GNU time's own image before exec is about 1 MiB.
    """
    rel = os.path.join(trabalho, "pico.txt")
    with open(os.devnull, "wb") as nul:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rel] + cmd,
                       stdout=nul, stderr=nul, check=True)
    with open(rel) as f:
        return int(f.read().split()[-1]) * 1024


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    binario, trabalho = os.path.abspath(sys.argv[1]), sys.argv[2]
    tamanhos = [float(x) for x in sys.argv[3:]] or [1, 10, 100]
    cmark = shutil.which("cmark-gfm")
    if not cmark:
        sys.exit("cmark-gfm is not installed")
    os.makedirs(trabalho, exist_ok=True)
    falhas = []
    medias = {}
    for mb in tamanhos:
        src = os.path.join(trabalho, f"bench{mb:g}.kovra")
        md = os.path.join(trabalho, f"bench{mb:g}.md")
        subprocess.run([sys.executable, os.path.join(AQUI, "gen.py"), str(mb), src], check=True)
        markdown_de(os.path.getsize(src), md)
        saida = os.path.join(trabalho, f"out{mb:g}")
        cmds = {
            "check": [binario, "check", src],
            "compile": [binario, "compile", src, "--output", saida],
            "wc -l": ["wc", "-l", src],
            "cmark-gfm": [cmark, "-e", "table", md],
        }
        tempos = {k: [] for k in cmds}
        nomes = list(cmds)
        for r in range(ROUNDS):
            # The order turns each round: cmark-gfm frees gigabytes when it
            # ends, and whatever runs next pays for the kernel's clean-up.
            for nome in nomes[r % len(nomes):] + nomes[:r % len(nomes)]:
                tempos[nome].append(rodar(cmds[nome]))
        picos = {k: pico(cmd, trabalho) for k, cmd in cmds.items()}
        med = {k: statistics.median(v) for k, v in tempos.items()}
        medias[mb] = med
        tam = os.path.getsize(src)
        print(f"\n{mb:g} MB source ({tam} bytes), median of {ROUNDS} interleaved rounds:")
        for nome in cmds:
            print(f"  {nome:10s} {med[nome]*1000:9.1f} ms   peak {picos[nome]/2**20:8.1f} MiB")
        r_check_cm = med["check"] / med["cmark-gfm"]
        r_check_wc = med["check"] / med["wc -l"]
        r_comp_cm = med["compile"] / med["cmark-gfm"]
        mem = max(picos["check"], picos["compile"]) / tam
        print(f"  check/cmark-gfm   {r_check_cm:6.3f}  (target <= 0.2)")
        print(f"  check/wc -l       {r_check_wc:6.2f}  (target <= 15)")
        print(f"  compile/cmark-gfm {r_comp_cm:6.3f}  (target <= 0.4)")
        print(f"  peak memory/input {mem:6.2f}  (target <= 4)")
        # Very small inputs are dominated by process start-up; judge from 10 MB on.
        if mb >= 10:
            for nome, r, alvo in (("check/cmark-gfm", r_check_cm, 0.2),
                                  ("check/wc -l", r_check_wc, 15),
                                  ("compile/cmark-gfm", r_comp_cm, 0.4),
                                  ("memory/input", mem, 4)):
                if r > alvo:
                    falhas.append(f"{mb:g} MB: {nome} {r:.3f} > {alvo}")
        shutil.rmtree(saida, ignore_errors=True)
        # A source of junk: every line a lexical problem, printed as read.
        lixo = os.path.join(trabalho, f"lixo{mb:g}.kovra")
        subprocess.run([sys.executable, os.path.join(AQUI, "gen.py"), "--junk", str(mb), lixo],
                       check=True)
        t_lixo = statistics.median(rodar([binario, "check", lixo]) for _ in range(ROUNDS))
        m_lixo = pico([binario, "check", lixo], trabalho) / os.path.getsize(lixo)
        print(f"  junk source: check {t_lixo*1000:9.1f} ms   peak memory/input {m_lixo:6.2f}"
              "  (target <= 4)")
        if mb >= 10 and m_lixo > 4:
            falhas.append(f"{mb:g} MB junk: memory/input {m_lixo:.2f} > 4")
    if 10 in medias and 100 in medias:
        for nome in ("check", "compile"):
            r = medias[100][nome] / medias[10][nome]
            print(f"\n  {nome}: 100 MB / 10 MB = {r:.2f}  (target <= 12)")
            if r > 12:
                falhas.append(f"{nome} scaling {r:.2f} > 12")
    encerrar(falhas)


def encerrar(falhas):
    """Prints the targets missed and exits 1, or says that all hold."""
    if falhas:
        print("\nTargets missed:\n  " + "\n  ".join(falhas))
        sys.exit(1)
    print("\nAll targets hold.")


if __name__ == "__main__":
    main()
