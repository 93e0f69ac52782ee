#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice (a normal
# build and one under AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# each fuzz target for a bounded time. Exit code 0 only when all of it passes.
# FUZZ_SECONDS (default 60) sets the time per fuzz target; 0 skips fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZR_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
# Graphviz's font libraries keep caches for good: tests/lsan.supp names them.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":print_suppressions=0 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

# Machine-readable reports: the SARIF logs through the SARIF schema and the
# pinned SARIF validator.
bash scripts/test-formats.sh

# Install tree, man page, shell completions and the Debian package.
bash scripts/test-install.sh

# Editor kit: grammar tests, the extension's manifest, the .vsix packaging.
bash scripts/test-editors.sh

if [ "${FUZZ_SECONDS:-60}" != 0 ]; then
  bash scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
fi
