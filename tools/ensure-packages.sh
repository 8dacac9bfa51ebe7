#!/usr/bin/env bash
# Installs with apt whatever the build and the tests need and the machine
# lacks: a C++ compiler, CMake, Ninja, GoogleTest and mandoc (which checks the
# manual page), and the packages named as arguments. Does nothing when all of
# them are there.
#
#   tools/ensure-packages.sh [PACKAGE...]
set -euo pipefail

# Whether package $1 is there, by what it provides; a package without a
# probe of its own counts when dpkg has it installed.
present() {
  case $1 in
    g++) command -v g++ ;;
    cmake) command -v cmake ;;
    ninja-build) command -v ninja ;;
    libgtest-dev) [ -f /usr/include/gtest/gtest.h ] ;;
    mandoc) command -v mandoc ;;
    clang) command -v clang++ ;;
    # libFuzzer's runtime comes in its own package on Debian.
    libclang-rt-dev) command -v clang++ && [ -f "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ] ;;
    nodejs) command -v node ;;
    npm) command -v npm ;;
    *) [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ] ;;
  esac >/dev/null
}

need=()
for package in g++ cmake ninja-build libgtest-dev mandoc "$@"; do
  present "$package" || need+=("$package")
done
[ ${#need[@]} -eq 0 ] && exit 0

echo "installing missing packages: ${need[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "please install as root: apt-get install -y ${need[*]}" >&2; exit 1; }
  SUDO="sudo"
fi
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${need[@]}"
