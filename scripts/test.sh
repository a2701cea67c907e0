#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, the
# same tests under AddressSanitizer + UndefinedBehaviorSanitizer, and a short
# run of every fuzz target.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

jobs="${VESK_JOBS:-$(nproc)}"
fuzz_seconds="${VESK_FUZZ_SECONDS:-4}"
logs="$(mktemp -d)"
status=0

run_ctest() {  # dir label
  local out="$logs/$2.txt"
  set +e
  ctest --test-dir "$1" --output-on-failure -j "$jobs" 2>&1 | tee "$out"
  local rc=${PIPESTATUS[0]}
  set -e
  [ "$rc" -eq 0 ] || status=1
}

echo "== build (RelWithDebInfo)"
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== tests"
run_ctest build normal

# One clang tree serves both the sanitizer run of the tests and the fuzz
# targets: every library is built once with ASan + UBSan and fuzzer coverage.
echo "== build (clang, ASan + UBSan, fuzz targets)"
CC=clang-14 CXX=clang++-14 bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug \
  -DVESK_SANITIZE=ON -DVESK_FUZZ=ON -DVESK_BENCH=OFF
echo "== tests under ASan + UBSan"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_ctest build-asan asan

if [ -n "$(ls fuzz/fuzz_*.cpp 2>/dev/null)" ]; then
  echo "== fuzz targets (${fuzz_seconds}s each)"
  for f in fuzz/fuzz_*.cpp; do
    n="$(basename "$f" .cpp)"
    corpus="$logs/corpus-$n"; mkdir -p "$corpus"
    seeds=()
    [ -d "$root/fuzz/corpus/$n" ] && seeds=("$root/fuzz/corpus/$n")
    if ! (cd "$logs" && "$root/build-asan/fuzz/$n" -max_total_time="$fuzz_seconds" -rss_limit_mb=4096 \
          -print_final_stats=0 "$corpus" "${seeds[@]}" >"$logs/$n.log" 2>&1); then
      echo "fuzz target $n failed:"; tail -n 60 "$logs/$n.log"; status=1
    else
      echo "fuzz target $n: ok"
    fi
  done
fi

# One closing line over both test runs.
passed=0; failed=0
for f in "$logs"/normal.txt "$logs"/asan.txt; do
  [ -f "$f" ] || continue
  line="$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$f" | tail -n 1 || true)"
  if [ -n "$line" ]; then
    total="$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")"
    bad="$(sed -E 's/.*tests passed, ([0-9]+) tests failed.*/\1/' <<<"$line")"
    passed=$((passed + total - bad)); failed=$((failed + bad))
  fi
done
[ "$failed" -eq 0 ] || status=1
echo "tests: $passed passed, $failed failed"
exit $status
