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
# 2r-1 and 2r bracket one frame of load r; the typical battle's update and
# drawing (loads 8, 9) are listed under it, the saturated pieces under that.
awk '
  BEGIN {
    name[1] = "floor: full-screen background blit"; name[2] = "typical self-running battle"
    name[3] = "saturated field"; name[4] = "  particles_update"; name[5] = "  particles_draw"
    name[6] = "  units_update + units_draw"; name[7] = "  shots_update + shots_draw"
    name[8] = "  bfield_update"; name[9] = "  bfield_draw"
    order = "1 2 8 9 3 4 5 6 7"; n = split(order, row, " ")
    budget = 3.3e6   # cycles per frame at 60 Hz and 200 MHz
  }
  FNR == NR { if ($2 == "load") want[$3] = $5; next }
  $1 == "insn_count:" && $2 == "mark" {
    tag = $3; r = int((tag + 1) / 2)
    if (tag % 2) begin[r] = $7; else { sum[r] += $7 - begin[r]; cnt[r]++ }
  }
  END {
    for (r = 1; r <= 9; r++)
      if (cnt[r] == 0 || cnt[r] != want[r]) { print "arm-bench: marks of load " r " missing in " FILENAME; exit 1 }
    floor = sum[1] / cnt[1]
    print "Guest instructions per frame, ARM926 (armv5te, soft-float), qemu user mode"
    printf "  %-36s %7s %12s %8s %10s\n", "load", "frames", "insns/frame", "x floor", "of budget"
    for (k = 1; k <= n; k++) {
      r = row[k]; per = sum[r] / cnt[r]
      printf "  %-36s %7d %12.0f %8.2f %9.1f%%\n", name[r], cnt[r], per, per / floor, 100 * per / budget
    }
    print "  budget: 3.3 M cycles per frame (200 MHz at 60 Hz); an instruction takes at least one cycle"
  }' "$build/arm_frames.out" "$log"
