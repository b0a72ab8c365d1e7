#!/usr/bin/env bash
# The card's relink kit: what the LGPL asks of a program linked statically
# with uClibc-ng and SDL. The game's own objects (without their debug
# information), a script that links them again with the libraries of the
# card toolchain or changed ones, our patches to those libraries and the
# licence, and a README.txt that says where the libraries' sources are.
# Usage: gp2x-relink-kit.sh BUILD_DIR TOOLCHAIN_DIR OUT_DIR
set -euo pipefail

build=${1:?usage: gp2x-relink-kit.sh BUILD_DIR TOOLCHAIN_DIR OUT_DIR}
toolchain=${2:?usage: gp2x-relink-kit.sh BUILD_DIR TOOLCHAIN_DIR OUT_DIR}
out=${3:?usage: gp2x-relink-kit.sh BUILD_DIR TOOLCHAIN_DIR OUT_DIR}
strip=$toolchain/bin/gp2x-card-strip
sources=$toolchain/sources

# What the link line of kestrin takes from the build, by the names CMake
# gave them; the kit is the same objects in the same order.
objects=(CMakeFiles/kestrin.dir/src/main/main.cpp.o libkestrin_core.a libkestrin_card_runtime.a)
for f in "${objects[@]}"; do
  [[ -f $build/$f ]] || { echo "gp2x-relink-kit: $build/$f is missing"; exit 1; }
done
version_of() {  # the Debian source package's version, from the .dsc fetched
  local dsc
  dsc=$(ls "$sources/$1"_*.dsc | head -1)
  sed -n 's/^Version: //p' "$dsc"
}

rm -rf "$out"
mkdir -p "$out"
"$strip" --strip-debug -o "$out/main.o" "$build/${objects[0]}"
"$strip" --strip-debug -o "$out/libkestrin_core.a" "$build/${objects[1]}"
"$strip" --strip-debug -o "$out/libkestrin_card_runtime.a" "$build/${objects[2]}"
cp "$sources/LGPL-2.1.txt" "$sources/uclibc-oabi.patch" "$sources/uclibc.config" "$sources/sdl-card.patch" "$out/"

cat >"$out/relink.sh" <<'EOF'
#!/bin/sh
# Links kestrin.gpe again from the objects beside this script, with the C
# library, SDL and SDL_mixer in the sysroot of a card toolchain: the one the
# game's scripts/gp2x-toolchain.sh builds, or one with libraries you changed.
# Usage: relink.sh TOOLCHAIN_DIR [OUT]   (OUT: kestrin.gpe)
set -e
toolchain=${1:?usage: relink.sh TOOLCHAIN_DIR [OUT]}
out=${2:-kestrin.gpe}
here=$(dirname "$0")
"$toolchain/bin/gp2x-card-g++" -o "$out" "$here/main.o" "$here/libkestrin_core.a" \
  -lSDL_mixer -lSDL -lm "$here/libkestrin_card_runtime.a"
"$toolchain/bin/gp2x-card-strip" "$out"
EOF
chmod 755 "$out/relink.sh"

cat >"$out/README.txt" <<EOF
Linking kestrin.gpe again
=========================

kestrin.gpe is linked statically with uClibc-ng 1.0.35 and SDL 1.2.15,
which are under the GNU Lesser General Public License 2.1 (LGPL-2.1.txt
here), and with SDL_mixer 1.2.12 (zlib licence). You may change those
libraries and link the game with your versions; this folder holds what that
takes: the game's own object files and relink.sh, which links them.

The libraries' sources are Debian's source packages, with our changes:
  uClibc-ng  uclibc-source $(dpkg-query -W -f='${Version}' uclibc-source 2>/dev/null || echo 1.0.35), file /usr/src/uClibc-ng-1.0.35.tar.xz,
             with uclibc-oabi.patch and uclibc.config here
  SDL        source package libsdl1.2 $(version_of libsdl1.2), with sdl-card.patch here
  SDL_mixer  source package sdl-mixer1.2 $(version_of sdl-mixer1.2)
(apt-get source libsdl1.2 sdl-mixer1.2 on Debian 12 fetches them.) The
game's source holds the script that builds all three for the card,
scripts/gp2x-toolchain.sh; build them, or your changed versions, with it
and run
  sh relink.sh <the toolchain folder it printed>
EOF
echo "gp2x-relink-kit: $out"
