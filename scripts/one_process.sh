#!/usr/bin/env bash
# Runs every GoogleTest binary of a build as one process each (in parallel),
# so that a test leaving state behind for the next one shows; CTest hides
# that by giving each test a process of its own.
#
#   one_process.sh BUILD_DIR [gtest flags...]   (default: --gtest_shuffle --gtest_random_seed=1)
set -uo pipefail
build=${1:?build folder}
shift
flags=("$@")
[ ${#flags[@]} -eq 0 ] && flags=(--gtest_shuffle --gtest_random_seed=1)

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
mapfile -t binaries < <(find "$build/tests" -maxdepth 2 -type f -executable -name '*_tests' | sort)
if [ ${#binaries[@]} -eq 0 ]; then
  echo "one process: no test binaries under $build/tests" >&2
  exit 1
fi

start=$(date +%s.%N)
pids=()
for bin in "${binaries[@]}"; do
  name=$(basename "$bin")
  (
    # Each binary runs where CTest runs it, with a settings folder of its own.
    config=$(mktemp -d)
    cd "$(dirname "$bin")" || exit 1
    CLACKTON_CONFIG_DIR="$config" timeout 900 "./$name" "${flags[@]}" >"$logs/$name.log" 2>&1
    rc=$?
    rm -rf "$config"
    exit $rc
  ) &
  pids+=($!)
done

status=0
for i in "${!binaries[@]}"; do
  name=$(basename "${binaries[$i]}")
  if wait "${pids[$i]}"; then
    echo "one process: $name $(grep -E '^\[  PASSED  \]' "$logs/$name.log" | head -n 1)"
  else
    echo "one process: $name FAILED"
    grep -E '^\[  FAILED  \]|ERROR: |runtime error|Failure$' "$logs/$name.log" | head -n 40
    tail -n 40 "$logs/$name.log"
    status=1
  fi
done
end=$(date +%s.%N)
echo "one process: ${#binaries[@]} binaries in $(awk -v a="$start" -v b="$end" 'BEGIN{printf "%.1f", b-a}') s (${flags[*]})"
exit $status
