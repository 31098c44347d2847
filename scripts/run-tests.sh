#!/bin/sh
# Builds vxScan and runs every test, then builds and runs the whole suite
# once more under AddressSanitizer and UndefinedBehaviorSanitizer.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
jobs=$(nproc)

cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$top/build" -j "$jobs"
status=0
(cd "$top/build" && ctest --output-on-failure -j "$jobs") || status=1

cmake -S "$top" -B "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVXSCAN_SANITIZE=ON
cmake --build "$top/build-asan" -j "$jobs"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
(cd "$top/build-asan" && ctest --output-on-failure -j "$jobs") || status=1

# The page writer's threads under ThreadSanitizer: only the tests that drive
# them (Qt itself is not built with the sanitizer; see tests/tsan.supp).
cmake -S "$top" -B "$top/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVXSCAN_SANITIZE_THREAD=ON
cmake --build "$top/build-tsan" -j "$jobs" --target sane-fakescan tst_pagepipeline tst_saveimagethread
export TSAN_OPTIONS="halt_on_error=1:report_signal_unsafe=0:ignore_noninstrumented_modules=1:suppressions=$top/tests/tsan.supp"
(cd "$top/build-tsan" && ctest --output-on-failure -j "$jobs" -R "^tst_(pagepipeline|saveimagethread)\\.") || status=1

exit $status
