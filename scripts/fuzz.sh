#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (ASan and UBSan) into build-fuzz/ and runs
# each for SECONDS (default 60), one after the other.
#
#   scripts/fuzz.sh [SECONDS] [TARGET…]     (no TARGET: every registered target)
#
# Each target starts from its seed corpus (tests/fuzz/corpus/<name>/, never written to) and
# keeps what it learns in build-fuzz/corpus/<name>/ for the next run. A finding (a crash, a
# failed check, a leak, a time-out) is copied into tests/fuzz/regressions/<name>/, where the
# ordinary test run replays it from then on, and makes the script end non-zero. The last lines
# give each target's executions and coverage (cov: edges, ft: features).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true

bash scripts/install-deps.sh --fuzz

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
echo "== Build (build-fuzz/)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTALLYGLASS_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j "$(nproc)"

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(grep -v '^$' build-fuzz/tests/fuzz/fuzz_targets.txt)
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p build-fuzz/logs
status=0
summary=()
for name in "${targets[@]}"; do
  binary=build-fuzz/tests/fuzz/fuzz_$name
  if [ ! -x "$binary" ]; then
    echo "no fuzz target $name" >&2
    status=1
    continue
  fi
  work=build-fuzz/corpus/$name
  findings=build-fuzz/findings/$name
  mkdir -p "$work" "$findings"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$findings/")
  if [ -f "tests/fuzz/$name.dict" ]; then
    options+=(-dict="tests/fuzz/$name.dict")
  fi
  log=build-fuzz/logs/$name.log
  echo "== $name: ${seconds}s"
  result=clean
  if ! "$binary" "${options[@]}" "$work" "tests/fuzz/corpus/$name" >"$log" 2>&1; then
    result=FINDING
    status=1
  fi
  # Whatever was found is kept for the replay tests, also when libFuzzer ended for it.
  shopt -s nullglob
  found=("$findings"/*)
  shopt -u nullglob
  if [ ${#found[@]} -gt 0 ]; then
    result=FINDING
    status=1
    mkdir -p "tests/fuzz/regressions/$name"
    mv "${found[@]}" "tests/fuzz/regressions/$name/"
    echo "   saved: ${found[*]##*/} -> tests/fuzz/regressions/$name/"
    grep -E "ERROR|check failed|runtime error" "$log" | head -5 || true
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  summary+=("$(printf '%-16s %-8s execs=%-12s cov=%-7s ft=%-7s corpus=%s' "$name" "$result" \
    "${execs:-?}" "${cov:-?}" "${ft:-?}" "$(find "$work" -type f | wc -l)")")
done

echo "== Summary (${seconds}s per target; logs in build-fuzz/logs/)"
printf '%s\n' "${summary[@]}"
exit $status
