#!/usr/bin/env bash
# Builds an optimised binary and runs the throughput benchmark.
# usage: bench/run.sh [SIZES_MB...]   (default: 1 10 100)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# GNU time measures peak memory without counting the Python that forks.
if ! command -v cmark-gfm >/dev/null || [ ! -x /usr/bin/time ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get install -y -qq cmark-gfm time >/dev/null
fi
# The same optimised build as the quick start's.
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DZR_TESTS=OFF >/dev/null
cmake --build build-release -j"$(nproc)" --target zararudad
python3 bench/run.py build-release/zararudad "${TMPDIR:-/tmp}/zararudad-bench" "$@"
