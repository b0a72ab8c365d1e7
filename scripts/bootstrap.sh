#!/usr/bin/env bash
# Installs the Debian packages a make target needs, if any are missing.
# Usage: bootstrap.sh GROUP...   (groups: base arm gp2x gp2x-gates fuzz packaging web web-npm)
set -euo pipefail

declare -A groups
# Classic SDL 1.2 (libsdl1.2-dev), not the compatibility layer's -dev package.
groups[base]="libsdl1.2-dev libsdl-mixer1.2-dev libx11-dev libxfixes-dev cmake g++ make pkg-config libgtest-dev libbenchmark-dev libfreetype-dev fonts-dejavu-core xvfb xdotool python3 imagemagick"
groups[arm]="g++-arm-linux-gnueabi qemu-user dpkg-dev"
# make gp2x-dist and check-gp2x-run: the card toolchain's sources (uClibc-ng;
# SDL's come through apt-get source), compilers and build tools.
groups[gp2x]="g++-arm-linux-gnueabi gcc-arm-none-eabi uclibc-source dpkg-dev make patch xz-utils qemu-user python3"
groups[fuzz]="clang libclang-rt-14-dev"
# make deb and make check-install: the package build, its reviewer and the
# validators of the desktop entry and the metainfo.
groups[packaging]="debhelper dpkg-dev lintian desktop-file-utils appstream"
# make check-gp2x: the gates' probes are built by Debian's armel compiler
# (the C library a dynamic probe links is only recommended by it), and the
# clean one runs under qemu's ARMv4T core.
groups[gp2x-gates]="gcc-arm-linux-gnueabi binutils-arm-linux-gnueabi libc6-dev-armel-cross qemu-user python3"
# make web and make check-web: the compiler, node for the suites, Chromium
# for the page, dpkg-dev for apt-get source.
groups[web]="emscripten nodejs chromium dpkg-dev"
# npm comes with nodejs where that is not Debian's own.
groups[web-npm]="npm"

want=()
for g in "${@:-base}"; do
  [[ -n "${groups[$g]+x}" ]] || { echo "bootstrap: unknown group $g"; exit 2; }
  for p in ${groups[$g]}; do want+=("$p"); done
done

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if ! command -v apt-get >/dev/null 2>&1; then
  echo "bootstrap: please install these packages: ${missing[*]}"
  exit 1
fi
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
