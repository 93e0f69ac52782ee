#!/usr/bin/env bash
# Installs what is missing, builds the compiler and runs it on a shipped example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target zararudad
./build/zararudad check examples/loja.kovra
