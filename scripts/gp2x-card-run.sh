#!/usr/bin/env bash
# Runs the card build under qemu's ARMv4T core, the ti925t (never the ARM926,
# which takes ARMv5TE code the console's ARM920T traps on):
#   1. the card's check (kestrin_card_check): the pinned battle replays, the
#      chart file's reader and writer, the data's readers, the console home's
#      folders and scaler code;
#   2. the game itself.
# Both start from a folder laid out as on the card (the programs with the
# data beside them) and from another working directory, on SDL's dummy video
# and audio. The game, started without HOME, must print its banner, every
# "loading" line from its own folder, look for the chart beside itself, run
# frames until a SIGTERM asks it to quit, print its frame statistics, release
# everything and end with status 0 (the console's menu program is not there
# to be started).
# qemu starts no LinuxThreads thread (it refuses their clone without
# CLONE_THREAD), so both run on SDL's dummy audio, which the card's SDL opens
# without a mixing thread: the threaded OSS audio of the console is not
# tested here.
# Usage: gp2x-card-run.sh BUILD_DIR
set -euo pipefail

build=$(realpath "${1:?usage: gp2x-card-run.sh BUILD_DIR}")
qemu=(qemu-arm -cpu ti925t)
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Where the host has a /dev/mem the game may open (as root), it would map
# the host's physical memory at the console's register address and read
# whatever device lies there: the run hides it, or does not happen.
hide_dev_mem=()
if [[ -e /dev/mem && -r /dev/mem ]]; then
  if unshare --mount true 2>/dev/null; then
    hide_dev_mem=(unshare --mount sh -c 'mount --bind /dev/null /dev/mem && exec "$@"' hide)
  else
    echo "gp2x-card-run: /dev/mem is readable here and cannot be hidden; the game is not started"
    exit 1
  fi
fi

card=$work/card/kestrin
mkdir -p "$card" "$work/elsewhere"
cp "$build/kestrin" "$card/kestrin.gpe"
cp "$build/kestrin_card_check" "$card/"
ln -s "$build/data/gfx" "$build/data/sounds" "$card/"

echo "gp2x-card-run: kestrin_card_check under ${qemu[*]}"
(cd "$work/elsewhere" && exec "${qemu[@]}" "$card/kestrin_card_check") | tee "$work/check.log" | grep -v '^loading '
grep -q ' 0 failed$' "$work/check.log"

echo "gp2x-card-run: the game under ${qemu[*]}, SDL's dummy drivers"
(cd "$work/elsewhere" && exec env -u HOME "${hide_dev_mem[@]}" "${qemu[@]}" "$card/kestrin.gpe") >"$work/game.log" 2>&1 &
pid=$!
# The chart is read after the last resource; a few frames after it, quit.
for _ in $(seq 600); do
  grep -q 'highscore file' "$work/game.log" && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
sleep 1
kill -TERM $pid 2>/dev/null || true
status=0
wait $pid || status=$?
cat "$work/game.log"

fail() { echo "gp2x-card-run: the game $*"; exit 1; }
[[ $status == 0 ]] || fail "ended with status $status"
[[ $(head -1 "$work/game.log") == "KESTRIN v"* ]] || fail "did not print its banner first"
loaded=$(grep -c "^loading $card/.* \.\.\. ok$" "$work/game.log" || true)
[[ $loaded -ge 25 ]] || fail "printed $loaded loading lines from its own folder ending in ok"
! grep -q '^loading .*\.\.\. [^o]' "$work/game.log" || fail "could not load a resource"
grep -qx "couldn.t read highscore file: $card/.kestrin.hscr" "$work/game.log" ||
  fail "did not look for its chart beside itself"
grep -Eq '^Time: [0-9.]+, Frames: [1-9][0-9]*$' "$work/game.log" || fail "ran no frame or printed no statistics"
grep -q ' sounds deleted$' "$work/game.log" || fail "did not release its resources"
echo "gp2x-card-run: the game started, loaded $loaded files, ran frames and quit"
echo "gp2x-card-run: not tested here: the threaded OSS audio, the console's display and buttons"
