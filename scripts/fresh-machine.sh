#!/usr/bin/env bash
# The README's two commands on a fresh Debian 12, as a new user would run them:
#  1. makes a minimal Debian 12 root (debootstrap --variant=minbase bookworm,
#     from the mirror this machine's apt uses) and clones this repository's
#     HEAD into it (committed work only);
#  2. in a chroot, as root: `bash scripts/run-example.sh`, then checks that a
#     new shell finds `zararudad --version` on the PATH (/usr/local/bin);
#  3. as an ordinary user: the same command, which installs into ~/.local and
#     warns that ~/.local/bin is not on the PATH;
#  4. the second command's tool set (`scripts/install-deps.sh`, with Debian's
#     own Node.js 18 and npm) and its editor-kit step (scripts/test-editors.sh:
#     npm ci of the pinned tools, their tests, the .vsix packaging).
# The whole test suite in the chroot takes too long for CI; ZR_FRESH_FULL=1
# runs `bash scripts/test.sh` there as step 5 (FUZZ_SECONDS=0 unless set).
# Needs root, debootstrap and about 6 GB of free disk; the root is made in
# DIR (default: a new directory under /var/tmp) and removed at the end unless
# ZR_FRESH_KEEP=1. ZR_MIRROR names another Debian mirror. Each step prints its
# time; exit code 0 only when every step passes.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

[ "$(id -u)" -eq 0 ] || { echo "fresh-machine: needs root (debootstrap, chroot)" >&2; exit 2; }
command -v debootstrap >/dev/null || PATH=$PATH:/usr/sbin:/sbin
command -v debootstrap >/dev/null ||
  { echo "fresh-machine: debootstrap not installed (install-deps.sh --fresh)" >&2; exit 2; }

# The Debian mirror that this machine's apt reads: often the only registry
# that the network lets through.
espelho=${ZR_MIRROR:-}
if [ -z "$espelho" ]; then
  espelho=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
                /etc/apt/sources.list.d/*.sources 2>/dev/null |
            sed -e 's/#.*//' | grep -o 'https\?://[^ ]*/debian/\?\( \|$\)' |
            head -n 1 | tr -d ' ' || true)
fi
espelho=${espelho:-http://deb.debian.org/debian}
espelho=${espelho%/}
seguranca=${espelho%/debian}/debian-security

dir=${1:-$(mktemp -d /var/tmp/zararudad-fresh.XXXXXX)}
mkdir -p "$dir"
raiz=$dir/root
arvore=/home/novato/zararudad

desmontar() {
  for m in "$raiz/dev/pts" "$raiz/proc"; do
    if mountpoint -q "$m" 2>/dev/null; then umount -l "$m" || true; fi
  done
}
limpar() {
  desmontar
  if [ "${ZR_FRESH_KEEP:-0}" = 1 ]; then
    echo "fresh-machine: the root is kept in $raiz"
  elif grep -q " $raiz/" /proc/mounts; then
    # Never remove through a mount point that is still there.
    echo "fresh-machine: $raiz still has mounts; not removed" >&2
  else
    rm -rf "$dir"
  fi
}
trap limpar EXIT
trap 'exit 143' TERM INT HUP

falhas=0
inicio_total=$(date +%s)
passo() {  # passo NAME COMMAND...: runs one step, prints its time and result
  # (set -e does not reach into a function called as a condition: each step
  # returns its own failures)
  local nome=$1; shift
  local t0; t0=$(date +%s)
  echo "=== fresh-machine: $nome"
  if "$@"; then
    echo "=== fresh-machine: $nome: ok ($(( $(date +%s) - t0 )) s)"
  else
    echo "=== fresh-machine: $nome: FAILED ($(( $(date +%s) - t0 )) s)" >&2
    falhas=$((falhas + 1))
    return 1
  fi
}
# A command in the chroot, with the environment of a new root shell.
no_chroot() {
  chroot "$raiz" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "$1"
}
como_usuario() {
  chroot "$raiz" /usr/bin/env -i HOME=/home/novato TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/bin:/usr/bin:/bin \
    /usr/sbin/runuser -u novato -- bash -c "$1"
}

criar_raiz() {
  debootstrap --variant=minbase bookworm "$raiz" "$espelho" >"$dir/debootstrap.log" 2>&1 ||
    { tail -n 20 "$dir/debootstrap.log" >&2; return 1; }
  cat >"$raiz/etc/apt/sources.list" <<FIM
deb $espelho bookworm main
deb $espelho bookworm-updates main
deb $seguranca bookworm-security main
FIM
  # This site's own certificate authorities (a proxy that inspects TLS, say),
  # which ca-certificates adds to the chroot's store when it is installed.
  if compgen -G '/usr/local/share/ca-certificates/*.crt' >/dev/null; then
    mkdir -p "$raiz/usr/local/share/ca-certificates" &&
      cp /usr/local/share/ca-certificates/*.crt "$raiz/usr/local/share/ca-certificates/" || return 1
  fi
  cp /etc/resolv.conf "$raiz/etc/resolv.conf" &&
    mount -t proc proc "$raiz/proc" &&
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$raiz/dev/pts" || return 1
  # The clone a new user would make, at this tree's commit, in the home of
  # the ordinary user of step 3 so that its build can be reused there.
  chroot "$raiz" useradd -m -s /bin/bash novato &&
    git clone -q --no-checkout "$repo" "$raiz$arvore" &&
    git -C "$raiz$arvore" checkout -q --detach "$(git -C "$repo" rev-parse HEAD)"
}

primeiro_comando() {
  no_chroot "cd $arvore && bash scripts/run-example.sh" | tee "$dir/run-example.log" || return 1
  # A new shell, as the user would open next.
  local onde
  onde=$(no_chroot 'command -v zararudad && zararudad --version') || return 1
  echo "$onde"
  grep -qx /usr/local/bin/zararudad <<<"$onde" || { echo "not in /usr/local/bin: $onde" >&2; return 1; }
  grep -q 'installed in /usr/local/bin' "$dir/run-example.log" ||
    { echo "run-example.sh did not say where it installed" >&2; return 1; }
}

como_usuario_comum() {
  # The tree and the build of root's run become the user's: this run only
  # finds the program up to date and installs it.
  chroot "$raiz" chown -R novato: "$arvore" || return 1
  local saida
  saida=$(como_usuario "cd $arvore && bash scripts/run-example.sh 2>&1") ||
    { echo "$saida" | tail -n 20 >&2; return 1; }
  echo "$saida" | tail -n 4
  grep -q 'installed in /home/novato/.local/bin' <<<"$saida" &&
    grep -q 'WARNING: /home/novato/.local/bin is not on your PATH' <<<"$saida" ||
    { echo "the user's install was not reported as expected" >&2; return 1; }
  como_usuario '~/.local/bin/zararudad --version'
}

segundo_comando() {
  no_chroot "cd $arvore && bash scripts/install-deps.sh" || return 1
  local node
  node=$(no_chroot 'node --version') || return 1
  echo "Node.js in the chroot: $node (npm $(no_chroot 'npm --version'))"
  no_chroot "cd $arvore && bash scripts/test-editors.sh"
}

suite_inteira() {
  no_chroot "cd $arvore && FUZZ_SECONDS=${FUZZ_SECONDS:-0} bash scripts/test.sh"
}

echo "fresh-machine: Debian 12 root in $raiz from $espelho"
passo "debootstrap and clone" criar_raiz || exit 1
passo "first command as root (run-example.sh, zararudad on the PATH)" primeiro_comando || true
passo "first command as a user (~/.local)" como_usuario_comum || true
passo "second command: test tools and the editor kit with Debian's Node.js" segundo_comando || true
if [ "${ZR_FRESH_FULL:-0}" = 1 ]; then
  passo "second command in full (scripts/test.sh)" suite_inteira || true
fi

echo "fresh-machine: $(( $(date +%s) - inicio_total )) s in all"
if ((falhas > 0)); then
  echo "fresh-machine: $falhas step(s) failed" >&2
  exit 1
fi
echo "fresh-machine: all steps passed"
