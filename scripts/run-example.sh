#!/usr/bin/env bash
# Installs what is missing, builds the compiler and runs it on a shipped example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
# The optimised build that users run and the benchmark measures.
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DZR_TESTS=OFF >/dev/null
cmake --build build-release -j"$jobs" --target zararudad
# The example output goes to out/ (ignored by git); list what was written.
./build-release/zararudad compile examples/clinica.kovra --output out/clinica
find out/clinica -type f | sort
