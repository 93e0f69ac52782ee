#!/bin/sh
# Prints the package's Debian changelog: one entry for VERSION whose items are
# the subjects of the commits since the last version tag (v1.2.3 or 1.2.3),
# at most ZR_CHANGELOG_MAX (default 50), newest first, wrapped to 80 columns;
# its date is the last commit's, so that one tree always gives one file.
# Outside a git clone (a tarball, no git) the entry says only the release.
#   deb-changelog.sh VERSION "MAINTAINER <EMAIL>"
set -eu
[ $# -eq 2 ] || { echo "usage: deb-changelog.sh VERSION MAINTAINER" >&2; exit 2; }
versao=$1 mantenedor=$2
raiz=$(cd "$(dirname "$0")/.." && pwd)
max=${ZR_CHANGELOG_MAX:-50}

itens="" data=""
if command -v git >/dev/null 2>&1 &&
   git -C "$raiz" rev-parse --verify -q HEAD >/dev/null 2>&1; then
  intervalo=HEAD
  if tag=$(git -C "$raiz" describe --tags --abbrev=0 --match 'v[0-9]*' --match '[0-9]*' HEAD 2>/dev/null); then
    intervalo="$tag..HEAD"
  fi
  itens=$(git -C "$raiz" log --no-merges --format=%s -n "$max" "$intervalo" 2>/dev/null || true)
  data=$(git -C "$raiz" log -1 --format=%cD HEAD 2>/dev/null || true)
fi
[ -n "$data" ] || data=$(LC_ALL=C date -u '+%a, %d %b %Y %H:%M:%S +0000')
[ -n "$itens" ] || itens="Release $versao."

printf '%s (%s) unstable; urgency=medium\n\n' zararudad "$versao"
# Control characters out, then each subject wrapped at a space to 80 columns:
# "  * " before its first line, four spaces before the others.
printf '%s\n' "$itens" | LC_ALL=C tr -d '\000-\010\013-\037\177' | awk '
  NF == 0 { next }
  {
    largura = 76; prefixo = "  * "
    n = split($0, palavras, /[ \t]+/); linha = ""
    for (i = 1; i <= n; i++) {
      if (palavras[i] == "") continue
      if (linha != "" && length(linha) + 1 + length(palavras[i]) > largura) {
        print prefixo linha; prefixo = "    "; linha = palavras[i]
      } else {
        linha = (linha == "" ? palavras[i] : linha " " palavras[i])
      }
    }
    if (linha != "") print prefixo linha
  }'
printf '\n -- %s  %s\n' "$mantenedor" "$data"
