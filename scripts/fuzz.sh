#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# usage: scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 60)
# Exits non-zero on a crash, a leak, a sanitizer report or a time-out.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
jobs=$(nproc 2>/dev/null || echo 2)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DZR_FUZZ=ON -DZR_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzz_pipeline fuzz_relatorio fuzz_creds \
  fuzz_parser_pieces fuzz_lsp

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pipeline" "$work/relatorio" "$work/creds" "$work/parser_pieces" "$work/lsp"
cp examples/*.kovra tests/golden/*.kovra "$work/pipeline/"
cp examples/*.kovra tests/golden/*.kovra "$work/parser_pieces/"
cp fuzz/seeds/relatorio/* "$work/relatorio/"
cp fuzz/seeds/creds/* "$work/creds/"
cp fuzz/seeds/lsp/* "$work/lsp/"

for alvo in pipeline relatorio creds parser_pieces lsp; do
  echo "fuzz_$alvo: ${secs}s"
  if ! ./build-fuzz/fuzz_$alvo -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=0 -artifact_prefix="$work/" \
      "$work/$alvo" >"$work/$alvo.log" 2>&1; then
    tail -n 60 "$work/$alvo.log"
    for a in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
      [ -e "$a" ] && { echo "input that failed ($a):"; od -c "$a" | head -n 20; }
    done
    echo "fuzz_$alvo failed"
    exit 1
  fi
  grep -E '^Done [0-9]+ runs' "$work/$alvo.log" || true
done
echo "fuzzing: no crash, leak or time-out"
