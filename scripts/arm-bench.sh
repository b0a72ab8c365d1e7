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
  $qemu -plugin "$plugin" -d plugin -D "$log" "$build/kestrin_arm_frames" "$frames" >/dev/null

# Only the main thread's counts (the thread that made the marks); the
# saturated marks come in pairs around each frame and are summed.
awk -v frames="$frames" '
  $1 == "insn_count:" && $2 == "mark" { tag = $3; n = $7
    if (tag == 1) f0 = n; else if (tag == 2) f1 = n
    else if (tag == 3) t0 = n; else if (tag == 4) t1 = n
    else if (tag == 5) s0 = n; else if (tag == 6) { sat += n - s0; sframes++ }
  }
  END {
    if (f1 == "" || t1 == "" || sframes != frames) { print "arm-bench: marks missing in the plugin log"; exit 1 }
    budget = 3.3e6   # cycles per frame at 60 Hz and 200 MHz
    floor = (f1 - f0) / frames; typical = (t1 - t0) / frames; saturated = sat / sframes
    printf "Guest instructions per frame (ARM926, armv5te soft-float, %d frames each)\n", frames
    printf "  %-34s %12s %10s %14s\n", "load", "insns/frame", "x floor", "of 3.3 M budget"
    printf "  %-34s %12.0f %10.2f %13.1f%%\n", "floor: full-screen background blit", floor, 1, 100 * floor / budget
    printf "  %-34s %12.0f %10.2f %13.1f%%\n", "typical self-running battle", typical, typical / floor, 100 * typical / budget
    printf "  %-34s %12.0f %10.2f %13.1f%%\n", "saturated field", saturated, saturated / floor, 100 * saturated / budget
    print "  (instructions, not cycles: the console needs at least one cycle per instruction, more for loads and stores)"
  }' "$log"
