#!/usr/bin/env bash
# Builds an armel sysroot (SDL 1.2, SDL_mixer 1.2, libstdc++, GoogleTest and
# everything they load at run time) from Debian's armel packages, unpacked
# side by side. The packages cannot be installed next to the host's (shared
# packages differ in version between the architectures), so they are only
# downloaded and extracted. Downloads are cached; a finished sysroot is kept.
# Usage: arm-sysroot.sh SYSROOT_DIR [DEB_CACHE_DIR]
set -euo pipefail

sysroot=$(realpath -m "${1:?usage: arm-sysroot.sh SYSROOT_DIR [DEB_CACHE_DIR]}")
debs=$(realpath -m "${2:-$sysroot.debs}")
stamp="$sysroot/.complete"

# What the game and its tests load at run time, and what they build against.
runtime=(libsdl1.2debian:armel libsdl-mixer1.2:armel libstdc++6:armel libatomic1:armel)
devel=(libsdl1.2-dev:armel libsdl-mixer1.2-dev:armel libgtest-dev:armel)

# The stamp names the packages asked for: a changed list builds anew.
want_line="${runtime[*]} ${devel[*]}"
if [[ -f "$stamp" && "$(cat "$stamp")" == "$want_line" ]]; then
  exit 0
fi

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi

# apt only offers armel packages once dpkg knows the architecture.
if ! dpkg --print-foreign-architectures | grep -qx armel; then
  echo "arm-sysroot: adding the armel architecture to dpkg"
  $sudo dpkg --add-architecture armel
fi
if ! apt-cache show libsdl1.2debian:armel >/dev/null 2>&1; then
  echo "arm-sysroot: apt-get update for armel"
  $sudo apt-get update -qq
fi

# The run-time closure: every package reachable through Depends and
# Pre-Depends (all alternatives, so whichever one a library picks is there).
# Virtual packages print as <name> and are skipped; their providers follow.
mapfile -t closure < <(apt-cache depends --recurse --no-recommends --no-suggests \
    --no-conflicts --no-breaks --no-replaces --no-enhances "${runtime[@]}" \
  | grep -v '^ ' | grep -v '^<' | sort -u)
# Arch-all packages carry nothing a program loads. The SDL 1.2 compatibility
# layer (on top of SDL 2) is an alternative to the classic library and ships
# the same soname: it must not shadow the library we build against.
wanted=()
for p in "${closure[@]}" "${devel[@]}"; do
  case "$p" in
    libsdl1.2-compat*) continue ;;
    *:armel) wanted+=("$p") ;;
  esac
done

mkdir -p "$debs"
cd "$debs"
missing=()
for p in "${wanted[@]}"; do
  name=${p%:armel}
  compgen -G "${name}_*_armel.deb" >/dev/null || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "arm-sysroot: downloading ${#missing[@]} armel packages into $debs"
  apt-get download -qq "${missing[@]}"
fi

echo "arm-sysroot: unpacking ${#wanted[@]} packages into $sysroot"
rm -rf "$sysroot"
mkdir -p "$sysroot"
for p in "${wanted[@]}"; do
  name=${p%:armel}
  for deb in "${name}"_*_armel.deb; do
    dpkg-deb -x "$deb" "$sysroot"
  done
done

# Absolute symlinks in the packages (libfoo.so -> /lib/...) would point into
# the host; make them relative to the sysroot.
while IFS= read -r link; do
  target=$(readlink "$link")
  if [[ "$target" == /* ]]; then
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$sysroot$target")" "$link"
  fi
done < <(find "$sysroot" -type l)

for f in usr/lib/arm-linux-gnueabi/libSDL.so usr/lib/arm-linux-gnueabi/libSDL_mixer.so \
         usr/lib/arm-linux-gnueabi/libatomic.so.1 \
         usr/lib/arm-linux-gnueabi/libgtest.a lib/ld-linux.so.3; do
  [[ -e "$sysroot/$f" ]] || { echo "arm-sysroot: $f missing after unpacking"; exit 1; }
done
echo "$want_line" > "$stamp"
echo "arm-sysroot: ready"
