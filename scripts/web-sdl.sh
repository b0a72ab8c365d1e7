#!/usr/bin/env bash
# The browser build's libraries: classic SDL 1.2.15 and SDL_mixer 1.2.12 from
# Debian's source packages, with our video and audio drivers and timer
# (scripts/web-sdl/), and GoogleTest from Debian's googletest sources, all
# compiled with emcc into a folder outside the clone:
#   ${XDG_CACHE_HOME:-~/.cache}/kestrin/web-sdl-<stamp>/{include,lib}
# The stamp covers this script, our parts, the compiler and the GoogleTest
# sources, so a change to any of them builds anew; otherwise the folder is
# kept from the last time.
# The sources come through apt-get source with apt state of our own (its
# lists, cache and deb-src entries derived from the system's), so the
# system's apt is not touched. Built in a temporary folder and renamed into
# place at the end: an interrupted build leaves nothing half made.
# Usage: web-sdl.sh          build if needed, then print the folder
#        web-sdl.sh --where  only print the folder
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
parts="$here/web-sdl"
SDL_VERSION=1.2.15
MIXER_VERSION=1.2.12
GTEST_SOURCE=/usr/src/googletest
# Debian's emcc finds its JS parser (acorn) among Debian's node modules.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
jobs="${JOBS:-$(nproc)}"
(( jobs > 8 )) && jobs=8

compiler="$(emcc --version 2>/dev/null | head -1 || true)"
[[ -n $compiler ]] || { echo "web-sdl: emcc not found (scripts/bootstrap.sh web installs it)"; exit 1; }
stamp="$( { echo "$compiler"; cat "$0" "$parts"/* "$GTEST_SOURCE/CMakeLists.txt"; } | sha256sum | cut -c1-16)"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/kestrin"
dest="$cache/web-sdl-$stamp"
if [[ ${1:-} == --where ]]; then
  echo "$dest"
  exit 0
fi
if [[ -f $dest/lib/libSDL.a && -f $dest/lib/libSDL_mixer.a && -f $dest/lib/libgtest.a ]]; then
  echo "$dest"
  exit 0
fi

mkdir -p "$cache"
work="$(mktemp -d "$cache/.web-sdl-build.XXXXXX")"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
mkdir -p "$prefix/include/SDL" "$prefix/lib/pkgconfig"

# --- the sources, through apt state of our own ---
apt="$work/apt"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d" "$apt/empty"
# deb-src entries for every deb entry of the system's, with its options
# (signed-by and the like) kept.
for f in /etc/apt/sources.list.d/*.sources; do
  [[ -f $f ]] || continue
  sed -E 's/^(Types:).*\bdeb\b.*$/\1 deb-src/' "$f" > "$apt/sources.list.d/$(basename "$f")"
done
{
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $f ]] || continue
    sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f"
  done
} > "$apt/sources.list"
apt_opts=(
  -o "Dir::State::Lists=$apt/lists"
  -o "Dir::Cache=$apt/cache"
  -o "Dir::Etc::SourceList=$apt/sources.list"
  -o "Dir::Etc::SourceParts=$apt/sources.list.d"
  -o "Dir::Etc::PreferencesParts=$apt/empty"
  -o "APT::Sandbox::User=$(id -un)"
  -o "Acquire::Languages=none"
  -o "Debug::NoLocking=1"
)
echo "web-sdl: fetching the sources of libsdl1.2 and sdl-mixer1.2"
apt-get "${apt_opts[@]}" update -qq
mkdir -p "$work/src"
(cd "$work/src" && apt-get "${apt_opts[@]}" source -qq libsdl1.2 sdl-mixer1.2 > /dev/null)
sdl_src="$(echo "$work"/src/libsdl1.2-$SDL_VERSION*/)"
mixer_src="$(echo "$work"/src/sdl-mixer1.2-$MIXER_VERSION*/)"
[[ -d $sdl_src && -d $mixer_src ]] || {
  echo "web-sdl: Debian's sources are not SDL $SDL_VERSION and SDL_mixer $MIXER_VERSION:"
  ls "$work/src"
  exit 1
}

# --- classic SDL with our drivers ---
(cd "$sdl_src" && patch -p1 -s < "$parts/sdl-web.patch")
cp "$parts/SDL_config.h" "$sdl_src/include/SDL_config.h"
mkdir -p "$sdl_src/src/video/web" "$sdl_src/src/audio/web" "$sdl_src/src/timer/web"
cp "$parts/SDL_webvideo.c" "$sdl_src/src/video/web/"
cp "$parts/SDL_webaudio.c" "$sdl_src/src/audio/web/"
cp "$parts/SDL_systimer_web.c" "$sdl_src/src/timer/web/SDL_systimer.c"

# The lists are SDL's own folders, less the drivers of other systems.
compile() {  # out-dir flags... -- files... (relative to the working directory)
  local out="$1"
  shift
  local flags=()
  while [[ $1 != -- ]]; do flags+=("$(printf '%q' "$1")"); shift; done
  shift
  mkdir -p "$out"
  printf '%s\0' "$@" | OUT="$out" xargs -0 -P "$jobs" -n 1 bash -c \
    'emcc '"${flags[*]}"' -c "$1" -o "$OUT/$(echo "${1%.c}" | tr / _).o"' compile
}
cd "$sdl_src"
sdl_files=(src/*.c src/audio/*.c src/cdrom/*.c src/cpuinfo/*.c src/events/*.c src/file/*.c
  src/joystick/*.c src/stdlib/*.c src/thread/*.c src/timer/*.c src/video/*.c
  src/audio/dummy/*.c src/audio/web/*.c src/video/dummy/*.c src/video/web/*.c
  src/joystick/dummy/*.c src/cdrom/dummy/*.c src/thread/generic/*.c src/timer/web/*.c
  src/loadso/dummy/*.c)
# The assembly and other-CPU variants stay out, as configure leaves them.
sdl_files=($(printf '%s\n' "${sdl_files[@]}" | grep -v -E '_(MMX|MMX_VC|m68k|mmx)\.c$|SDL_audiodev\.c$'))
echo "web-sdl: compiling SDL $SDL_VERSION (${#sdl_files[@]} files)"
compile "$work/obj/sdl" -O2 -DNDEBUG -Iinclude -w -- "${sdl_files[@]}"
emar rcs "$prefix/lib/libSDL.a" "$work"/obj/sdl/*.o
for h in include/*.h; do
  case "$(basename "$h")" in
    SDL_config_*.h) ;;
    *) cp "$h" "$prefix/include/SDL/" ;;
  esac
done

# --- SDL_mixer: the samples only (no music decoders) ---
cd "$mixer_src"
mixer_files=(mixer.c music.c effects_internal.c effect_position.c effect_stereoreverse.c load_aiff.c load_voc.c)
echo "web-sdl: compiling SDL_mixer $MIXER_VERSION (${#mixer_files[@]} files)"
compile "$work/obj/mixer" -O2 -DNDEBUG -I"$prefix/include/SDL" -w -- "${mixer_files[@]}"
emar rcs "$prefix/lib/libSDL_mixer.a" "$work"/obj/mixer/*.o
cp SDL_mixer.h "$prefix/include/SDL/"

# The full paths: "-lSDL" would mean emscripten's own SDL emulation.
cat > "$prefix/lib/pkgconfig/sdl.pc" <<EOF
prefix=$dest
Name: sdl
Description: classic SDL $SDL_VERSION built for the browser, with kestrin's drivers
Version: $SDL_VERSION
Libs: \${prefix}/lib/libSDL.a
Cflags: -I\${prefix}/include/SDL -D_GNU_SOURCE=1
EOF
cat > "$prefix/lib/pkgconfig/SDL_mixer.pc" <<EOF
prefix=$dest
Name: SDL_mixer
Description: SDL_mixer $MIXER_VERSION built for the browser (samples only)
Version: $MIXER_VERSION
Requires: sdl >= $SDL_VERSION
Libs: \${prefix}/lib/libSDL_mixer.a
Cflags: -I\${prefix}/include/SDL
EOF

# --- GoogleTest for the suites that run in node ---
echo "web-sdl: compiling GoogleTest from $GTEST_SOURCE"
emcmake cmake -S "$GTEST_SOURCE" -B "$work/gtest" -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF \
  -Dgtest_disable_pthreads=ON -DCMAKE_INSTALL_PREFIX="$dest" > "$work/gtest.log" 2>&1 \
  || { cat "$work/gtest.log"; exit 1; }
cmake --build "$work/gtest" -j"$jobs" >> "$work/gtest.log" 2>&1 || { cat "$work/gtest.log"; exit 1; }
DESTDIR="$work/staged" cmake --install "$work/gtest" >> "$work/gtest.log" 2>&1 || { cat "$work/gtest.log"; exit 1; }
cp -r "$work/staged$dest/." "$prefix/"

# Another build that finished first already put the same libraries there.
mv -T "$prefix" "$dest" 2>/dev/null || [[ -f $dest/lib/libgtest.a ]]
echo "$dest"
