#!/bin/sh
# Proves the README's two commands on a fresh Debian 12 machine. A minimal bookworm root is made
# with debootstrap once and kept in a cache folder; each check clones a committed ref of this
# repository into a throw-away copy of that root and runs ./scripts/demo.sh, then
# ./scripts/test.sh there with chroot, as root, with a plain environment and no standard input.
# Inside, test.sh skips its sanitizer pass (ZELVARO_SKIP_SANITIZERS=1): the pass links nothing
# the plain build does not, so the check costs one plain build and run.
#
#   FRESH_REF     the committed ref to check: a branch, a tag or a commit (default main);
#                 uncommitted changes are never seen
#   FRESH_CACHE   the cache folder (default /var/cache/zelvaro-fresh): the root, the packages
#                 downloaded inside (so a warm check downloads nothing again) and the last logs
#   FRESH_MIRROR  the Debian mirror (default: the first bookworm source of the apt sources)
#   FRESH_SKIP_SANITIZERS=0  runs test.sh whole inside, its sanitizer pass too
#
# Prints one line per command (ok or FAIL, seconds) and, on a failure, the end of its log.
# Exit status: 0 both commands passed, 1 one failed, 2 no such ref or a bad FRESH_CACHE, 77 the
# check cannot run on this machine (not root, no debootstrap, mirror unreachable, mounts refused),
# said on one line.
set -eu
cd "$(dirname "$0")/.."
REPO="$(pwd -P)"
PATH="$PATH:/usr/sbin:/sbin"
REF="${FRESH_REF:-main}"
CACHE="${FRESH_CACHE:-/var/cache/zelvaro-fresh}"
INCLUDE="ca-certificates,git,sudo"
INSIDE_PATH="/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
CANNOT=77

say() { echo "fresh_check: $*"; }
cannot() { say "cannot run: $*"; exit "$CANNOT"; }

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    exec sudo -n env FRESH_REF="$REF" FRESH_CACHE="$CACHE" FRESH_MIRROR="${FRESH_MIRROR:-}" \
      FRESH_SKIP_SANITIZERS="${FRESH_SKIP_SANITIZERS:-1}" \
      "$REPO/scripts/fresh_check.sh"
  fi
  cannot "it needs root (debootstrap, mount, chroot); run it with sudo"
fi

# Everything below runs in a private mount namespace: no mount made for the check is seen by the
# machine, and none outlives the check, even when it is killed outright.
if [ -z "${FRESH_CHECK_PRIVATE:-}" ]; then
  command -v unshare >/dev/null || cannot "no unshare (util-linux) for a private mount namespace"
  unshare --mount true 2>/dev/null || cannot "a private mount namespace is not permitted here"
  FRESH_CHECK_PRIVATE=1 exec unshare --mount --propagation private "$REPO/scripts/fresh_check.sh"
fi

commit=""
for r in "$REF" "origin/$REF"; do
  commit="$(git -c safe.directory="$REPO" -C "$REPO" rev-parse --verify --quiet "$r^{commit}")" && break
done
if [ -z "$commit" ]; then
  say "no commit named '$REF' in $REPO (set FRESH_REF to a branch, a tag or a commit)"
  exit 2
fi

mkdir -p "$CACHE" || cannot "cannot make the cache folder $CACHE"
CACHE="$(cd "$CACHE" && pwd -P)"
# The overlay's options and the mount table cannot carry these.
case "$CACHE" in
  *[[:space:],:]*)
    say "the cache folder '$CACHE' has a blank, a comma or a colon; set FRESH_CACHE to another"
    exit 2 ;;
esac
ROOT="$CACHE/bookworm-minbase"
RUN="$CACHE/run"
LOGS="$CACHE/logs"

# One check at a time on a machine: they share the root, the package cache and the logs.
exec 9>"$CACHE/lock"
if ! flock -n 9; then
  say "waiting for another fresh check on this machine"
  flock 9
fi

if ! command -v debootstrap >/dev/null; then
  say "installing debootstrap on this machine with apt-get"
  command -v apt-get >/dev/null || cannot "no debootstrap, and no apt-get to install it"
  { apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
      apt-get install -y -qq --no-install-recommends debootstrap; } \
    >"$CACHE/install-debootstrap.log" 2>&1 </dev/null ||
    cannot "no debootstrap, and apt-get could not install it ($CACHE/install-debootstrap.log)"
fi

# The first bookworm source that apt uses: one-line sources first, then deb822 .sources files.
mirror_of_apt_sources() {
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -r "$f" ] || continue
    awk '$1 == "deb" {
           i = 2
           if ($2 ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
           if ($(i + 1) == "bookworm") { print $i; exit }
         }' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -r "$f" ] || continue
    awk 'function flush() {
           if ((" " types " ") ~ / deb / && (" " suites " ") ~ / bookworm / && enabled != "no" &&
               uris != "") { split(uris, u, " "); print u[1]; exit }
           types = suites = uris = enabled = ""
         }
         /^[ \t]*#/ { next }
         /^[ \t]*$/ { flush(); next }
         { key = tolower($1); $1 = "" }
         key == "types:" { types = $0 }
         key == "suites:" { suites = $0 }
         key == "uris:" { uris = $0 }
         key == "enabled:" { enabled = tolower($2) }
         END { flush() }' "$f"
  done
}
MIRROR="${FRESH_MIRROR:-$(mirror_of_apt_sources | grep -E '^(https?|ftp|file):' | head -n 1)}"
MIRROR="${MIRROR%/}"
[ -n "$MIRROR" ] || cannot "no bookworm source in /etc/apt/sources.list(.d); set FRESH_MIRROR"
if command -v wget >/dev/null; then
  wget -q -O /dev/null --timeout=20 --tries=2 "$MIRROR/dists/bookworm/Release" 2>/dev/null ||
    cannot "the mirror $MIRROR cannot be reached"
fi

# The root is made into a folder of its own and renamed when complete: a root left by a killed
# debootstrap is never reused. The stamp remakes it when the way it is made changes.
stamp="debootstrap --variant=minbase --include=$INCLUDE bookworm"
if [ ! -d "$ROOT" ] || [ "$(cat "$CACHE/root.stamp" 2>/dev/null)" != "$stamp" ]; then
  say "making a minimal Debian 12 root from $MIRROR (once; later checks reuse it)"
  rm -rf --one-file-system "$ROOT.new" "$ROOT"
  start="$(date +%s)"
  # shellcheck disable=SC2086  # the stamp is the command
  $stamp "$ROOT.new" "$MIRROR" >"$CACHE/debootstrap.log" 2>&1 </dev/null || {
    tail -n 5 "$CACHE/debootstrap.log" | sed 's/^/  /'
    cannot "debootstrap failed ($CACHE/debootstrap.log)"
  }
  mv "$ROOT.new" "$ROOT"
  echo "$stamp" >"$CACHE/root.stamp"
  say "root made in $(( $(date +%s) - start )) s: $ROOT"
fi

MOUNTED=""   # newest first, so that they are unmounted in reverse
CHILD=""     # the session of the command running inside
mount_at() { # TARGET MOUNT-ARGUMENTS...
  target="$1"
  shift
  mount "$@" "$target" || return 1
  MOUNTED="$target
$MOUNTED"
}

mounts_under() { awk -v p="$1" '$5 == p || index($5, p "/") == 1 { print $5 }' /proc/self/mountinfo; }

inside_pids() {
  for d in /proc/[0-9]*; do
    [ "$(readlink "$d/root" 2>/dev/null)" = "$RUN/root" ] && echo "${d#/proc/}"
  done
  return 0
}

end_processes() {
  [ -z "$CHILD" ] || kill -TERM -- "-$CHILD" 2>/dev/null || true
  # Whatever left the command's session (a daemon, a server) is found by its root.
  pids="$(inside_pids)"
  [ -n "$pids" ] || return 0
  # shellcheck disable=SC2086
  kill -TERM $pids 2>/dev/null || true
  i=0
  while [ -n "$(inside_pids)" ] && [ "$i" -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
  pids="$(inside_pids)"
  # shellcheck disable=SC2086
  [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
}

cleanup() {
  status=$?
  trap - EXIT INT TERM
  end_processes
  old_ifs="$IFS"
  IFS='
'
  for t in $MOUNTED; do
    umount "$t" 2>/dev/null || umount -l "$t" 2>/dev/null || say "could not unmount $t"
  done
  IFS="$old_ifs"
  if [ -z "$(mounts_under "$RUN")" ]; then
    rm -rf --one-file-system "$RUN"
  else
    say "left $RUN in place: something is still mounted there"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'say interrupted; exit 130' INT
trap 'say terminated; exit 143' TERM

[ -z "$(mounts_under "$RUN")" ] || cannot "something is still mounted under $RUN"
rm -rf --one-file-system "$RUN"
mkdir -p "$RUN/upper" "$RUN/work" "$RUN/root" "$LOGS" "$CACHE/archives/partial"
rm -f "$LOGS"/*.log
if ! mount_at "$RUN/root" -t overlay overlay \
    -o "lowerdir=$ROOT,upperdir=$RUN/upper,workdir=$RUN/work" 2>/dev/null; then
  say "no overlay file system here; working on a copy of the root"
  cp -a "$ROOT/." "$RUN/root/"
fi
M="$RUN/root"
mount_at "$M/proc" -t proc proc || cannot "mounting /proc for the root is not permitted"
mount_at "$M/sys" -t sysfs sysfs || cannot "mounting /sys for the root is not permitted"
mount_at "$M/dev" --bind /dev || cannot "mounting /dev for the root is not permitted"
mount_at "$M/dev/pts" --bind /dev/pts || cannot "mounting /dev/pts for the root is not permitted"
# Shared memory of its own (Qt's and Xvfb's), not the machine's.
mount_at "$M/dev/shm" -t tmpfs -o mode=1777,nosuid,nodev tmpfs ||
  cannot "mounting /dev/shm for the root is not permitted"
mount_at "$M/var/cache/apt/archives" --bind "$CACHE/archives" ||
  cannot "mounting the package cache for the root is not permitted"

cp -L /etc/resolv.conf "$M/etc/resolv.conf" 2>/dev/null || true
echo "deb $MIRROR bookworm main" >"$M/etc/apt/sources.list"
git -c safe.directory="$REPO" clone --quiet --no-hardlinks --no-checkout "$REPO" "$M/root/zelvaro"
git -C "$M/root/zelvaro" checkout --quiet --detach "$commit"
say "checking $REF at $(git -C "$M/root/zelvaro" log -1 --format='%h %s' | cut -c 1-72)"

FAILED=0
run_inside() { # LOG-NAME COMMAND
  log="$LOGS/$1.log"
  start="$(date +%s)"
  setsid chroot "$M" /usr/bin/env -i HOME=/root PATH="$INSIDE_PATH" \
    /bin/sh -c "cd /root/zelvaro && $2" </dev/null >"$log" 2>&1 9>&- &
  CHILD=$!
  status=0
  wait "$CHILD" || status=$?
  CHILD=""
  seconds=$(( $(date +%s) - start ))
  if [ "$status" -eq 0 ]; then
    say "ok   $2 ($seconds s)"
  else
    say "FAIL $2 ($seconds s, exit $status); the end of $log:"
    tail -n 25 "$log" | sed 's/^/  /'
    # A failed test's own lines lie far above ctest's closing summary.
    failures="$(grep -B1 -A2 ': Failure$' "$log" | head -n 40)"
    [ -z "$failures" ] || { say "the failures of the tests:"; echo "$failures" | sed 's/^/  /'; }
    FAILED=1
  fi
}
run_inside demo "./scripts/demo.sh"
run_inside test "ZELVARO_SKIP_SANITIZERS=${FRESH_SKIP_SANITIZERS:-1} ./scripts/test.sh"

# ctest counts a skipped test as passed; a skip on the fresh root may mean a missing package.
last="$M/root/zelvaro/build/Testing/Temporary/LastTest.log"
if [ -f "$last" ]; then
  cp "$last" "$LOGS/ctest.log"
  skipped="$(sed -n 's/^\[  SKIPPED \] \([^ ]*\) ([0-9]* ms)$/\1/p' "$last" | sort -u)"
  [ -z "$skipped" ] ||
    say "skipped inside ($LOGS/ctest.log): $(echo "$skipped" | tr '\n' ' ')"
fi
exit "$FAILED"
