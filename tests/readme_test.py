#!/usr/bin/env python3
"""The README shows what the program does: its ten-line description, what
`check` and `compile` print for it, and the Mermaid text of the shipped
example's data model are run again and compared byte for byte; the SVG
picture it links is XML that names every table of that model.

Usage: readme_test.py ZARARUDAD_BINARY."""
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from conferencia import BIN, RAIZ, conferir, falhas


def blocos(texto):
    """The fenced blocks of a Markdown text, as (info string, content)."""
    return [(m.group(1), m.group(2))
            for m in re.finditer(r"^```([^\n]*)\n(.*?)^```$", texto, re.M | re.S)]


def rodar(args, cwd, home):
    env = dict(os.environ, HOME=home, LC_ALL="C.UTF-8", NO_COLOR="1")
    r = subprocess.run([BIN] + args, cwd=cwd, env=env, capture_output=True,
                       text=True, timeout=60)
    return r.returncode, r.stdout


with open(os.path.join(RAIZ, "README.md"), encoding="utf-8") as f:
    readme = f.read()
inicio = readme.index("## The language in ten lines")
secao = readme[inicio:readme.index("\n## ", inicio + 1)]
fonte, saida_check, saida_compile = [c for _, c in blocos(secao)[:3]]
conferir(len(fonte.splitlines()) == 10, "the example has ten lines", fonte)

with tempfile.TemporaryDirectory() as tmp:
    home = os.path.join(tmp, "home")
    os.makedirs(home)
    with open(os.path.join(tmp, "agenda.kovra"), "w", encoding="utf-8") as f:
        f.write(fonte)
    for args, esperado in ((["check", "agenda.kovra"], saida_check),
                           (["compile", "agenda.kovra"], saida_compile)):
        rc, saida = rodar(args, tmp, home)
        conferir(rc == 0 and saida.strip("\n") == esperado.strip("\n"),
                 "the README shows what `%s` prints" % " ".join(args),
                 "exit %d, printed:\n%s" % (rc, saida))
    for nome in ("CLAUDE.md", "agenda-projeto.md", "agenda-dados.md"):
        conferir(os.path.isfile(os.path.join(tmp, "agenda", nome)),
                 "compile wrote agenda/%s, as the README says" % nome)

    mermaid = [c for info, c in blocos(readme) if info == "mermaid"]
    rc, saida = rodar(["graph", "examples/clinica.kovra", "--format", "mermaid"], RAIZ, home)
    conferir(rc == 0 and mermaid == [saida],
             "the README's Mermaid block is what graph writes for examples/clinica.kovra",
             saida)

tabelas = re.findall(r'^\s+t\d+\["([^"]+)"\] \{$', saida, re.M)
conferir(len(tabelas) >= 5, "the Mermaid text names the example's tables", saida)
imagem = re.search(r"\]\((docs/images/[^)]+\.svg)\)", readme)
conferir(imagem is not None, "the README links an SVG picture")
if imagem:
    raiz_svg = ET.parse(os.path.join(RAIZ, imagem.group(1))).getroot()
    textos = {t.text for t in raiz_svg.iter("{http://www.w3.org/2000/svg}text")}
    faltam = [t for t in tabelas if t not in textos]
    conferir(not faltam, "the SVG picture names every table", ", ".join(faltam))

if falhas:
    print("%d failure(s)" % len(falhas))
    sys.exit(1)
print("readme: all checks passed")
