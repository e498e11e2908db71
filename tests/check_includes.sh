#!/usr/bin/env bash
# Only platform/ talks to the operating system: no other folder includes
# SDL, POSIX, FreeType or FFmpeg headers.
set -u
root=${1:-.}
cd "$root" || exit 2
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL|SDL2/|ft2build|freetype/|libav|unistd\.h|fcntl\.h|dlfcn\.h|pthread\.h|dirent\.h|sys/|netinet/|arpa/|netdb\.h|poll\.h|signal\.h|spawn\.h|termios\.h)'
hits=$(git ls-files -co --exclude-standard -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' 2>/dev/null \
  | grep -v -E '^(platform|tests/support/platform)/' \
  | xargs -r grep -n -E "$pattern" 2>/dev/null)
if [ -n "$hits" ]; then
  echo "System headers included outside platform/:"
  echo "$hits"
  exit 1
fi
echo "include check: clean"
