#!/usr/bin/env bash
# Sources follow the project's .clang-format (Debian's clang-format 14).
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=${1:-.}
cd "$root" || exit 2
fmt=$(command -v clang-format-14 || command -v clang-format)
if [ -z "$fmt" ]; then
  echo "clang-format not found (install clang-format-14)"
  exit 1
fi
case "$("$fmt" --version)" in
  *"version 14."*) ;;
  *) echo "warning: $fmt is not clang-format 14; its verdicts may differ" ;;
esac
source "$here/repo_sources.sh"
repo_sources "format check" '*.cpp' '*.h' || exit 2
[ ${#files[@]} -gt 0 ] || { echo "format check: no sources"; exit 0; }
# One clang-format for all files (xargs splits only an over-long list);
# each violation is reported as "file:line:col: error: ...".
report=$(printf '%s\0' "${files[@]}" | xargs -0 "$fmt" --style=file --dry-run --Werror 2>&1 >/dev/null)
status=$?
bad=$(printf '%s\n' "$report" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  printf '%s\n' "$bad" | sed 's/^/not formatted: /'
  exit 1
fi
if [ $status -ne 0 ]; then
  echo "format check: clang-format failed"
  printf '%s\n' "$report"
  exit 1
fi
echo "format check: clean (${#files[@]} files)"
