#!/usr/bin/env bash
# The repository checks themselves, on scratch trees: the include check
# catches an include against the layers and lets an allowed one pass, and
# neither check passes outside a git checkout.
set -u
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
# Git must not find a checkout above the scratch folder.
export GIT_CEILING_DIRECTORIES=$scratch
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run <folder> <script>: sets $out and $rc.
run() {
  out=$("$here/$2" "$1" 2>&1)
  rc=$?
}

put() {
  mkdir -p "$(dirname "$tree/$1")"
  printf '%s\n' "$2" >"$tree/$1"
}

tree=$scratch/tree
mkdir -p "$tree"
git -C "$tree" init -q || { echo "git init failed"; exit 1; }
put game/core/balls.h '#pragma once'
put game/view/camera.h '#pragma once'
put game/core/x.cpp '#include "game/core/balls.h"
#include "game/view/camera.h"'
# By the folder of the file: ../view/camera.h is game/view/camera.h.
put game/core/y.cpp '#include "../view/camera.h"'
put game/view/v.cpp '#include "camera.h"
#include "game/core/balls.h"'

run "$tree" check_includes.sh
[ $rc -ne 0 ] || fail "a core file including the view passed: $out"
grep -q 'game/core/x.cpp:2: includes "game/view/camera.h"' <<<"$out" || fail "the wrong include is not named: $out"
grep -q 'game/core/y.cpp:1: includes "../view/camera.h"' <<<"$out" || fail "the relative include is not caught: $out"
! grep -q -e 'balls.h' -e 'game/view/v.cpp' <<<"$out" || fail "an allowed include was reported: $out"

rm "$tree/game/core/y.cpp"
put game/core/x.cpp '#include "game/core/balls.h"'
run "$tree" check_includes.sh
[ $rc -eq 0 ] || fail "the tree without the wrong includes failed: $out"

# The core reaches the platform through the headers its row names, never
# its window; the view does not reach the play screen, which may still
# include the view.
put platform/time.h '#pragma once'
put platform/window.h '#pragma once'
put game/play/cue.h '#pragma once'
put game/core/w.cpp '#include "platform/time.h"
#include "platform/window.h"'
put game/view/p.cpp '#include "game/play/cue.h"'
put game/play/q.cpp '#include "game/view/camera.h"'
run "$tree" check_includes.sh
[ $rc -ne 0 ] || fail "a core file including the window passed: $out"
grep -q 'game/core/w.cpp:2: includes "platform/window.h"' <<<"$out" || fail "the core's window include is not named: $out"
grep -q 'game/view/p.cpp:1: includes "game/play/cue.h"' <<<"$out" || fail "the view's play-screen include is not named: $out"
! grep -q -e 'w.cpp:1:' -e 'game/play/q.cpp' <<<"$out" || fail "an allowed include was reported: $out"
rm "$tree/game/core/w.cpp" "$tree/game/view/p.cpp" "$tree/game/play/q.cpp"

# The system-header rule still holds.
put rigkit/r.cpp '#include <unistd.h>'
run "$tree" check_includes.sh
[ $rc -ne 0 ] && grep -q 'rigkit/r.cpp:1:#include <unistd.h>' <<<"$out" || fail "a system header outside platform/ passed: $out"
rm "$tree/rigkit/r.cpp"

# A folder without a rule is not silently allowed.
put extras/e.cpp '#include "game/core/balls.h"'
run "$tree" check_includes.sh
[ $rc -ne 0 ] && grep -q 'extras/e.cpp: no rule' <<<"$out" || fail "a file of an unknown folder passed: $out"

# Outside a git checkout there is nothing to check against: both fail.
plain=$scratch/plain
mkdir -p "$plain/game/core"
printf '#include "game/view/camera.h"\n' >"$plain/game/core/x.cpp"
for check in check_includes.sh check_format.sh; do
  run "$plain" "$check"
  [ $rc -ne 0 ] && grep -q 'not a git checkout' <<<"$out" || fail "$check passed outside a git checkout: $out"
done

[ $failures -eq 0 ] && echo "repository checks: their own tests pass"
[ $failures -eq 0 ]
