#!/usr/bin/env bash
# Checks the cycle model against the hand-counted loops of probes.S: builds
# the probes, runs them under qemu with the plugin at P = 20 and P = 30, and
# compares each loop's cycles per iteration with its "@ expect" line.
# Usage: run.sh "QEMU COMMAND" PLUGIN.so CROSS_PREFIX WORK_DIR
set -euo pipefail
qemu=$1
plugin=$(realpath "$2")
cross=$3
work=$(realpath -m "$4")
here=$(dirname "$(realpath "$0")")

mkdir -p "$work"
"${cross}gcc" -nostdlib -static -march=armv4t -marm -o "$work/probes" "$here/probes.S"
log="$work/probes.log"
$qemu -plugin "$plugin,p=20,p=30" -d plugin -D "$log" "$work/probes" > /dev/null

# Marks 4k+1..4k+4 bracket loop k run N1 and N2 times; its cycles per
# iteration are the difference of the two spans over N2 - N1.
awk '
  FNR == NR {
    if ($1 == "@" && $2 == "expect") { name[$3] = $4; want20[$3] = $5; want30[$3] = $6; n++ }
    if ($1 == "run") { gsub(",", ""); n1[$2] = $4; n2[$2] = $5 }
    next
  }
  $1 == "cycle_model:" && $2 == "mark" { c20[$3] = $11; c30[$3] = $12 }
  END {
    bad = 0
    printf "%-4s %-16s %10s %10s %10s %10s\n", "loop", "class", "P=20 want", "got", "P=30 want", "got"
    for (k = 1; k <= n; k++) {
      if (!(k in n1) || !((4 * k + 4) in c20)) { print "cycle model: loop " k " did not run"; bad = 1; continue }
      d = n2[k] - n1[k]
      got20 = ((c20[4*k+4] - c20[4*k+3]) - (c20[4*k+2] - c20[4*k+1])) / d
      got30 = ((c30[4*k+4] - c30[4*k+3]) - (c30[4*k+2] - c30[4*k+1])) / d
      flag = (got20 == want20[k] && got30 == want30[k]) ? "" : "   <- differs"
      if (flag != "") bad = 1
      printf "%-4d %-16s %10d %10g %10d %10g%s\n", k, name[k], want20[k], got20, want30[k], got30, flag
    }
    if (bad) { print "cycle model: FAILED"; exit 1 }
    print "cycle model: all " n " loops as counted by hand"
  }' "$here/probes.S" "$log"
