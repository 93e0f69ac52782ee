#!/usr/bin/env bash
# Tests the installation: a Release build without tests (in build-install/),
# made and packaged by scripts/package-deb.sh (the .deb, its file list and
# lintian), then `cmake --install` into temporary DESTDIR trees, with the
# default prefix and with --prefix. Checks the installed files against the
# package's, runs the installed program on the installed examples, lints the
# man page, and runs the completion tests (bash; zsh and fish when present).
# Exit code 0 only when every check passes.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-install

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home
mkdir -p "$HOME"
unset ANTHROPIC_API_KEY ANTHROPIC_BASE_URL

falhas=0
falhou() { printf 'FAIL: %s\n' "$*" >&2; falhas=$((falhas + 1)); }

bash scripts/package-deb.sh "$build" | tee "$tmp/deb.log"
deb=$(tail -n 1 "$tmp/deb.log")

# The regular files under directory $1, relative to it, sorted.
arquivos() { (cd "$1" && find . ! -type d | sed 's:^\./::' | sort); }

# What `cmake --install` writes is what the package holds, but for the
# package's own additions: its compressed man page and its changelog.
dpkg-deb -x "$deb" "$tmp/deb"
esperado=$(arquivos "$tmp/deb/usr" | sed -e 's:\.1\.gz$:.1:' -e '\:/changelog\.gz$:d')

# DESTDIR with the default prefix, then with --prefix.
DESTDIR=$tmp/padrao cmake --install "$build" >/dev/null
[ -d "$tmp/padrao/usr/local" ] || falhou "the default prefix is not /usr/local"
DESTDIR=$tmp/opt cmake --install "$build" --prefix /opt/zararudad >/dev/null
for dir in "$tmp/padrao/usr/local" "$tmp/opt/opt/zararudad"; do
  if ! diferenca=$(diff <(echo "$esperado") <(arquivos "$dir")); then
    falhou "installed into ${dir#"$tmp"} (< missing, > unexpected):"$'\n'"$diferenca"
  fi
done
prefixo=$tmp/padrao/usr/local
# Uninstalling removes every file: the manifest lists them all.
diff <(sed 's:^/opt/zararudad/::' "$build/install_manifest.txt" | sort) \
     <(arquivos "$tmp/opt/opt/zararudad") >/dev/null ||
  falhou "install_manifest.txt does not list the files of the last install"
# The README's uninstall line removes them all, even under a prefix that
# holds a space (after the check above: it replaces the manifest).
espaco="$tmp/pre fixo"
cmake --install "$build" --prefix "$espaco" >/dev/null
tr '\n' '\0' < "$build/install_manifest.txt" | xargs -0 rm -f --
restos=$(find "$espaco" ! -type d)
[ -z "$restos" ] || falhou "the uninstall line left files behind:"$'\n'"$restos"

# The installed program runs, reports the man page's version, and compiles
# every installed example.
prog=$prefixo/bin/zararudad
versao=$("$prog" --version | sed -n 's/.*KOVRA Compiler v\([0-9.]*\).*/\1/p')
man=$prefixo/share/man/man1/zararudad.1
grep -q "^\.TH ZARARUDAD 1 [^ ]* \"zararudad $versao\"" "$man" ||
  falhou "the man page does not name version $versao"
for ex in "$prefixo"/share/doc/zararudad/examples/*.kovra; do
  nome=$(basename "$ex" .kovra)
  NO_COLOR=1 "$prog" compile "$ex" -o "$tmp/saida/$nome" >"$tmp/compile.log" ||
    falhou "compile of installed $nome failed: $(cat "$tmp/compile.log")"
  compgen -G "$tmp/saida/$nome/*-projeto.md" >/dev/null ||
    falhou "compile of installed $nome wrote no project module"
done

# The man page renders without a warning.
if ! avisos=$(groff -man -ww -z "$man" 2>&1) || [ -n "$avisos" ]; then
  falhou "groff: $avisos"
fi
if command -v mandoc >/dev/null; then
  mandoc -T lint -W style "$man" || falhou "mandoc -T lint reported problems"
else
  echo "NOTICE: mandoc not installed; the man page was only checked by groff"
fi

bash tests/completions_test.sh "$prog" || falhou "completion tests"

# The installed completion files are the tested ones.
for par in zararudad.bash:bash-completion/completions/zararudad \
           _zararudad:zsh/site-functions/_zararudad \
           zararudad.fish:fish/vendor_completions.d/zararudad.fish; do
  cmp -s "completions/${par%%:*}" "$prefixo/share/${par#*:}" ||
    falhou "installed share/${par#*:} differs from completions/${par%%:*}"
done

if ((falhas > 0)); then
  echo "test-install: $falhas failure(s)"
  exit 1
fi
echo "test-install: all checks passed"
