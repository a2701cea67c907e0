#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, the
# same tests under AddressSanitizer + UndefinedBehaviorSanitizer, the window
# tests of both trees under Xvfb, the download job's thread tests under
# ThreadSanitizer, and a short run of every fuzz target.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

jobs="${VESK_JOBS:-$(nproc)}"
fuzz_seconds="${VESK_FUZZ_SECONDS:-4}"
logs="$(mktemp -d)"
status=0

# Each stage's heading also closes the previous one with the CPU time its
# processes took (user + system, in seconds), the yardstick for CI's cost.
stage_cpu_mark=0
stage() {  # heading ("" closes the last stage)
  # `times` runs in this shell: in a subshell it would see no children.
  times >"$logs/times"
  local now
  now="$(tail -n 1 "$logs/times" | awk '{ split($0, t, /[ms ]+/); print t[1] * 60 + t[2] + t[3] * 60 + t[4] }')"
  [ -z "${stage_name:-}" ] || awk -v s="$stage_name" -v n="$now" -v m="$stage_cpu_mark" \
    'BEGIN { printf "   (%s: %.0f CPU-seconds)\n", s, n - m }'
  stage_cpu_mark="$now"; stage_name="$1"
  [ -z "$1" ] || echo "== $1"
}

run_ctest() {  # dir label [ctest options...]
  local dir="$1" out="$logs/$2.txt"
  shift 2
  set +e
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" 2>&1 | tee "$out"
  local rc=${PIPESTATUS[0]}
  set -e
  [ "$rc" -eq 0 ] || status=1
}

# Tests labelled "xvfb" open real windows: they run alone, on a virtual X
# display as large as a common desktop. The server must not reset when a
# test closes its last connection, or the next test cannot connect while it does.
run_xvfb_ctest() {  # dir label
  local out="$logs/$2.txt"
  set +e
  xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
    ctest --test-dir "$1" --output-on-failure -j "$jobs" -L xvfb 2>&1 | tee "$out"
  local rc=${PIPESTATUS[0]}
  set -e
  [ "$rc" -eq 0 ] || status=1
}

# CI needs line tables at most, not full debug information: -g1 keeps the
# build type's optimisation and takes about an eighth off the libraries'
# compile time. Each test folder, and the game-data builder that makes the
# tests' data, is compiled as one unit (see
# tests/CMakeLists.txt). The sanitizer trees also compile each library as one
# unit (CMakeLists.txt): the headers a library's files share are then
# compiled once, not once a file, which takes about two thirds off the
# libraries' compile time. This tree builds the libraries file by file, as
# scripts/play.sh does: its tests run the code players run (a large unit
# inlines differently and reads map files a quarter slower), and it shows a
# file that misses an #include a unit would hide.
unity=(-DVESK_UNITY_TESTS=ON -DVESK_UNITY_LIBS=ON)
stage "build (RelWithDebInfo)"
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_TESTS=ON -DVESK_BENCH=ON \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  -DVESK_UNITY_TESTS=ON
stage "tests"
run_ctest build normal -LE xvfb
stage "window tests under Xvfb"
run_xvfb_ctest build normal-xvfb

# One clang tree serves both the sanitizer run of the tests and the fuzz
# targets: every library is built once with ASan + UBSan and fuzzer coverage.
# Line tables are all the sanitizers' reports need, and cost far less to
# build and link than full debug information. The libraries are built at -O1,
# which runs the instrumented tests several times faster for a little more
# compile time; the tests' own code stays at -O0 (see tests/CMakeLists.txt).
stage "build (clang, ASan + UBSan, fuzz targets)"
CC=clang-14 CXX=clang++-14 bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_C_FLAGS_DEBUG=-O1 -gline-tables-only" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only" \
  -DVESK_SANITIZE=ON -DVESK_FUZZ=ON -DVESK_BENCH=OFF "${unity[@]}"
stage "tests under ASan + UBSan"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_ctest build-asan asan -LE xvfb
# The X libraries SDL loads keep buffers until the process ends, which the
# leak checker would report; the headless runs check our own code for leaks.
stage "window tests under ASan + UBSan and Xvfb"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_xvfb_ctest build-asan asan-xvfb

# The download job's worker thread under ThreadSanitizer: a small tree that
# builds only its layers and thread tests.
stage "build (ThreadSanitizer, download job)"
cmake -S "$root" -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g1 \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DVESK_TSAN=ON -DVESK_BENCH=OFF -DVESK_UNITY_LIBS=ON >/dev/null
cmake --build build-tsan -j "$jobs" --target test_download_job
stage "download job under ThreadSanitizer"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_ctest build-tsan tsan

# Fuzz targets run side by side, as many at a time as there are cores (at
# most three: each may hold several GiB).
run_fuzz_target() {  # name
  local n="$1" corpus="$logs/corpus-$1"
  mkdir -p "$corpus"
  local seeds=()
  [ -d "$root/fuzz/corpus/$n" ] && seeds=("$root/fuzz/corpus/$n")
  if (cd "$logs" && LSAN_OPTIONS="suppressions=$root/fuzz/leak_suppressions.txt" \
        "$root/build-asan/fuzz/$n" -max_total_time="$fuzz_seconds" -rss_limit_mb=4096 \
        -print_final_stats=0 "$corpus" "${seeds[@]}" >"$logs/$n.log" 2>&1); then
    echo "fuzz target $n: ok"
  else
    echo "fuzz target $n failed:"; tail -n 60 "$logs/$n.log"; return 1
  fi
}

if [ -n "$(ls fuzz/fuzz_*.cpp 2>/dev/null)" ]; then
  side_by_side=$(( $(nproc) < 3 ? $(nproc) : 3 ))
  stage "fuzz targets (${fuzz_seconds}s each, $side_by_side at a time)"
  running=0
  for f in fuzz/fuzz_*.cpp; do
    if [ "$running" -ge "$side_by_side" ]; then
      wait -n || status=1
      running=$((running - 1))
    fi
    run_fuzz_target "$(basename "$f" .cpp)" &
    running=$((running + 1))
  done
  while [ "$running" -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
  done
fi

stage ""

# One closing line over every test run.
passed=0; failed=0
for f in "$logs"/normal.txt "$logs"/normal-xvfb.txt "$logs"/asan.txt "$logs"/asan-xvfb.txt "$logs"/tsan.txt; do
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
# The logs and fuzz corpora are kept only where something failed.
if [ "$status" -eq 0 ]; then rm -rf "$logs"; else echo "logs and fuzz corpora kept in $logs"; fi
exit $status
