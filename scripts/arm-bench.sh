#!/usr/bin/env bash
# Guest instructions and the console's cycles per frame of an ARM build,
# counted by our qemu cycle model (tools/qemu-plugin/cycle_model.c) between
# the marks kestrin_arm_frames makes: once with 16-ms frames and once with the
# console's 60 Hz frame times (17, 17, 16 ms), side by side.
# Usage: arm-bench.sh "QEMU COMMAND" PLUGIN.so PROGRAM FRAMES "LABEL"
#   PROGRAM is a kestrin_arm_frames built for the console (its data beside it,
#   in data/); LABEL names the build in the table's title.
set -euo pipefail
qemu=$1
plugin=$(realpath "$2")
program=$(realpath "$3")
frames=$4
label=$5
out=$(dirname "$program")
penalties="20 30"

plugin_args=$plugin
for p in $penalties; do plugin_args+=",p=$p"; done

# The two runs are independent programs: run them at once.
run() {
  local name=$1 times=$2
  (cd "$out/data" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    $qemu -plugin "$plugin_args" -d plugin -D "$out/arm_frames.$name.log" "$program" "$frames" "$times" \
    | grep '^arm_frames:' > "$out/arm_frames.$name.out")
}
run 16ms 16 &
fixed=$!
run 60hz 17,17,16 &
sixty=$!
wait $fixed
wait $sixty

# Only the main thread makes marks, and the counts are per thread. Marks
# 2r-1 and 2r bracket what load r counts: a whole frame, or for the pieces
# each stretch of a frame that belongs to the piece (several per frame), or
# one present, or one buffer of mixing. A row is the load's sum over the
# frames the program reports, per frame.
summary() {
  awk -v penalties="$penalties" '
    FNR == NR {
      if ($2 == "load") want[$3] = $5
      if ($2 == "hard" && $4 == "particles") printf "particles %d\n", $5
      if ($2 == "mix") printf "mix %d %d %d\n", $4, $7, $9
      if ($2 == "present") printf "present_bytes %d\n", $4
      next
    }
    $1 == "cycle_model:" && $2 == "mark" {
      tag = $3; r = int((tag + 1) / 2)
      if (tag % 2) { bi[r] = $7; bm[r] = $9; b1[r] = $11; b2[r] = $12; next }
      di = $7 - bi[r]; dm = $9 - bm[r]; d1 = $11 - b1[r]; d2 = $12 - b2[r]
      si[r] += di; sm[r] += dm; s1[r] += d1; s2[r] += d2; cnt[r]++
      if (di > wi[r]) wi[r] = di
      if (d1 > w1[r]) w1[r] = d1
      if (d2 > w2[r]) w2[r] = d2
      if (dm > wm[r]) wm[r] = dm
    }
    END {
      for (r = 1; r <= 13; r++) {
        if (cnt[r] == 0 || want[r] == 0 || cnt[r] < want[r]) { print "missing " r; continue }
        printf "load %d %d %.0f %.0f %.0f %.0f %.0f %.0f %.0f %.0f\n", r, want[r], si[r] / want[r], s1[r] / want[r],
          s2[r] / want[r], sm[r] / want[r], wi[r], w1[r], w2[r], wm[r]
      }
    }' "$out/arm_frames.$1.out" "$out/arm_frames.$1.log"
}
summary 16ms > "$out/arm_frames.16ms.sum"
summary 60hz > "$out/arm_frames.60hz.sum"
if grep -q '^missing' "$out/arm_frames.16ms.sum" "$out/arm_frames.60hz.sum"; then
  echo "arm-bench: marks missing in $out/arm_frames.*.log:"
  grep -h '^missing' "$out/arm_frames.16ms.sum" "$out/arm_frames.60hz.sum"
  exit 1
fi

awk -v label="$label" '
  BEGIN {
    name[10] = "row copy of the background (the unit)"; name[1] = "SDL full-screen background blit"
    name[2] = "typical self-running battle"; name[8] = "  bfield_update"; name[9] = "  bfield_draw"
    name[3] = "saturated field"; name[4] = "  particles_update"; name[5] = "  particles_draw"
    name[6] = "  units_update + units_draw"; name[7] = "  shots_update + shots_draw"
    name[11] = "hard play: mean frame"
    order = "10 1 2 8 9 3 4 5 6 7 11"; n = split(order, row, " ")
    budget = 200e6 / 60
    title["16ms"] = "16-ms frames"; title["60hz"] = "60 Hz frame times (17, 17, 16 ms)"
  }
  {
    run = FILENAME; sub(/.*arm_frames\./, "", run); sub(/\.sum$/, "", run)
    if ($1 == "load") {
      r = $2; frames[run, r] = $3; insns[run, r] = $4; c20[run, r] = $5; c30[run, r] = $6; muls[run, r] = $7
      winsns[run, r] = $8; w20[run, r] = $9; w30[run, r] = $10; wmuls[run, r] = $11
    }
    if ($1 == "particles") particles[run] = $2
    if ($1 == "mix") { mix_channels = $2; mix_samples = $3; mix_rate = $4 }
    if ($1 == "present_bytes") present_bytes = $2
  }
  function line(what, f, i, m20, m30, unit) {
    printf "  %-38s %6d %12.0f %8.2f %9.2f %9.2f %8.1f%%\n", what, f, i, i / unit, m20 / 1e6, m30 / 1e6, 100 * m30 / budget
  }
  END {
    print "Per frame under qemu: guest instructions, and the ARM920T cycles of our model"
    print "(tools/qemu-plugin/cycle_model.c) with a 32-byte line fill costing P = 20 or"
    print "P = 30 cycles; the budget is 3.33 M cycles a frame (200 MHz at 60 Hz)."
    printf "Build: %s\n", label
    split("16ms 60hz", runs, " ")
    for (k = 1; k <= 2; k++) {
      u = runs[k]; unit = insns[u, 10]
      printf "\n%s\n", title[u]
      printf "  %-38s %6s %12s %8s %9s %9s %9s\n", "load", "frames", "insns/frame", "x copy", "Mcyc P=20", "Mcyc P=30", "P=30 of"
      printf "  %-38s %6s %12s %8s %9s %9s %9s\n", "", "", "", "(insns)", "", "", "budget"
      for (j = 1; j <= n; j++) { r = row[j]; line(name[r], frames[u, r], insns[u, r], c20[u, r], c30[u, r], unit) }
      line("hard play: worst frame", frames[u, 11], winsns[u, 11], w20[u, 11], w30[u, 11], unit)
      printf "  hard play: %d particles on average\n", particles[u]
    }
    u = "60hz"
    scale = mix_rate / 60 / mix_samples
    printf "\nWhat the console does besides, per frame (the 60 Hz run)\n"
    line(sprintf("present: %d bytes, uncached", present_bytes), frames[u, 12], insns[u, 12], c20[u, 12], c30[u, 12], insns[u, 10])
    line(sprintf("mixing %d channels, %.1f samples", mix_channels, mix_rate / 60), frames[u, 13], insns[u, 13] * scale,
         c20[u, 13] * scale, c30[u, 13] * scale, insns[u, 10])
    printf "  (mixed in buffers of %d samples at %d Hz; a frame is %.3f of one)\n", mix_samples, mix_rate, scale
    printf "  one full-screen copy on the console by the model: %.1f ms at P = 20, %.1f ms at P = 30 (200 MHz)\n",
      c20[u, 12] / 200e3, c30[u, 12] / 200e3
    printf "\nMultiplies are priced at their worst (the plugin cannot read registers): at most\n"
    printf "3 cycles each too many, %.0f cycles in the mean hard-play frame at 60 Hz.\n", 3 * muls[u, 11]
    printf "\nGoals at P = 30, 60 Hz frame times (update + draw), for information:\n"
    goal("hard play mean", c30[u, 11], 1.5e6)
    goal("hard play worst", w30[u, 11], 2.0e6)
    goal("typical self-running", c30[u, 2], 1.0e6)
  }
  function goal(what, got, limit) {
    printf "  %-22s %5.2f M cycles, goal <= %.1f M: %s\n", what, got / 1e6, limit / 1e6, got <= limit ? "met" : "not met"
  }' "$out/arm_frames.16ms.sum" "$out/arm_frames.60hz.sum"
