# Installs the Debian packages the build needs when any is missing.
# Sourced by run.sh and test.sh.

# One LLVM release for the fuzz build and the format check: its compiler, its
# sanitizer and libFuzzer runtime (a clang of another release cannot link
# against it), its symbolizer, and the pinned clang-format.
CLACKTON_LLVM=14
CLACKTON_PACKAGES=(
  cmake ninja-build g++ pkg-config git
  "clang-$CLACKTON_LLVM" "libclang-rt-$CLACKTON_LLVM-dev" "llvm-$CLACKTON_LLVM" "clang-format-$CLACKTON_LLVM"
  libsdl2-dev libfreetype-dev fonts-dejavu-core espeak-ng
  googletest libgtest-dev libgmock-dev libbenchmark-dev
)

clackton_install_deps() {
  local missing=()
  local p
  for p in "${CLACKTON_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo="sudo"
    else
      echo "These Debian packages are missing: ${missing[*]}" >&2
      echo "Install them as root (apt-get install ${missing[*]}) or run this script as root." >&2
      return 1
    fi
  fi
  $sudo apt-get update -qq || return 1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" || return 1
}
