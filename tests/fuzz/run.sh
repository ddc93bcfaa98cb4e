#!/bin/sh
# Builds the fuzz targets with clang and runs each for a fixed time on its
# corpus (tests/fuzz/corpus/<target>). New inputs go to a scratch folder, so
# the corpus in the repository is only read. A crash, a leak, undefined
# behaviour or a hang fails the run and leaves the input under $BUILD/artifacts.
#   FUZZ_SECONDS=45 tests/fuzz/run.sh
set -e
cd "$(dirname "$0")/../.."
BUILD=${BUILD_DIR:-build-fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-45}
CXX=${FUZZ_CXX:-clang++-14} cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUSGAME_FUZZ=ON \
    -DBUSGAME_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j"${FUZZ_JOBS:-$(nproc)}" --target fuzz_scenefile fuzz_playtest
mkdir -p "$BUILD/artifacts"
for target in scenefile playtest; do
    scratch="$BUILD/corpus-$target"
    mkdir -p "$scratch"
    dict=""
    [ -f "tests/fuzz/$target.dict" ] && dict="-dict=tests/fuzz/$target.dict"
    echo "fuzz_$target: $SECONDS_EACH s"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$BUILD/fuzz_$target" -max_total_time="$SECONDS_EACH" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$target-" $dict "$scratch" "tests/fuzz/corpus/$target"
done
