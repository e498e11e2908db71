#!/usr/bin/env bash
# Includes follow the layers, and only platform/ talks to the operating system.
#
#   check_includes.sh [root]           check the tree (exit 1 on a violation)
#   check_includes.sh --counts [root]  list the includes between folders
#
# Which folders may include which. A file belongs to the longest entry of the
# left column that is its path or a folder above it; it may include (with
# #include "...") what lies in or below an entry of its right column; an
# entry may name a single file. FRONTEND stands for the front end's folders
# above the table view, which build as one library with it. "*" is
# anything.
RULES='
platform             platform
rigkit               rigkit platform
gennet               gennet platform
game/core            game/core rigkit platform/time.h platform/path.h platform/file.h platform/types.h platform/shell.h platform/settings.h platform/msgbox.h platform/module.h
game/view            game/view game/core gennet rigkit platform
FRONTEND             FRONTEND game/view game/core gennet rigkit platform
game/app             *
plugins/stripesolid  plugins/stripesolid game/core/poolmatch.h game/core/balls.h game/core/tablelimits.h game/core/vecmath.h
tools                tools rigkit platform game/core/vecmath.h game/core/tablelimits.h
tests                *
bench                *
'
FRONTEND='game/play game/shell game/netplay'
# The core reaches the operating system for time, files, paths, settings,
# message boxes, modules and the desktop's opener, never for a window or
# input: what it needs of those comes through game/core/frontend.h and
# game/core/inputstate.h. The view hears of the play screen only through
# what the play screen installs in it. The plug-in shares the match-record
# header alone; the other two entries of its row are the headers that
# poolmatch.h itself includes (and what they include), and the tools share
# the core's math and the table's capacities only.

# System headers (SDL, POSIX, FreeType, FFmpeg) outside platform/.
SYSTEM='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL|SDL2/|ft2build|freetype/|libav|unistd\.h|fcntl\.h|dlfcn\.h|pthread\.h|dirent\.h|sys/|netinet/|arpa/|netdb\.h|poll\.h|signal\.h|spawn\.h|termios\.h)'
SYSTEM_ALLOWED='^(platform|tests/support/platform)/'

set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mode=check
if [ "${1:-}" = "--counts" ]; then
  mode=counts
  shift
fi
root=${1:-.}
cd "$root" || exit 2

source "$here/repo_sources.sh"
repo_sources "include check" '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' || exit 2
listing=$(printf '%s\n' "${files[@]}")

status=0
if [ "$mode" = check ] && [ ${#files[@]} -gt 0 ]; then
  hits=$(printf '%s\n' "${files[@]}" | grep -v -E "$SYSTEM_ALLOWED" | tr '\n' '\0' \
    | xargs -0 -r grep -n -E "$SYSTEM" /dev/null)
  if [ -n "$hits" ]; then
    echo "System headers included outside platform/:"
    echo "$hits"
    status=1
  fi
fi

# Every quoted include as "file:line:text", for the layer rules.
includes=""
if [ ${#files[@]} -gt 0 ]; then
  includes=$(printf '%s\0' "${files[@]}" \
    | xargs -0 grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' /dev/null)
fi

report=$(printf '%s\n' "$includes" | RULES="$RULES" FRONTEND="$FRONTEND" MODE="$mode" LISTING="$listing" awk '
function expand(list,    n, parts, i, out) {
  n = split(list, parts, " ")
  out = ""
  for (i = 1; i <= n; i++)
    out = out " " (parts[i] == "FRONTEND" ? frontend : parts[i])
  return out
}
# The rule entry a path belongs to: the longest one that is the path itself
# or a folder above it; "" when none is.
function owner(path,    e, best) {
  best = ""
  for (e in allowed)
    if ((path == e || index(path, e "/") == 1) && length(e) > length(best))
      best = e
  return best
}
function permitted(target, list,    n, parts, i) {
  n = split(list, parts, " ")
  for (i = 1; i <= n; i++)
    if (parts[i] == "*" || target == parts[i] || index(target, parts[i] "/") == 1)
      return 1
  return 0
}
# Removes "." and "folder/.." steps.
function normal(path,    n, parts, out, depth, i) {
  n = split(path, parts, "/")
  depth = 0
  for (i = 1; i <= n; i++) {
    if (parts[i] == "." || parts[i] == "")
      continue
    if (parts[i] == ".." && depth > 0) {
      depth--
      continue
    }
    out[++depth] = parts[i]
  }
  path = ""
  for (i = 1; i <= depth; i++)
    path = path (i > 1 ? "/" : "") out[i]
  return path
}
function folder(path,    cut) {
  cut = match(path, /\/[^\/]*$/)
  return cut ? substr(path, 1, cut - 1) : ""
}
BEGIN {
  rules = ENVIRON["RULES"]
  frontend = ENVIRON["FRONTEND"]
  mode = ENVIRON["MODE"]
  n = split(ENVIRON["LISTING"], known, "\n")
  for (i = 1; i <= n; i++)
    exists[known[i]] = 1
  n = split(rules, lines, "\n")
  for (i = 1; i <= n; i++) {
    if (split(lines[i], cols, " ") < 2)
      continue
    list = lines[i]
    sub(/^[ \t]*[^ \t]+[ \t]+/, "", list)
    list = expand(list)
    if (cols[1] == "FRONTEND") {
      m = split(frontend, fe, " ")
      for (j = 1; j <= m; j++)
        allowed[fe[j]] = list
    } else {
      allowed[cols[1]] = list
    }
  }
}
$0 != "" {
  split($0, f, ":")
  file = f[1]
  line = f[2]
  text = substr($0, length(file) + length(line) + 3)
  if (!match(text, /"[^"]*"/))
    next
  name = substr(text, RSTART + 1, RLENGTH - 2)
  # By path from the root; a name that is only found beside the including
  # file counts as that file.
  target = normal(name)
  near = normal(folder(file) "/" name)
  if (!(target in exists) && (near in exists))
    target = near
  from = owner(file)
  if (mode == "counts") {
    to = owner(target)
    counts[(from == "" ? "(no rule)" : (from ~ /\.(c|cc|cpp|h|hpp)$/ ? folder(from) : from)) " -> " (to == "" ? "(outside: " target ")" : (to ~ /\.(c|cc|cpp|h|hpp)$/ ? folder(to) : to))]++
    next
  }
  if (from == "") {
    if (!(file in noRule))
      printf "%s: no rule for this folder in check_includes.sh\n", file
    noRule[file] = 1
    next
  }
  if (!permitted(target, allowed[from]))
    printf "%s:%s: includes \"%s\", which %s may not (it may include:%s)\n", file, line, name, from, allowed[from]
}
END {
  if (mode == "counts")
    for (k in counts)
      printf "%-44s %d\n", k, counts[k]
}
' 2>&1)

if [ "$mode" = counts ]; then
  printf '%s\n' "$report" | sort
  exit 0
fi
if [ -n "$report" ]; then
  echo "Includes against the layers:"
  printf '%s\n' "$report"
  status=1
fi
[ $status -eq 0 ] && echo "include check: clean"
exit $status
