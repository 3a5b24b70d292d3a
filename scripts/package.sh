#!/usr/bin/env bash
# Builds the Debian package and checks what it holds.
#   scripts/package.sh              configure and build preset "package" (Release, no tests,
#                                   no benchmarks) in build/package, then package it there
#   scripts/package.sh BUILD_DIR    package a build folder already built (scripts/test.sh uses
#                                   build/ci: nothing is compiled again; the package is only
#                                   looked into, never installed, so gzip is enough)
# Prints the package's file name, its control fields and its files, and fails when an
# installed file or a declared dependency is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

if (($# == 0)); then
  cmake --preset package >/dev/null
  cmake --build --preset package -j2
  build=build/package
  compression=xz
else
  build=$1
  compression=gzip
fi

rm -f "$build"/vostrandnet_*.deb
(cd "$build" && cpack -G DEB -D CPACK_DEBIAN_COMPRESSION_TYPE="$compression" >/dev/null)
shopt -s nullglob
packages=("$build"/vostrandnet_*.deb)
if ((${#packages[@]} != 1)); then
  echo "package: no vostrandnet_*.deb in $build" >&2
  exit 1
fi
deb=${packages[0]}
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends
contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
echo "$contents" | grep -v '/$'

expected_files=(
  ./usr/bin/vostrandnet
  ./usr/bin/vostrand-sim
  ./usr/lib/vostrandnet/libvostrand_lib.so
  ./usr/share/vostrandnet/lang/English.lng
  ./usr/share/applications/vostrandnet.desktop
  ./usr/share/mime/packages/vostrandnet.xml
  ./usr/share/icons/hicolor/scalable/apps/vostrandnet.svg
  ./usr/share/icons/hicolor/scalable/mimetypes/application-x-vostrand-vst.svg
  ./usr/share/icons/hicolor/scalable/mimetypes/application-x-vostrand-vsa.svg
  ./usr/share/icons/hicolor/scalable/mimetypes/application-x-vostrand-vsb.svg
  ./usr/lib/systemd/system/vostrandnet-headless.service
  ./usr/share/doc/vostrandnet/README.md
)
expected_depends=(libqt6core6 libqt6widgets6 libqt6serialport6 libqt6sql6-sqlite qt6-qpa-plugins
                  qt6-translations-l10n adduser libmosquitto1)
missing=()
for file in "${expected_files[@]}"; do
  grep -qxF "$file" <<<"$contents" || missing+=("$file")
done
depends=$(dpkg-deb --field "$deb" Depends)
for package in "${expected_depends[@]}"; do
  grep -qE "(^|[ ,])$package( |,|$)" <<<"$depends" || missing+=("Depends: $package")
done
control=$(dpkg-deb --info "$deb")
for script in postinst postrm; do
  grep -qE "^ +[0-9]+ bytes, +[0-9]+ lines +\* +$script " <<<"$control" || missing+=("$script")
done
if ((${#missing[@]} > 0)); then
  printf 'package: missing %s\n' "${missing[@]}" >&2
  exit 1
fi
echo "package: ${#expected_files[@]} expected files, dependencies and maintainer scripts present"
