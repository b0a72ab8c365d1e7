#!/usr/bin/env bash
# Builds the card toolchain: what a program needs to start on the console
# itself (an ARM920T, ARMv4T without an FPU, under Linux 2.4 with the old
# system-call convention and no shared libraries of ours).
#   compilers  bin/gp2x-card-gcc and -g++: Debian's armel cross compiler with
#              -march=armv4t -marm -mfloat-abi=soft, our C library's headers
#              and a static link line of our own (-nostdlib): uClibc's crt
#              files and libraries, and libgcc, crtbegin and crtend of
#              gcc-arm-none-eabi, whose default multilib is ARMv4T (Debian's
#              armel libgcc holds ARMv5TE code). The binutils beside them
#              are Debian's under the same prefix.
#   sysroot/   uClibc-ng from Debian's uclibc-source with our patch
#              (packaging/gp2x/toolchain/): static, soft float, LinuxThreads,
#              EABI code calling the kernel the old way; kernel headers that
#              offer only Linux 2.4's calls; SDL 1.2 and SDL_mixer 1.2 from
#              Debian's source packages, static (fbcon and dummy video, OSS
#              and dummy audio; the mixer for WAV only).
#   sources/   the source packages as fetched, with what the LGPL asks for
#              a static link (the card's zip points at them).
# It is built once into a cache folder outside the clone, named by a stamp
# of everything that goes in; a finished folder is never built again. A
# build runs in a folder of its own and is renamed into place at the end, so
# two builds at once cost time, never a half-made toolchain.
#   KESTRIN_GP2X_TOOLCHAIN_CACHE  where the folders go (default
#                                 ${XDG_CACHE_HOME:-$HOME/.cache}/kestrin)
#   JOBS                          parallel make jobs (default: all cores)
#   KESTRIN_GP2X_KEEP_WORK=1      a failed build's folder is kept to look into
# Usage: gp2x-toolchain.sh [--write-dir FILE]
#   Prints where the toolchain is; --write-dir also writes that folder into
#   FILE, for make.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kit=$here/packaging/gp2x/toolchain
jobs=${JOBS:-$(nproc)}
cross=arm-linux-gnueabi-
bare=arm-none-eabi-
uclibc_tar=/usr/src/uClibc-ng-1.0.35.tar.xz
# The source packages by name; the upstream versions are checked after
# fetching, the Debian revision is whatever the archive has.
sdl_pkg=libsdl1.2 sdl_upstream=1.2.15
mixer_pkg=sdl-mixer1.2 mixer_upstream=1.2.12
cpu_flags="-march=armv4t -mtune=arm920t -marm -mfloat-abi=soft"

say() { echo "gp2x-toolchain: $*"; }
die() { say "$*"; exit 1; }

for tool in ${cross}gcc ${cross}g++ ${cross}ar ${bare}gcc dpkg-source apt-get make patch; do
  command -v "$tool" >/dev/null || die "$tool is missing (make bootstrap-gp2x installs it)"
done
[[ -f $uclibc_tar ]] || die "$uclibc_tar is missing (Debian's uclibc-source)"

libgcc=$(${bare}gcc $cpu_flags -print-libgcc-file-name)
crtbegin=$(${bare}gcc $cpu_flags -print-file-name=crtbegin.o)
crtend=$(${bare}gcc $cpu_flags -print-file-name=crtend.o)
gcc_include=$(${cross}gcc -print-file-name=include)
gxx_version=$(${cross}gcc -dumpversion)
gxx_include=/usr/arm-linux-gnueabi/include/c++/$gxx_version
for f in "$libgcc" "$crtbegin" "$crtend" "$gcc_include/stddef.h" "$gxx_include/string"; do
  [[ -e $f ]] || die "$f is missing"
done

# The stamp: this script, our patches and configuration, and what is taken
# from the host as it is (the compilers' versions, the bare-metal runtime).
stamp=$( {
  cat "${BASH_SOURCE[0]}" "$kit"/*
  sha256sum "$uclibc_tar" "$libgcc" "$crtbegin" "$crtend"
  ${cross}gcc --version | head -1
  ${bare}gcc --version | head -1
  echo "$sdl_upstream $mixer_upstream"
} | sha256sum | cut -c1-12)
cache=${KESTRIN_GP2X_TOOLCHAIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrin}
dir=$cache/gp2x-toolchain-$stamp

dir_file=
if [[ ${1:-} == --write-dir ]]; then
  dir_file=${2:?usage: gp2x-toolchain.sh [--write-dir FILE]}
fi
report() {
  say "the card toolchain is $dir"
  if [[ -n $dir_file ]]; then
    mkdir -p "$(dirname "$dir_file")"
    echo "$dir" >"$dir_file"
  fi
}
if [[ -f $dir/.complete ]]; then
  report
  exit 0
fi

mkdir -p "$cache"
work=$(mktemp -d "$cache/.gp2x-toolchain-$stamp.XXXXXX")
trap '[[ -n ${KESTRIN_GP2X_KEEP_WORK:-} ]] || rm -rf "$work"' EXIT
started=$SECONDS
say "building into $work (two to three minutes on two cores)"
root=$work/root
sysroot=$root/sysroot
mkdir -p "$root/bin" "$root/lib" "$sysroot/usr/include" "$root/sources"

# --- The compilers -------------------------------------------------------
cp "$libgcc" "$crtbegin" "$crtend" "$root/lib/"
mkdir -p "$root/include"
cp "$kit/card-c++.h" "$root/include/"
for tool in ar as ld nm objcopy objdump ranlib readelf size strings strip; do
  ln -s "$(command -v ${cross}$tool)" "$root/bin/gp2x-card-$tool"
done
# One wrapper for both languages; it finds its folder at run time, so the
# toolchain works from the build folder and from the cache alike.
cat >"$root/bin/gp2x-card-gcc" <<EOF
#!/bin/sh
# The card's compiler (made by scripts/gp2x-toolchain.sh): ARMv4T, soft
# float, our uClibc, static; the link line is ours (-nostdlib).
root=\$(cd "\$(dirname "\$0")/.." && pwd)
sysroot=\$root/sysroot
case "\$0" in
  *++) driver=${cross}g++
       lang="-nostdinc++ -isystem $gxx_include -isystem $gxx_include/arm-linux-gnueabi -isystem $gxx_include/backward -include \$root/include/card-c++.h -fno-exceptions -fno-rtti" ;;
  *) driver=${cross}gcc lang= ;;
esac
link=1
for arg in "\$@"; do
  case "\$arg" in -c|-S|-E|-M|-MM) link=0 ;; esac
done
flags="$cpu_flags -fno-pie -fno-stack-protector -nostdinc \$lang -isystem $gcc_include -isystem \$sysroot/usr/include"
if [ \$link = 0 ]; then
  exec \$driver \$flags "\$@"
fi
lib=\$sysroot/usr/lib
# libgcc and crtbegin of the bare-metal compiler are built with short enums;
# none of their interfaces passes one, so ld's warning about it says nothing.
exec \$driver \$flags -static -no-pie -nostdlib -Wl,--no-enum-size-warning -Wl,-z,noexecstack \$lib/crt1.o \$lib/crti.o \$root/lib/crtbegin.o \\
  -L\$lib "\$@" -Wl,--start-group -lc \$root/lib/libgcc.a -Wl,--end-group \$root/lib/crtend.o \$lib/crtn.o
EOF
chmod +x "$root/bin/gp2x-card-gcc"
ln -s gp2x-card-gcc "$root/bin/gp2x-card-g++"

# --- Kernel headers: Linux 2.4's calls only --------------------------------
# Debian's armel kernel headers for the structures and ioctls, but a call
# table cut at fcntl64 (221), the last call Linux 2.4 has on ARM, and the
# numbers in the old convention (0x900000 + n, the swi's immediate). The C
# library decides by these names which calls it makes and which it builds
# from older ones; a newer name here would be a call the console refuses.
kheaders=$sysroot/usr/include
for d in linux asm asm-generic mtd; do
  cp -a /usr/arm-linux-gnueabi/include/$d "$kheaders/"
done
rm -f "$kheaders"/asm/unistd-eabi.h "$kheaders"/asm/unistd-oabi.h
{
  echo "/* Linux 2.4's ARM system calls, old convention (made by gp2x-toolchain.sh). */"
  echo "#ifndef __ASM_ARM_UNISTD_H"
  echo "#define __ASM_ARM_UNISTD_H"
  echo "#define __NR_OABI_SYSCALL_BASE 0x900000"
  echo "#define __NR_SYSCALL_BASE __NR_OABI_SYSCALL_BASE"
  awk '/^#define __NR_[a-z0-9_]+ \(__NR_SYSCALL_BASE \+ *[0-9]+\)$/ {
         n = $5; sub(/\)/, "", n)
         if (n + 0 >= 1 && n + 0 <= 221) printf "#define %s (__NR_SYSCALL_BASE + %d)\n", $2, n
       }' /usr/arm-linux-gnueabi/include/asm/unistd-oabi.h
  echo "#define __ARM_NR_BASE (__NR_SYSCALL_BASE + 0x0f0000)"
  echo "#define __ARM_NR_breakpoint (__ARM_NR_BASE + 1)"
  echo "#define __ARM_NR_cacheflush (__ARM_NR_BASE + 2)"
  echo "#endif"
} >"$kheaders/asm/unistd.h"
calls=$(grep -c '^#define __NR_[a-z]' "$kheaders/asm/unistd.h")
[[ $calls -gt 180 ]] || die "only $calls calls taken from the kernel headers' table"

# --- uClibc-ng -------------------------------------------------------------
say "uClibc-ng (our patch: old system calls)"
mkdir -p "$work/uclibc"
tar -xf "$uclibc_tar" -C "$work/uclibc" --strip-components=1
cp "$uclibc_tar" "$kit/uclibc-oabi.patch" "$kit/uclibc.config" "$root/sources/"
# The licence uClibc-ng and SDL are under, for what is shipped with them.
cp "$work/uclibc/COPYING.LIB" "$root/sources/LGPL-2.1.txt"
(
  cd "$work/uclibc"
  patch -p1 -s <"$kit/uclibc-oabi.patch"
  # The compiler and its flags go into the configuration: uClibc rebuilds
  # whatever was built with other flags, also from "make install".
  { cat "$kit/uclibc.config"
    echo "KERNEL_HEADERS=\"$kheaders\""
    echo "CROSS_COMPILER_PREFIX=\"$cross\""
    echo "UCLIBC_EXTRA_CFLAGS=\"$cpu_flags -fno-pie\""
  } >fragment.config
  make -s ARCH=arm allnoconfig KCONFIG_ALLCONFIG=fragment.config >/dev/null
  for opt in ARM_OABI_SYSCALLS UCLIBC_HAS_LINUXTHREADS UCLIBC_HAS_SOFT_FLOAT; do
    grep -qx "$opt=y" .config || die "uClibc's configuration lost $opt"
  done
  ! grep -qx 'HAVE_SHARED=y' .config || die "uClibc's configuration wants shared libraries"
  make -s -j"$jobs" >build.log 2>&1 ||
    { tail -40 build.log; die "uClibc-ng did not build"; }
  make -s PREFIX="$sysroot" DEVEL_PREFIX=/usr/ RUNTIME_PREFIX=/ install >>build.log 2>&1 ||
    { tail -40 build.log; die "uClibc-ng did not install"; }
)
# A quick look before anything is built on it (the gates of make check-gp2x
# look at the program itself): no ARMv5 instruction, no call the new way.
${cross}objdump -d "$sysroot/usr/lib/libc.a" >"$work/libc.dis"
newer=$(grep -cE $'\t(clz|blx|ldrd|strd|pld|q(d?)(add|sub)|smul[bt][bt]|smulw[bt]|smla[bt][bt]|smlaw[bt]|smlal[bt][bt])\t' "$work/libc.dis" || true)
eabi_calls=$(grep -cE $'\t(svc|swi)\t0x0+$' "$work/libc.dis" || true)
[[ $newer == 0 ]] || die "uClibc holds $newer ARMv5 instructions"
[[ $eabi_calls == 0 ]] || die "uClibc makes $eabi_calls system calls the EABI way (svc 0)"

# --- SDL 1.2 and SDL_mixer 1.2 from Debian's source packages ---------------
# A private apt state: its own source list (deb-src lines for the Debian
# archives the system's own entries name), lists and cache, so the system's
# apt is left as it was; in the build's own folder, so two builds at once
# do not wait for each other's lock.
apt_dir=$work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
: >"$apt_dir/sources.list"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [[ -f $f ]] || continue
  grep -E '^[[:space:]]*deb[[:space:]]' "$f" | grep -i debian | sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' >>"$apt_dir/sources.list" || true
done
rm -f "$apt_dir"/sources.list.d/*.sources
for f in /etc/apt/sources.list.d/*.sources; do
  [[ -f $f ]] || continue
  # deb822 stanzas: those with a Debian URI, as deb-src.
  awk 'BEGIN { RS = ""; ORS = "\n\n" }
       tolower($0) ~ /uris:[^\n]*debian/ && $0 ~ /(^|\n)Types:[^\n]*deb/ {
         sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f" \
    >"$apt_dir/sources.list.d/$(basename "$f")"
done
apt_opts=(-o Dir::State="$apt_dir" -o Dir::State::Lists="$apt_dir/lists"
  -o Dir::State::status=/var/lib/dpkg/status -o Dir::Cache="$apt_dir/cache"
  -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
  -o APT::Sandbox::User="$(id -un)" -qq)
grep -qs . "$apt_dir/sources.list" "$apt_dir"/sources.list.d/* ||
  die "no Debian archive in /etc/apt/sources.list(.d) to take the source packages from"
say "fetching the source packages $sdl_pkg and $mixer_pkg"
apt-get "${apt_opts[@]}" update
(cd "$root/sources" && apt-get "${apt_opts[@]}" source --download-only "$sdl_pkg" "$mixer_pkg")

unpack() {  # package upstream-version folder
  local dsc
  dsc=$(ls "$root/sources/${1}_${2}"*.dsc 2>/dev/null | head -1)
  [[ -n $dsc ]] || die "$1 $2 was not fetched (the archive has: $(ls "$root/sources" | grep "^${1}_" | head -1))"
  dpkg-source --no-check -x "$dsc" "$3" >/dev/null
}
unpack "$sdl_pkg" "$sdl_upstream" "$work/sdl"
unpack "$mixer_pkg" "$mixer_upstream" "$work/mixer"
cp "$kit/sdl-card.patch" "$root/sources/"

export PATH="$root/bin:$PATH"
export CC=gp2x-card-gcc CXX=gp2x-card-g++ AR=gp2x-card-ar RANLIB=gp2x-card-ranlib STRIP=gp2x-card-strip
export PKG_CONFIG_LIBDIR=$sysroot/usr/lib/pkgconfig PKG_CONFIG_SYSROOT_DIR=$sysroot PKG_CONFIG_PATH=

say "SDL $sdl_upstream (our patch: timer thread with the first timer, dummy audio without a thread)"
(
  cd "$work/sdl"
  patch -p1 -s <"$kit/sdl-card.patch"
  ./configure -q --host=arm-linux-gnueabi --build="$(uname -m)-linux-gnu" --prefix=/usr \
    --disable-shared --enable-static --disable-rpath \
    --enable-video --enable-video-fbcon --enable-video-dummy \
    --disable-video-x11 --disable-dga --disable-video-dga --disable-video-directfb \
    --disable-video-ps2gs --disable-video-ps3 --disable-video-svga --disable-video-opengl \
    --disable-video-ggi --disable-video-aalib --disable-video-caca --disable-input-tslib \
    --enable-audio --enable-oss --enable-dummyaudio --disable-alsa --disable-esd \
    --disable-pulseaudio --disable-arts --disable-nas --disable-diskaudio \
    --enable-joystick --disable-cdrom --disable-loadso --disable-sdl-dlopen \
    --enable-threads --enable-pthreads --enable-pthread-sem --enable-timers \
    >configure.log 2>&1 || { tail -30 config.log; die "SDL's configure failed"; }
  for want in SDL_VIDEO_DRIVER_FBCON SDL_VIDEO_DRIVER_DUMMY SDL_AUDIO_DRIVER_OSS SDL_AUDIO_DRIVER_DUMMY SDL_THREAD_PTHREAD; do
    grep -q "^#define $want 1" include/SDL_config.h || die "SDL was configured without $want"
  done
  make -s -j"$jobs" >build.log 2>&1 || { tail -40 build.log; die "SDL did not build"; }
  make -s install DESTDIR="$sysroot" >>build.log 2>&1 || { tail -20 build.log; die "SDL did not install"; }
)
# SDL_mixer asks sdl-config; this one names the sysroot's SDL.
cat >"$work/sdl-config" <<EOF
#!/bin/sh
case "\$1" in
  --version) echo $sdl_upstream ;;
  --cflags) echo "-I$sysroot/usr/include/SDL -D_GNU_SOURCE=1 -D_REENTRANT" ;;
  --libs|--static-libs) echo "-L$sysroot/usr/lib -lSDL -lpthread -lm" ;;
  --prefix|--exec-prefix) echo "$sysroot/usr" ;;
esac
EOF
chmod +x "$work/sdl-config"

say "SDL_mixer $mixer_upstream (WAV only)"
(
  cd "$work/mixer"
  SDL_CONFIG=$work/sdl-config ./configure -q --host=arm-linux-gnueabi --build="$(uname -m)-linux-gnu" \
    --prefix=/usr --disable-shared --enable-static --disable-sdltest \
    --disable-music-cmd --disable-music-mod --disable-music-mod-modplug --disable-music-midi \
    --disable-music-timidity-midi --disable-music-native-midi --disable-music-fluidsynth-midi \
    --disable-music-ogg --disable-music-flac --disable-music-mp3 --disable-music-mp3-mad-gpl \
    --enable-music-wave >configure.log 2>&1 || { tail -30 config.log; die "SDL_mixer's configure failed"; }
  { make -s build && make -s -j"$jobs" build/libSDL_mixer.la; } >build.log 2>&1 || { tail -40 build.log; die "SDL_mixer did not build"; }
  make -s install-hdrs install-lib DESTDIR="$sysroot" >>build.log 2>&1 ||
    { tail -20 build.log; die "SDL_mixer did not install"; }
)
# libtool's archives name build paths; the static libraries need none.
find "$sysroot" -name '*.la' -delete

for f in usr/lib/libc.a usr/lib/libm.a usr/lib/libpthread.a usr/lib/crt1.o usr/lib/libSDL.a \
         usr/lib/libSDL_mixer.a usr/include/SDL/SDL.h usr/include/SDL/SDL_mixer.h \
         usr/lib/pkgconfig/sdl.pc usr/lib/pkgconfig/SDL_mixer.pc; do
  [[ -e $sysroot/$f ]] || die "$f missing after the build"
done
{
  echo "stamp $stamp"
  echo "uClibc-ng $(basename "$uclibc_tar")"
  ls "$root/sources" | grep '\.dsc$'
  echo "built in $((SECONDS - started)) s with $jobs jobs"
} >"$root/BUILD-INFO"
touch "$root/.complete"

# Into place: whoever finishes first wins; a later build of the same stamp
# is the same toolchain and is thrown away.
if mv -T "$root" "$dir" 2>/dev/null; then
  say "built in $((SECONDS - started)) s"
else
  [[ -f $dir/.complete ]] || die "$dir is in the way and not a finished toolchain"
  say "another build finished first; keeping it"
fi
report
