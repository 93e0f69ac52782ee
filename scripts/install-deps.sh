#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run again:
# it only calls apt-get when something is missing.
#   install-deps.sh           what the build and every test need
#   install-deps.sh --build   only what building the program needs
#   install-deps.sh --fresh   the test tools too, and debootstrap, which the
#                             fresh-machine check (scripts/fresh-machine.sh) runs
set -euo pipefail

modo=${1:-all}
case $modo in
  all|--build|--fresh) ;;
  *) echo "usage: install-deps.sh [--build|--fresh]" >&2; exit 2 ;;
esac

# What building the program needs, nothing else: the quick start installs
# only these.
pkgs=(cmake g++ make pkg-config libutf8proc-dev nlohmann-json3-dev
      libcurl4-openssl-dev libtomlplusplus-dev)
pkgs+=(libpq-dev libsqlite3-dev libyaml-cpp-dev)  # verify reads databases and OpenAPI documents
pkgs+=(libgraphviz-dev)  # graph --format svg draws with libgvc

if [ "$modo" != --build ]; then
  pkgs+=(libgtest-dev python3 python3-yaml clang libclang-rt-14-dev)  # unit tests, sanitizers, fuzzing
  pkgs+=(python3-jsonschema)  # the reports' JSON Schemas and the SARIF schema, in the tests
  pkgs+=(dpkg-dev file groff-base lintian mandoc zsh fish)  # packaging and install tests
  pkgs+=(neovim)  # a real LSP client for the language server test
  pkgs+=(postgresql)  # verify's tests start a real server
  pkgs+=(git)  # diff --since and compile --since read revisions; their tests make repositories
  pkgs+=(graphviz)  # the tests read the DOT with dot
  pkgs+=(pre-commit)  # the hooks of .pre-commit-hooks.yaml, run for real by a test
  pkgs+=(chromium)  # graph's Mermaid text drawn for real by the mermaid package, headless
  command -v npm >/dev/null 2>&1 || pkgs+=(nodejs npm)  # editor kit; a Node.js that bundles npm conflicts with Debian's npm
fi
if [ "$modo" = --fresh ]; then
  pkgs+=(debootstrap)
fi

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
