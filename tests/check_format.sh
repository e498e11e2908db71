#!/usr/bin/env bash
# Sources follow the project's .clang-format (Debian's clang-format 14).
set -u
root=${1:-.}
cd "$root" || exit 2
fmt=$(command -v clang-format-14 || command -v clang-format)
if [ -z "$fmt" ]; then
  echo "clang-format not found"
  exit 1
fi
files=$(git ls-files -co --exclude-standard -- '*.cpp' '*.h' 2>/dev/null)
[ -n "$files" ] || exit 0
bad=0
for f in $files; do
  [ -f "$f" ] || continue
  if ! "$fmt" --style=file --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f"
    bad=1
  fi
done
[ $bad -eq 0 ] && echo "format check: clean"
exit $bad
