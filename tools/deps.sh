#!/usr/bin/env bash
# Installs the Debian packages that are missing for building (and, with "test", for testing;
# with "sanitize", for the sanitizer build and its fuzz targets too; with "bench", for the
# benchmarks; with "package", for making and checking the Debian package). Every name here
# exists on Debian 12 and on Debian 13, but for the layer-shell ones, asked for only on 13 and
# later (Debian 12 has only Qt 5's build of the library).
set -euo pipefail

# The panel's face comes from fonts-liberation2; the package depends on it too (cmake/Packaging.cmake).
# libxkbcommon-dev only lets Qt's CMake files find the XKB they look for, so configuring is quiet.
# qt6-tools-dev and qt6-l10n-tools: Qt Linguist's CMake functions, lupdate and lrelease; gettext
# merges the translations into the desktop entry and the metadata (msgfmt --desktop and --xml),
# with appstream's rules for what of the metadata is translated (gettext's own leave out the
# keywords). appstream also brings the metadata's validator. qt6-translations-l10n: Qt's own words
# in --help (the parser's parts and Qt's options), in the desktop's language.
packages=(cmake ninja-build g++ pkg-config qt6-base-dev libxkbcommon-dev qt6-tools-dev qt6-l10n-tools gettext appstream
          qt6-translations-l10n
          libdbus-1-dev libxcb1-dev libpulse-dev libgif-dev fonts-liberation2)
checkers=(desktop-file-utils)
# The panel as a layer surface on Wayland: Qt 6's layer-shell library and Qt's Wayland platform;
# the tests run it under a headless sway and take screenshots with grim, and check that under
# weston, which offers no layer surfaces, it runs through XWayland.
release=$(. /etc/os-release && echo "${VERSION_ID:-}")
if [[ -z $release || ${release%%.*} -ge 13 ]]; then
    packages+=(liblayershellqtinterface-dev qt6-wayland libwayland-dev)
    wayland_tests=(sway grim weston xwayland)
else
    wayland_tests=()
fi
case "${1:-}" in
test|sanitize|bench)
    packages+=(libx11-dev libsm-dev xvfb openbox xdotool wmctrl x11-utils x11-xserver-utils
               pulseaudio pulseaudio-utils dbus-daemon at-spi2-core "${checkers[@]}" "${wayland_tests[@]}")
    # libdbus's autolaunch (dbus-launch): the tests check that the panel never starts a bus.
    packages+=(dbus-x11)
    case $1 in
    # The release's default Clang with its sanitizer and fuzzer runtimes (libclang-rt-dev
    # follows the default version); llvm brings the symbolizer.
    sanitize) packages+=(clang libclang-rt-dev llvm) ;;
    # The start-up bench compares the panel with one built from stock Qt parts; its probe waits
    # for the X server to report drawing (DAMAGE) and reads the processor time at the program's
    # first MIT-SHM flush.
    bench) packages+=(qt6-multimedia-dev valgrind libxdamage-dev libxcb-shm0-dev) ;;
    esac
    ;;
package)
    packages+=(dpkg-dev file lintian man-db "${checkers[@]}")
    ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
