#!/usr/bin/env bash
# Builds the Debian package without touching the source tree: the tracked and
# new files are copied to OUT/src/kestrin-<version>, dpkg-buildpackage runs in
# that copy (debhelper builds and writes beside the tree it is given), and
# the .deb with its .changes and .buildinfo is moved to OUT. Then lintian,
# which fails the build on an error and lists its warnings.
# Usage: deb.sh OUT_DIR [JOBS]
set -euo pipefail

out=$(realpath -m "${1:?usage: deb.sh OUT_DIR [JOBS]}")
jobs=${2:-$(nproc)}
cd "$(dirname "$0")/.."

version=$(dpkg-parsechangelog -S Version)
upstream=${version%-*}
arch=$(dpkg --print-architecture)
src="$out/src/kestrin-$upstream"

rm -rf "$out/src"
mkdir -p "$src"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # A deleted but still tracked file is listed too; tar skips it.
  git ls-files -z --cached --others --exclude-standard \
    | tar --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -xf - -C "$src"
else
  tar --exclude='./build*' --exclude='./.git' -cf - . | tar -xf - -C "$src"
fi

echo "deb: building kestrin $version in $src"
(cd "$src" && dpkg-buildpackage -b -us -uc -j"$jobs")

rm -f "$out"/kestrin*_"$version"_*
mv "$out/src"/kestrin*_"$version"_* "$out/"
changes="$out/kestrin_${version}_${arch}.changes"
deb="$out/kestrin_${version}_${arch}.deb"
[[ -f "$deb" && -f "$changes" ]] || { echo "deb: $deb missing after the build"; exit 1; }
rm -rf "$out/src"

echo "deb: lintian $changes"
lintian --fail-on error --display-info "$changes"
echo "deb: $deb"
