#!/usr/bin/env bash
# Makes the Debian package build-package/glimo_<version>_<arch>.deb for the Debian release it runs
# on (12 or 13; installing what is missing), its dependencies computed there, and checks it with
# lintian. The last line printed is the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh package

# Debian's compiler and linker flags, hardening included.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"

# Debian 13's lintian validates the AppStream metadata, and its AppStream fails an application
# without a homepage; Glimo has none. Where lintian runs that check, the package carries an
# override saying so (data/debian/lintian-overrides); Debian 12's lintian knows no such check.
overrides=OFF
lintian-explain-tags appstream-metadata-validation-failed > /dev/null 2>&1 && overrides=ON

# Only what the package holds is built: the program and the compressed manual page and changelog.
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DGLIMO_LINTIAN_OVERRIDES=$overrides \
    -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS"
cmake --build build-package --target glimo glimo_docs
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-package/CMakeCache.txt)
deb=build-package/glimo_${version}_$(dpkg --print-architecture).deb
rm -f "$deb"
(cd build-package && cpack)
[[ -f $deb ]] || { echo "CPack made no $deb" >&2; exit 1; }
echo "Package: $deb"
dpkg-deb --field "$deb"
dpkg-deb --contents "$deb"
lintian --fail-on error,warning --display-info --info "$deb"
echo "lintian: no errors, no warnings"
echo "$deb"
