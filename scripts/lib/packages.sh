# shellcheck shell=bash
# Sourced by the other scripts: the Debian packages that each job needs, and their installation.
#
#   source scripts/lib/packages.sh
#   require_packages "${BUILD_PACKAGES[@]}" "${JAVA_PACKAGES[@]}"

# shellcheck disable=SC2034  # The lists are for the scripts that source this file.
{
  BUILD_PACKAGES=(g++ cmake ninja-build)
  TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev)
  CLANG_PACKAGES=(clang libc++-dev libc++abi-dev googletest)
  FUZZ_PACKAGES=(clang libclang-rt-dev llvm) # llvm puts names to the stack traces.
  ARM_PACKAGES=(g++-aarch64-linux-gnu qemu-user googletest)
  FORMAT_PACKAGES=(clang-format)
  TIDY_PACKAGES=(clang-tidy)

  # Any JDK will do, wherever it came from.
  JAVA_PACKAGES=()
  command -v javac >/dev/null || JAVA_PACKAGES=(default-jdk)
}

# Installs those of the named packages that are missing. On a system without Debian's tools it only
# names them, and leaves it to the build to complain about what is really absent.
require_packages() {
  if ! command -v dpkg-query >/dev/null; then
    echo "Not a Debian system: assuming that the equivalents of these are installed: $*" >&2
    return
  fi

  local package missing=()
  for package in "$@"; do
    [[ $(dpkg-query --show --showformat='${Status}' "$package" 2>/dev/null) == *'ok installed'* ]] ||
      missing+=("$package")
  done
  ((${#missing[@]} > 0)) || return 0

  local apt=(env DEBIAN_FRONTEND=noninteractive apt-get -qq)
  ((EUID == 0)) || apt=(sudo "${apt[@]}")
  echo "Installing ${missing[*]}" >&2
  "${apt[@]}" update
  "${apt[@]}" install --yes --no-install-recommends "${missing[@]}"
}
