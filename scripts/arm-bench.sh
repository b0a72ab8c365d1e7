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
counts=$(SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  $qemu -plugin "$plugin" -d plugin -D "$log" "$build/kestrin_arm_frames" "$frames" | grep '^arm_frames:')

# Only the counts of the thread that made the marks; the saturated marks come
# in pairs around each frame and are summed.
awk -v counts="$counts" '
  BEGIN { split(counts, c, " "); nf = c[3]; nt = c[5]; ns = c[7] }
  $1 == "insn_count:" && $2 == "mark" { tag = $3; n = $7
    if (tag == 1) f0 = n; else if (tag == 2) f1 = n
    else if (tag == 3) t0 = n; else if (tag == 4) t1 = n
    else if (tag == 5) s0 = n; else if (tag == 6) { sat += n - s0; sframes++ }
  }
  END {
    if (f1 == "" || t1 == "" || nf == 0 || nt == 0 || sframes != ns) {
      print "arm-bench: marks missing in the plugin log " FILENAME; exit 1
    }
    budget = 3.3e6   # cycles per frame at 60 Hz and 200 MHz
    floor = (f1 - f0) / nf; typical = (t1 - t0) / nt; saturated = sat / ns
    print "Guest instructions per frame, ARM926 (armv5te, soft-float), qemu user mode"
    printf "  %-36s %7s %12s %8s %11s\n", "load", "frames", "insns/frame", "x floor", "of budget"
    printf "  %-36s %7d %12.0f %8.2f %10.1f%%\n", "floor: full-screen background blit", nf, floor, 1, 100 * floor / budget
    printf "  %-36s %7d %12.0f %8.2f %10.1f%%\n", "typical self-running battle", nt, typical, typical / floor, 100 * typical / budget
    printf "  %-36s %7d %12.0f %8.2f %10.1f%%\n", "saturated field", ns, saturated, saturated / floor, 100 * saturated / budget
    print "  budget: 3.3 M cycles per frame (200 MHz at 60 Hz); an instruction takes at least one cycle"
  }' "$log"
