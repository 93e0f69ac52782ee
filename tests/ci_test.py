#!/usr/bin/env python3
"""The ready-made CI pieces, run for real: the steps of action.yml with the
GitHub environment files set to temporary files, and the hooks of
.pre-commit-hooks.yaml through Debian's pre-commit (try-repo, offline).

Usage: ci_test.py ZARARUDAD_BINARY. Exit 77 when pre-commit is missing
(the action's part still runs first)."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

import yaml

from conferencia import BIN, RAIZ, conferir, falhas


def ambiente(tmp):
    """No real home, no colour, the built binary first in PATH."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("GITHUB_", "PRE_COMMIT", "GIT_"))}
    home = os.path.join(tmp, "home")
    os.makedirs(home, exist_ok=True)
    env.update(HOME=home, LC_ALL="C.UTF-8", NO_COLOR="1",
               PATH=os.path.dirname(BIN) + os.pathsep + env.get("PATH", ""),
               GIT_CONFIG_NOSYSTEM="1", GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@e",
               GIT_COMMITTER_NAME="t", GIT_COMMITTER_EMAIL="t@e")
    return env


def projeto(tmp, *opcoes):
    """A directory with the shipped example compiled beside it."""
    d = os.path.join(tmp, "proj")
    os.makedirs(os.path.join(d, "specs"))
    shutil.copy(os.path.join(RAIZ, "examples", "loja.kovra"), os.path.join(d, "specs"))
    r = subprocess.run([BIN, "compile", "specs/loja.kovra", *opcoes],
                       cwd=d, env=ambiente(tmp), capture_output=True, text=True)
    assert r.returncode == 0, r.stdout + r.stderr
    return d


def modulo(d):
    pasta = os.path.join(d, "specs", "loja")
    return os.path.join(pasta, sorted(n for n in os.listdir(pasta) if n.endswith("-dados.md"))[0])


def passos_da_action(entradas):
    """The composite action's steps, with the inputs (defaults, then `entradas`)
    put where GitHub puts them."""
    with open(os.path.join(RAIZ, "action.yml"), encoding="utf-8") as f:
        action = yaml.safe_load(f)
    assert action["runs"]["using"] == "composite"
    valores = {k: str(v.get("default", "")) for k, v in action["inputs"].items()}
    valores.update(entradas)

    def expandir(s):
        s = re.sub(r"\$\{\{\s*inputs\.([\w-]+)\s*\}\}", lambda m: valores[m.group(1)], str(s))
        return s.replace("${{ github.action_path }}", RAIZ)

    for passo in action["runs"]["steps"]:
        assert "${{" not in passo["run"], "an expression pasted into the script: " + passo["run"]
        yield passo["shell"], {k: expandir(v) for k, v in passo.get("env", {}).items()}, passo["run"]


def rodar_action(tmp, d, entradas):
    """Runs every step as GitHub runs a bash step; the exit status of the
    first that fails, what they printed, and the environment files."""
    arquivos = {n: os.path.join(tmp, n.lower()) for n in
                ("GITHUB_OUTPUT", "GITHUB_STEP_SUMMARY", "GITHUB_ENV", "GITHUB_PATH")}
    for caminho in arquivos.values():
        open(caminho, "w").close()
    saida = ""
    codigo = 0
    for shell, env_passo, script in passos_da_action(entradas):
        assert shell == "bash"
        env = ambiente(tmp)
        env.update(arquivos)
        env.update(env_passo)
        r = subprocess.run(["bash", "--noprofile", "--norc", "-eo", "pipefail", "-c", script],
                           cwd=d, env=env, capture_output=True, text=True)
        saida += r.stdout + r.stderr
        if r.returncode != 0:
            codigo = r.returncode
            break
    lidos = {n: open(c, encoding="utf-8").read() for n, c in arquivos.items()}
    return codigo, saida, lidos


def testar_action():
    with tempfile.TemporaryDirectory() as tmp:
        d = projeto(tmp, "--agents", "agents-md,claude")
        # Clean: the check passes, the SARIF is written, the compile is current.
        codigo, saida, env = rodar_action(tmp, d, {
            "files": "specs/**/*.kovra", "sarif": "out/zr.sarif", "compile-check": "true",
            "compile-args": "--agents agents-md,claude"})
        conferir(codigo == 0, "action: a clean source and a current compile pass", saida)
        conferir(env["GITHUB_OUTPUT"] == "sarif=out/zr.sarif\n", "action: the sarif output",
                 env["GITHUB_OUTPUT"])
        with open(os.path.join(d, "out", "zr.sarif"), encoding="utf-8") as f:
            sarif = json.load(f)
        conferir(sarif.get("version") == "2.1.0", "action: a SARIF 2.1.0 file")
        conferir("compile --check: up to date" in env["GITHUB_STEP_SUMMARY"],
                 "action: the step summary", env["GITHUB_STEP_SUMMARY"])

        # A module edited by hand: compile --check fails the step.
        with open(modulo(d), "a", encoding="utf-8") as f:
            f.write("à mão\n")
        codigo, saida, env = rodar_action(tmp, d, {
            "files": "specs/loja.kovra", "compile-check": "true",
            "compile-args": "--agents agents-md,claude"})
        conferir(codigo == 1 and "stale:" in saida and "::error::" in saida,
                 "action: a stale module fails with its name", saida)

        # An error in the source: annotated for the pull request, and fails.
        with open(os.path.join(d, "specs", "ruim.kovra"), "w", encoding="utf-8") as f:
            f.write("2. Banco de Dados\n\n2.1. Tabela X\n   campo: tipo_que_nao_existe\n")
        codigo, saida, env = rodar_action(tmp, d, {"files": "specs/ruim.kovra"})
        conferir(codigo == 1 and "::error file=specs/ruim.kovra" in saida,
                 "action: an error becomes an annotation and fails", saida)
        codigo, saida, env = rodar_action(tmp, d, {"files": "specs/nada*.kovra"})
        conferir(codigo == 1, "action: a pattern that matches nothing fails", saida)


def git(d, env, *args):
    subprocess.run(["git", *args], cwd=d, env=env, check=True, capture_output=True)


def testar_hooks():
    if not shutil.which("pre-commit"):
        print("SKIP: pre-commit not installed (scripts/install-deps.sh installs it)")
        return False
    with tempfile.TemporaryDirectory() as tmp:
        env = ambiente(tmp)
        env["PRE_COMMIT_HOME"] = os.path.join(tmp, "pre-commit-home")
        # The hooks' repository: this one's hook file, committed.
        ganchos = os.path.join(tmp, "ganchos")
        os.makedirs(ganchos)
        shutil.copy(os.path.join(RAIZ, ".pre-commit-hooks.yaml"), ganchos)
        git(ganchos, env, "init", "-q")
        git(ganchos, env, "add", ".")
        git(ganchos, env, "commit", "-qm", "hooks")
        d = projeto(tmp)
        git(d, env, "init", "-q")
        git(d, env, "add", ".")
        git(d, env, "commit", "-qm", "proj")

        def tentar(gancho, *extra):
            r = subprocess.run(["pre-commit", "try-repo", ganchos, gancho, "--all-files", *extra],
                               cwd=d, env=env, capture_output=True, text=True, timeout=120)
            return r.returncode, r.stdout + r.stderr

        codigo, saida = tentar("zararudad-check")
        conferir(codigo == 0 and "Passed" in saida, "hook check: a clean source passes", saida)
        codigo, saida = tentar("zararudad-compile-check")
        conferir(codigo == 0 and "Passed" in saida, "hook compile-check: a current compile passes",
                 saida)
        with open(modulo(d), "a", encoding="utf-8") as f:
            f.write("à mão\n")
        codigo, saida = tentar("zararudad-compile-check")
        conferir(codigo == 1 and "-dados.md" in saida,
                 "hook compile-check: a module edited by hand fails with its name", saida)
        with open(os.path.join(d, "specs", "ruim.kovra"), "w", encoding="utf-8") as f:
            f.write("2. Banco de Dados\n\n2.1. Tabela X\n   campo: tipo_que_nao_existe\n")
        git(d, env, "add", ".")
        codigo, saida = tentar("zararudad-check")
        conferir(codigo == 1 and "ruim.kovra" in saida, "hook check: an error fails the commit",
                 saida)
    return True


testar_action()
com_hooks = testar_hooks()
if falhas:
    sys.exit(1)
print("ci_test: the action%s passed" % (" and the hooks" if com_hooks else ""))
sys.exit(0 if com_hooks else 77)
