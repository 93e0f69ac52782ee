#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# usage: scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 60)
# Each target starts from its kept corpus (fuzz/corpus/TARGET, replayed
# first) plus its seeds. FUZZ_GROW=1 merges the inputs that found new
# coverage back into fuzz/corpus/TARGET, minimised, for a commit.
# Exits non-zero on a crash, a leak, a sanitizer report or a time-out.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
jobs=$(nproc 2>/dev/null || echo 2)
alvos=(pipeline reports relatorio creds parser_pieces lsp lsp_header marcas mcp_config diff mcp openapi fmt)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DZR_FUZZ=ON -DZR_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$jobs" --target "${alvos[@]/#/fuzz_}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Seeds of each target, beside its kept corpus.
sementes() {
  case "$1" in
    pipeline|reports|parser_pieces|diff|fmt) ls examples/*.kovra tests/golden/*.kovra ;;
    lsp) ls fuzz/seeds/lsp/* ;;
    *) [ -d "fuzz/seeds/$1" ] && ls "fuzz/seeds/$1"/* ;;
  esac
}

# AddressSanitizer's defaults fill every new block and hold 256 MiB of freed
# memory in quarantine, so each run touches fresh pages: the pipeline target
# ran about 800 runs a second with them and 1,030 without, same corpus.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=8:max_malloc_fill_size=0}

for alvo in "${alvos[@]}"; do
  mkdir -p "$work/$alvo" "fuzz/corpus/$alvo"
  sementes "$alvo" | while read -r f; do cp "$f" "$work/$alvo/"; done
  echo "fuzz_$alvo: ${secs}s"
  if ! ./build-fuzz/fuzz_$alvo -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=0 -artifact_prefix="$work/" \
      "$work/$alvo" "fuzz/corpus/$alvo" >"$work/$alvo.log" 2>&1; then
    tail -n 60 "$work/$alvo.log"
    for a in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
      [ -e "$a" ] && { echo "input that failed ($a):"; od -c "$a" | head -n 20; }
    done
    echo "fuzz_$alvo failed"
    exit 1
  fi
  # "Done N runs in S second(s)": executions per second of this target.
  awk '/^Done [0-9]+ runs in [0-9]+ second/ { s = $5 > 0 ? $5 : 1;
       printf "  %d runs, %d exec/s\n", $2, $2 / s }' "$work/$alvo.log"
  if [ "${FUZZ_GROW:-0}" = 1 ]; then
    mkdir -p "$work/novo-$alvo"
    ./build-fuzz/fuzz_$alvo -merge=1 -max_len=65536 "$work/novo-$alvo" \
      "fuzz/corpus/$alvo" "$work/$alvo" >/dev/null 2>&1
    rm -rf "fuzz/corpus/$alvo" && mv "$work/novo-$alvo" "fuzz/corpus/$alvo"
  fi
done
echo "fuzzing: no crash, leak or time-out"
