#!/usr/bin/env bash
# Installs the build into a scratch prefix and makes the Debian package from it: the files a desktop
# needs are there and valid, the package's control fields are right, and the packaged program starts.
set -euo pipefail
build_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
id=org.harnvik.Harnvik

fail() { echo "FAIL: $*" >&2; exit 1; }

check_tree() { # root prefix
    local root=$1
    for file in bin/harnvik share/applications/$id.desktop share/metainfo/$id.metainfo.xml share/doc/harnvik/copyright \
        share/icons/hicolor/scalable/apps/$id.svg; do
        [[ -f "$root/$file" ]] || fail "$root lacks $file"
    done
    for size in 32 48 64 128 256; do
        [[ -f "$root/share/icons/hicolor/${size}x${size}/apps/$id.png" ]] || fail "$root lacks the ${size}px icon"
    done
    grep -qx "Icon=$id" "$root/share/applications/$id.desktop" || fail "the desktop entry names another icon"
    grep -qx "License: MIT" "$root/share/doc/harnvik/copyright" || fail "the copyright file names no MIT licence"
    grep -q "<project_license>MIT</project_license>" "$root/share/metainfo/$id.metainfo.xml" || fail "project_license"
    desktop-file-validate "$root/share/applications/$id.desktop" || fail "desktop-file-validate"
    appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
}

cmake --install "$build_dir" --prefix "$scratch/prefix" >/dev/null
check_tree "$scratch/prefix"

cpack --config "$build_dir/CPackConfig.cmake" -B "$scratch/package" >/dev/null
deb="$scratch/package/harnvik_1.00_$(dpkg --print-architecture).deb"
[[ -f "$deb" ]] || fail "no package named $(basename "$deb"): $(ls "$scratch/package")"
[[ $(dpkg-deb -f "$deb" Package) == harnvik ]] || fail "package name"
[[ $(dpkg-deb -f "$deb" Version) == 1.00 ]] || fail "package version"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6gui6 libqt6core6 libc6 qt6-qpa-plugins fonts-liberation; do
    [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
[[ $(dpkg-deb -f "$deb" Recommends) == *sigrok-cli* ]] || fail "Recommends lacks sigrok-cli"
[[ $(dpkg-deb -f "$deb" Recommends) == *"pipewire-pulse | pulseaudio"* ]] || fail "Recommends lacks a sound server"

dpkg-deb -x "$deb" "$scratch/root"
check_tree "$scratch/root/usr"

# The packaged program starts and keeps running until stopped.
status=0
QT_QPA_PLATFORM=offscreen timeout 3 "$scratch/root/usr/bin/harnvik" || status=$?
[[ $status -eq 124 ]] || fail "the packaged program ended by itself with status $status"
echo "package $(basename "$deb") checked; Depends: $depends"
