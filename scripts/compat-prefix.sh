#!/usr/bin/env bash
# Unpacks the SDL 1.2 that today's distributions ship, the compatibility
# layer over SDL 2 (sdl12-compat), into a private prefix: the library, its
# -dev package (headers, sdl.pc) and SDL 2's runtime, from Debian's archive.
# They are only downloaded and extracted: the compat -dev package conflicts
# with the classic libsdl1.2-dev the normal build uses. What SDL 2 itself
# loads comes with the base group (SDL_mixer's dependencies pull it in).
# Downloads are cached; a finished prefix is kept.
# Usage: compat-prefix.sh PREFIX_DIR [DEB_CACHE_DIR]
set -euo pipefail

prefix=$(realpath -m "${1:?usage: compat-prefix.sh PREFIX_DIR [DEB_CACHE_DIR]}")
debs=$(realpath -m "${2:-$prefix.debs}")
stamp="$prefix/.complete"
multiarch=$(gcc -print-multiarch)
libdir="$prefix/usr/lib/$multiarch"

packages=(libsdl1.2-compat libsdl1.2-compat-dev libsdl1.2-compat-shim libsdl2-2.0-0)

if ! apt-cache show libsdl1.2-compat >/dev/null 2>&1; then
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  echo "compat-prefix: apt-get update"
  $sudo apt-get update -qq
fi
# The stamp names the packages and the versions the archive offers: a newer
# compat layer or SDL 2 builds the prefix anew.
want_line=""
for p in "${packages[@]}"; do
  want_line+="$p=$(apt-cache policy "$p" | awk '/Candidate:/ {print $2}') "
done
if [[ -f "$stamp" && "$(cat "$stamp")" == "$want_line" ]]; then
  exit 0
fi

mkdir -p "$debs"
cd "$debs"
missing=()
for p in "${packages[@]}"; do
  v=$(apt-cache policy "$p" | awk '/Candidate:/ {print $2}')
  compgen -G "${p}_${v#*:}_*.deb" >/dev/null || missing+=("$p=$v")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "compat-prefix: downloading ${missing[*]} into $debs"
  # As root apt warns that it downloads unsandboxed into a directory of ours.
  if ! said=$(apt-get download -qq "${missing[@]}" 2>&1); then
    echo "$said"
    echo "compat-prefix: apt-get download failed"
    exit 1
  fi
  grep -v unsandboxed <<<"$said" || true
fi

echo "compat-prefix: unpacking ${packages[*]} into $prefix"
rm -rf "$prefix"
mkdir -p "$prefix"
for p in "${packages[@]}"; do
  v=$(apt-cache policy "$p" | awk '/Candidate:/ {print $2}')
  dpkg-deb -x "$debs/${p}_${v#*:}_"*.deb "$prefix"
done

# sdl.pc names /usr; point it at the prefix (a file of its own, not the link).
pc="$libdir/pkgconfig/sdl12_compat.pc"
rm -f "$libdir/pkgconfig/sdl.pc"
sed -e "s|^prefix=.*|prefix=$prefix/usr|" -e "s|^libdir=.*|libdir=$libdir|" \
    -e "s|^includedir=.*|includedir=$prefix/usr/include|" "$pc" > "$libdir/pkgconfig/sdl.pc"

for f in "$libdir/libSDL.so" "$libdir/libSDL-1.2.so.0" "$libdir/libSDL2-2.0.so.0" \
         "$prefix/usr/include/SDL/SDL.h" "$libdir/pkgconfig/sdl.pc"; do
  [[ -e "$f" ]] || { echo "compat-prefix: $f missing after unpacking"; exit 1; }
done
echo "$want_line" > "$stamp"
echo "compat-prefix: ready"
