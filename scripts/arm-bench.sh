#!/usr/bin/env bash
# Guest instructions per frame of the ARM build, counted by our qemu plugin
# (tools/qemu-plugin/insn_count.c) between the marks kestrin_arm_frames makes.
# Usage: arm-bench.sh "QEMU COMMAND" PLUGIN.so ARM_BUILD_DIR FRAMES
set -euo pipefail
qemu=$1
plugin=$(realpath "$2")
build=$(realpath "$3")
frames=$4
log="$build/arm_frames.insn.log"

cd "$build/data"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  $qemu -plugin "$plugin" -d plugin -D "$log" "$build/kestrin_arm_frames" "$frames" \
  | grep '^arm_frames:' > "$build/arm_frames.out"

# Only the main thread makes marks, and the counts are per thread. Marks
# 2r-1 and 2r bracket what load r counts: a whole frame, or for the pieces
# each stretch of a frame that belongs to the piece (several per frame).
# A row is the load's sum over the frames the program reports.
awk '
  BEGIN {
    name[10] = "row copy of the background (the unit)"; name[1] = "SDL full-screen background blit"
    name[2] = "typical self-running battle"; name[8] = "  bfield_update"; name[9] = "  bfield_draw"
    name[3] = "saturated field"; name[4] = "  particles_update"; name[5] = "  particles_draw"
    name[6] = "  units_update + units_draw"; name[7] = "  shots_update + shots_draw"
    name[11] = "hard play: mean frame"
    order = "10 1 2 8 9 3 4 5 6 7 11"; n = split(order, row, " ")
    budget = 3.3e6   # cycles per frame at 60 Hz and 200 MHz
  }
  FNR == NR {
    if ($2 == "load") want[$3] = $5
    if ($2 == "hard" && $4 == "particles") particles = $5
    next
  }
  $1 == "insn_count:" && $2 == "mark" {
    tag = $3; r = int((tag + 1) / 2)
    if (tag % 2) begin[r] = $7
    else { d = $7 - begin[r]; sum[r] += d; cnt[r]++; if (d > worst[r]) worst[r] = d }
  }
  END {
    for (k = 1; k <= n; k++) {
      r = row[k]
      if (cnt[r] == 0 || want[r] == 0 || cnt[r] < want[r]) { print "arm-bench: marks of load " r " missing in " FILENAME; exit 1 }
    }
    unit = sum[10] / want[10]
    print "Guest instructions per frame, ARM926 (armv5te, soft-float), qemu user mode"
    printf "  %-38s %7s %12s %10s %10s\n", "load", "frames", "insns/frame", "x row copy", "of budget"
    for (k = 1; k <= n; k++) {
      r = row[k]; per = sum[r] / want[r]
      printf "  %-38s %7d %12.0f %10.2f %9.1f%%\n", name[r], want[r], per, per / unit, 100 * per / budget
    }
    per = worst[11]
    printf "  %-38s %7d %12.0f %10.2f %9.1f%%\n", "hard play: worst frame", want[11], per, per / unit, 100 * per / budget
    printf "  hard play: %d particles on average\n", particles
    print "  budget: 3.3 M cycles per frame (200 MHz at 60 Hz); an instruction takes at least one cycle"
  }' "$build/arm_frames.out" "$log"
