#!/usr/bin/env bash
# Installs what Debian must provide, builds the test configuration
# (AddressSanitizer + UndefinedBehaviorSanitizer, warnings as errors), runs
# every test (a process per test, then a process per suite), checks the
# physics' golden break in an optimised build too, then runs each fuzz target
# briefly from its seed corpus.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
clackton_install_deps

# CLACKTON_JOBS caps the parallel jobs on a shared machine.
jobs=${CLACKTON_JOBS:-$(nproc)}
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DCLACKTON_SANITIZE=ON -DCLACKTON_WERROR=ON
cmake --build build/test -j "$jobs"

config_dir=$(mktemp -d)
fuzz_work=$(mktemp -d)
trap 'rm -rf "$config_dir" "$fuzz_work"' EXIT

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export CLACKTON_CONFIG_DIR="$config_dir"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure -j "$jobs"

# CTest gives every test a process of its own, which hides a test that
# leaves state behind: each suite also runs whole, shuffled, in one process.
scripts/one_process.sh build/test --gtest_shuffle --gtest_random_seed=1

# Peers must simulate a shot bit for bit alike: the golden break, whose hash
# the checked build has just matched, must come out the same when optimised.
cmake -S . -B build/release-check -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLACKTON_BENCH=OFF
cmake --build build/release-check -j "$jobs" --target table_tests
build/release-check/tests/data/table_tests --gtest_filter='EightBallTable.Break_*'

# The sound's two threads: the stream and suspend tests once under
# ThreadSanitizer, with the real timer thread refilling the streams.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DCLACKTON_TSAN=ON -DCLACKTON_BENCH=OFF
cmake --build build/tsan -j "$jobs" --target rigkit_tests
TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/rigkit/rigkit_tests \
  --gtest_filter='DirectSoundThreads.*:DirectSoundTest.Stream*:DirectSoundTest.Suspend*'

# Fuzzing: clang with libFuzzer; every target from its committed seeds. The
# compiler is named with its release, so it matches the runtime deps.sh
# installed even where the plain clang is another release.
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="clang-$CLACKTON_LLVM" -DCMAKE_CXX_COMPILER="clang++-$CLACKTON_LLVM" \
  -DCLACKTON_FUZZ=ON -DCLACKTON_TESTS=OFF -DCLACKTON_BENCH=OFF
cmake --build build/fuzz -j "$jobs"
symbolizer="/usr/lib/llvm-$CLACKTON_LLVM/bin/llvm-symbolizer"
if [ -x "$symbolizer" ]; then
  export ASAN_SYMBOLIZER_PATH="$symbolizer"
fi
seconds=${FUZZ_SECONDS:-10}
status=0
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  seeds=()
  [ -d "tests/fuzz/corpus/$name" ] && seeds=("tests/fuzz/corpus/$name")
  mkdir -p "$fuzz_work/$name" build/fuzz/artifacts
  echo "fuzz: $name for ${seconds}s"
  # An input that takes seconds fails the run: the target would barely search.
  if ! "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=0 \
       -artifact_prefix="build/fuzz/artifacts/$name-" \
       "$fuzz_work/$name" "${seeds[@]}" \
       >"$fuzz_work/$name.log" 2>&1; then
    echo "fuzz: $name failed (inputs kept in build/fuzz/artifacts/)"
    tail -n 60 "$fuzz_work/$name.log"
    status=1
  fi
done
[ $status -eq 0 ] && echo "fuzz: all targets clean"
exit $status
