#!/usr/bin/env bash
# Builds the Debian package build/package/sentrel_<version>_<arch>.deb: the
# programs for /usr/bin, man pages, the settings in /etc/sentrel (a conffile),
# the systemd unit; dependencies from dpkg-shlibdeps. Installs what is missing.
#   scripts/package.sh          (then: sudo apt install ./build/package/sentrel_*.deb)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The package's programs live in /usr/bin: the build is configured for that
# prefix (which changes none of the compiled code).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
ninja -C build
rm -rf build/package
(cd build && cpack --config CPackConfig.cmake >/dev/null)
ls build/package/*.deb
