#!/usr/bin/env bash
# The quick start: installs only what building needs, builds the release
# program, compiles the shipped example and installs `zararudad` on the PATH:
# under /usr/local when run as root, under ~/.local otherwise
# (ZARARUDAD_PREFIX chooses another prefix). Its last lines say where.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --build
jobs=$(nproc 2>/dev/null || echo 2)
# The optimised build that users run and the benchmark measures.
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DZR_TESTS=OFF >/dev/null
cmake --build build-release -j"$jobs" --target zararudad
# The example output goes to out/ (ignored by git); list what was written.
./build-release/zararudad compile examples/clinica.kovra --output out/clinica
find out/clinica -type f | sort

if [ -n "${ZARARUDAD_PREFIX:-}" ]; then
  prefixo=$ZARARUDAD_PREFIX
elif [ "$(id -u)" -eq 0 ]; then
  prefixo=/usr/local
else
  # No sudo for the quick start: the user's own tree, as pip and cargo do.
  prefixo=$HOME/.local
fi
cmake --install build-release --prefix "$prefixo" >/dev/null

echo
echo "zararudad is installed in $prefixo/bin (prefix $prefixo; the list of files is build-release/install_manifest.txt)."
case ":$PATH:" in
  *":$prefixo/bin:"*)
    echo "Try it: zararudad check examples/clinica.kovra" ;;
  *)
    echo "WARNING: $prefixo/bin is not on your PATH; add it, for instance:"
    echo "  echo 'export PATH=\"$prefixo/bin:\$PATH\"' >> ~/.bashrc && export PATH=\"$prefixo/bin:\$PATH\""
    echo "Then try it: zararudad check examples/clinica.kovra" ;;
esac
