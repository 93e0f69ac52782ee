#!/usr/bin/env bash
# Installs what is missing, builds the compiler and runs it on a shipped example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target zararudad
# The example output goes to out/ (ignored by git); list what was written.
./build/zararudad compile examples/clinica.kovra --output out/clinica
find out/clinica -type f | sort
