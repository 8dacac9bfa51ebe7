#!/usr/bin/env bash
# Installs with apt whatever the build and the tests need and the machine
# lacks: a C++ compiler, CMake, Ninja, GoogleTest and mandoc (which checks the
# manual page). Does nothing when all of them are there.
set -euo pipefail

need=()
command -v g++ >/dev/null || need+=(g++)
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
command -v mandoc >/dev/null || need+=(mandoc)
[ ${#need[@]} -eq 0 ] && exit 0

echo "installing missing packages: ${need[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "please install as root: apt-get install -y ${need[*]}" >&2; exit 1; }
  SUDO="sudo"
fi
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${need[@]}"
