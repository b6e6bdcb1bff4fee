#!/bin/sh
# Installs what a fresh Debian 12 machine lacks for building and testing Zelvaro.
set -eu
PACKAGES="build-essential cmake ninja-build pkg-config qt6-base-dev libqt6opengl6-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libassimp-dev
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth libgl1-mesa-dri fonts-dejavu-core locales
  zlib1g-dev slurm-wlm munge"
# Where the reason is not plain from the name:
# - zlib1g-dev: assimp's CMake package names libz.so among its link libraries, but libassimp-dev
#   does not depend on it (nothing pulls it in with --no-install-recommends);
# - libgl1-mesa-dri: Mesa's software OpenGL, for the window and the viewer under Xvfb;
# - fonts-dejavu-core: the viewer's "DejaVu Sans", and a font for the labels of trajectory.png;
# - locales: localedef and the de_DE source, for the test of tables written under a locale with a
#   decimal comma.
# - slurm-wlm, munge: the test of a season on a real Slurm (tests/cluster/slurm_test.sh starts
#   its own munged, slurmctld and slurmd, and is skipped without them).
# scripts/fresh_check.sh proves the list on a minimal Debian 12 root.
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "setup: installing$missing"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
