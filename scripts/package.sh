#!/usr/bin/env bash
# Builds the Debian package build-deb/package/sentrel_<version>_<arch>.deb: the
# programs for /usr/bin, man pages, shell completion, the settings in
# /etc/sentrel (a conffile), the systemd unit; dependencies from dpkg-shlibdeps.
# Installs what is missing.
#   scripts/package.sh          (then: sudo apt install ./build-deb/package/sentrel_*.deb)
# The package has a build tree of its own, build-deb/, compiled with Debian's
# flags (dpkg-buildflags, with every hardening feature: fortified functions,
# stack protector, read-only relocations bound at start, position-independent
# programs); the tests are not built there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
# The start-up line names the build date (__DATE__), of which -Wdate-time warns:
# it stays a warning, not an error.
CPPFLAGS="$CPPFLAGS -Wno-error=date-time"
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DBUILD_TESTING=OFF -DSKIP_DIRS="bench;tests/e2e" \
  -DCMAKE_C_FLAGS="$CPPFLAGS $CFLAGS" -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build build-deb
rm -rf build-deb/package
(cd build-deb && cpack --config CPackConfig.cmake >/dev/null)
ls build-deb/package/*.deb
