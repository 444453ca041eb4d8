#!/usr/bin/env bash
# Installs what is needed, builds everything (warnings are errors) into build/ and runs every
# test through ctest; then builds everything again with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs every test there too. Any failure or
# sanitizer finding fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox --disable-gpu}"
# Tests reach their loopback servers directly; a proxy from the environment must not interfere.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
# The tests' runs, histories and journals stay out of the user's own folders.
test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT
export XDG_DATA_HOME="$test_home/data" XDG_STATE_HOME="$test_home/state" \
  XDG_CONFIG_HOME="$test_home/config"

echo "== Build (build/)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLYGLASS_WERROR=ON >/dev/null
cmake --build build -j "$jobs"

echo "== Tests"
status=0
ctest --test-dir build --output-on-failure -j "$jobs" || status=1

echo "== Sanitizer build (build-asan/): everything with ASan and UBSan"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALLYGLASS_SANITIZE=ON \
  -DTALLYGLASS_WERROR=ON >/dev/null
cmake --build build-asan -j "$jobs"

echo "== Sanitizer tests"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-asan --output-on-failure -j "$jobs" || status=1

exit $status
