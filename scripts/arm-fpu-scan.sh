#!/usr/bin/env bash
# Fails when one of our ARM programs holds a VFP or NEON instruction: qemu's
# ARM926 runs them without a word, the console's CPU has no FPU and traps on
# the first one. The disassembly is read, not only the build attributes: an
# object with its attributes stripped, or hand-written assembly, would slip
# past those.
# Usage: arm-fpu-scan.sh CROSS_PREFIX [--self-check] FILE_OR_DIR...
#   A directory stands for the ARM ELF files directly inside it.
#   --self-check first proves the scan on two small objects of its own: one
#   built for a VFP must be caught, the same built soft-float must pass.
set -euo pipefail

cross=${1:?usage: arm-fpu-scan.sh CROSS_PREFIX [--self-check] FILE_OR_DIR...}
shift
objdump=${cross}objdump
readelf=${cross}readelf

# Every VFP and NEON mnemonic of the unified syntax starts with v, those of
# the older VFP syntax with f (fldd, fmrx, fmstat ...); no core ARM or Thumb
# instruction starts with either. Any access to coprocessors 10 and 11 is the
# VFP's too, whatever the disassembler calls it.
insn_pattern='^([vf][a-z]|(ldc|stc|cdp|mcr|mrc|mcrr|mrrc)2?[a-z]*[[:space:]]+p?1[01],)'
# The one exception, by exact name: the static unwinder from libgcc_eh (a
# program linked with -static-libgcc or -static) carries routines that save
# and restore VFP registers. The unwinder calls them only for a frame whose
# unwind table says it saved VFP registers, which no soft-float frame does.
allowed_functions='^__gnu_Unwind_(Save|Restore)_VFP(_D|_D_16_to_31)?$'

is_arm_elf() {
  [[ -f "$1" ]] && "$readelf" -h "$1" 2>/dev/null | grep -Eq '^ *Machine: +ARM$'
}

# Prints "file: function: instruction" for each VFP or NEON instruction (the
# first 20), and the attributes that claim an FPU or SIMD; false when any.
scan_one() {
  local file=$1 found
  found=$("$objdump" -d --no-show-raw-insn "$file" |
    awk -F'\t' -v pat="$insn_pattern" -v allowed="$allowed_functions" -v file="$file" '
    /^[0-9a-f]+ <.*>:$/ { fn = $0; sub(/^[0-9a-f]+ </, "", fn); sub(/>:$/, "", fn); next }
    $1 ~ /^ *[0-9a-f]+:$/ && NF >= 2 && fn !~ allowed {
      insn = $2 (NF >= 3 ? " " $3 : "")
      if (insn ~ pat) { n++; if (n <= 20) print file ": " fn ": " insn }
    }
    END { if (n > 20) print file ": ... " n " in all" }')
  local claims
  claims=$("$readelf" -A "$file" | grep -E 'Tag_(FP_arch|Advanced_SIMD_arch|VFP_arch|NEON_arch):' |
    sed "s|^ *|$file: attribute |" || true)
  [[ -z "$found" && -z "$claims" ]] && return 0
  [[ -n "$found" ]] && echo "$found"
  [[ -n "$claims" ]] && echo "$claims"
  return 1
}

self_check() {
  local dir
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' RETURN
  cat >"$dir/probe.c" <<'EOF'
double probe(double a, double b) { return a * b + (double)(int)a; }
EOF
  "${cross}gcc" -O2 -c -march=armv5te -mfpu=vfp -mfloat-abi=softfp "$dir/probe.c" -o "$dir/vfp.o"
  "${cross}gcc" -O2 -c -march=armv5te -mfloat-abi=soft "$dir/probe.c" -o "$dir/soft.o"
  # Without its attributes only the instructions tell; and the unwinder's
  # exception covers its own routines only, not a name that starts alike.
  "${cross}objcopy" --remove-section .ARM.attributes "$dir/vfp.o" "$dir/vfp-bare.o"
  "${cross}gcc" -O2 -c -march=armv5te -mfpu=vfp -mfloat-abi=softfp -Dprobe=__gnu_Unwind_Save_VFP_probe \
    "$dir/probe.c" -o "$dir/vfp-named.o"
  "${cross}objcopy" --remove-section .ARM.attributes "$dir/vfp-named.o"
  local probe
  for probe in vfp vfp-bare vfp-named; do
    if scan_one "$dir/$probe.o" >/dev/null; then
      echo "arm-fpu-scan: self-check failed: $probe.o holds VFP code and the scan found none"
      return 1
    fi
  done
  if ! scan_one "$dir/soft.o"; then
    echo "arm-fpu-scan: self-check failed: the soft-float build of the probe was refused"
    return 1
  fi
  echo "arm-fpu-scan: self-check: VFP objects are caught, with or without their attributes; soft-float passes"
}

if [[ "${1:-}" == "--self-check" ]]; then
  shift
  self_check
fi

files=()
for arg in "$@"; do
  if [[ -d "$arg" ]]; then
    while IFS= read -r f; do
      is_arm_elf "$f" && files+=("$f")
    done < <(find "$arg" -maxdepth 1 -type f -perm -u+x | sort)
  elif is_arm_elf "$arg"; then
    files+=("$arg")
  else
    echo "arm-fpu-scan: $arg is not an ARM ELF file"
    exit 1
  fi
done
if [[ ${#files[@]} -eq 0 ]]; then
  echo "arm-fpu-scan: no ARM program found in: $*"
  exit 1
fi

bad=0
for f in "${files[@]}"; do
  scan_one "$f" || bad=1
done
if [[ $bad -ne 0 ]]; then
  echo "arm-fpu-scan: VFP or NEON code above: the console's CPU has no FPU"
  exit 1
fi
echo "arm-fpu-scan: ${#files[@]} ARM programs, no VFP or NEON instruction"
