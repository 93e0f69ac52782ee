#!/usr/bin/env bash
# Builds the Debian package: a Release build without tests (in build-deb/, or
# the directory given as the first argument), then `cpack -G DEB` in it.
# Checks that the package holds exactly the installed files and the run-time
# dependencies, that its program runs, and runs lintian when it is installed
# (errors fail; warnings and notes are printed). The path of the .deb is the
# last line printed. Exit code 0 only when every check passes.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}
jobs=$(nproc 2>/dev/null || echo 2)

# Debian's hardening flags (stack protector, fortify, relro, bind now), as a
# Debian build passes them; the plain Release flags when dpkg-dev is absent.
cxxflags="" ldflags=""
if command -v dpkg-buildflags >/dev/null; then
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
  ldflags=$(dpkg-buildflags --get LDFLAGS)
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZR_TESTS=OFF \
      -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" --target zararudad -j"$jobs"

versao=$(sed -n 's/^project(zararudad VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arq=$(dpkg --print-architecture 2>/dev/null || echo amd64)
deb=$build/zararudad_${versao}_${arq}.deb
rm -f "$deb"
(cd "$build" && cpack -G DEB >/dev/null)
[ -f "$deb" ] || { echo "FAIL: cpack made no $deb" >&2; exit 1; }

falhas=0
falhou() { printf 'FAIL: %s\n' "$*" >&2; falhas=$((falhas + 1)); }

# Exactly these files, nothing more (no test program): the program, its man
# page and completions, the documents with their pictures, the Vim files and
# the TextMate grammar.
esperado=(
  usr/bin/zararudad
  usr/share/man/man1/zararudad.1.gz
  usr/share/bash-completion/completions/zararudad
  usr/share/zsh/site-functions/_zararudad
  usr/share/fish/vendor_completions.d/zararudad.fish
  usr/share/doc/zararudad/README.md
  usr/share/doc/zararudad/language.md
  usr/share/doc/zararudad/formats.md
  usr/share/doc/zararudad/findings.md
  usr/share/doc/zararudad/diff.md
  usr/share/doc/zararudad/diff.schema.json
  usr/share/doc/zararudad/mcp.md
  usr/share/doc/zararudad/verify.md
  usr/share/doc/zararudad/graph.md
  usr/share/doc/zararudad/fmt.md
  usr/share/doc/zararudad/check-report.schema.json
  usr/share/doc/zararudad/info-report.schema.json
  usr/share/doc/zararudad/lsp.md
  usr/share/doc/zararudad/ci.md
  usr/share/doc/zararudad/editors.md
  usr/share/doc/zararudad/copyright
  usr/share/doc/zararudad/changelog.gz
  usr/share/vim/vimfiles/ftdetect/kovra.vim
  usr/share/vim/vimfiles/ftplugin/kovra.vim
  usr/share/vim/vimfiles/syntax/kovra.vim
  usr/share/zararudad/kovra.tmLanguage.json
)
for e in examples/*; do esperado+=("usr/share/doc/zararudad/$e"); done
for e in docs/images/*; do esperado+=("usr/share/doc/zararudad/${e#docs/}"); done
lista=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\.\//, "", $6); print $6}' | sort)
if ! diferenca=$(diff <(printf '%s\n' "${esperado[@]}" | sort) <(echo "$lista")); then
  falhou "files of the package (< missing, > unexpected):"$'\n'"$diferenca"
fi
dpkg-deb -c "$deb" | awk '$6 == "./usr/bin/zararudad" && $1 != "-rwxr-xr-x" {exit 1}' ||
  falhou "usr/bin/zararudad is not mode 0755"

# libcurl is loaded at run time: shlibdeps cannot see it.
depende=$(dpkg-deb -f "$deb" Depends)
for d in libcurl4 libc6 libutf8proc; do
  grep -q "$d" <<<"$depende" || falhou "Depends lacks $d: $depende"
done

# The packaged program runs and is stripped.
dentro=$(mktemp -d)
trap 'rm -rf "$dentro"' EXIT
dpkg-deb -x "$deb" "$dentro"
"$dentro/usr/bin/zararudad" --version | grep -q "v$versao" ||
  falhou "the packaged program does not report version $versao"
if command -v file >/dev/null; then
  file "$dentro/usr/bin/zararudad" | grep -q ', stripped' || falhou "the program is not stripped"
fi
gzip -t "$dentro/usr/share/man/man1/zararudad.1.gz" || falhou "man page: not valid gzip"

# Every document installed links only to what is installed: the relative
# target of each Markdown link or picture, without its #anchor, is a file of
# the package.
doc=$dentro/usr/share/doc/zararudad
for md in "$doc"/*.md; do
  while IFS= read -r alvo; do
    alvo=${alvo%%#*}
    [ -n "$alvo" ] || continue
    [ -f "$(dirname "$md")/$alvo" ] || falhou "${md#"$doc"/} links to $alvo, which the package lacks"
  done < <(grep -o '](\([^)]*\))' "$md" | sed -e 's/^](//' -e 's/)$//' | grep -v '^[a-z][a-z0-9+.-]*:' || true)
done

# The changelog is the project's history, in Debian's syntax.
changelog=$(gzip -dc "$doc/changelog.gz")
head -n 1 <<<"$changelog" | grep -q "^zararudad ($versao) unstable; urgency=medium$" ||
  falhou "changelog: first line is not the entry of $versao"
grep -q '^  \* ' <<<"$changelog" || falhou "changelog: no item"
if command -v dpkg-parsechangelog >/dev/null; then
  dpkg-parsechangelog -l- -SVersion <<<"$changelog" | grep -qx "$versao" ||
    falhou "changelog: dpkg-parsechangelog does not read version $versao"
fi

if command -v lintian >/dev/null; then
  # Root is how CI and the developers' machines run; lintian only warns of it.
  lintian --fail-on error --display-info --allow-root "$deb" || falhou "lintian reported errors"
else
  echo "NOTICE: lintian not installed; the package was not linted"
fi

if ((falhas > 0)); then
  echo "package-deb: $falhas failure(s)" >&2
  exit 1
fi
echo "package-deb: all checks passed"
echo "$deb"
