#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# and fuzzes the settings file for a bounded time, from the seed corpus in
# fuzz/corpus, then the replay reader, from the committed replays. The working corpus, findings and scratch files stay under
# build/fuzz/run, so the repository is not touched. Fails on any crash, leak
# or sanitizer report. MIRELVON_FUZZ_SECONDS sets each fuzzer's time (default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${MIRELVON_FUZZ_SECONDS:-30}"
jobs=$(nproc 2>/dev/null || echo 2)

# Warnings are the release build's business (there they are errors); this
# build is only after faults, so a clang-only warning must not stop it.
cmake --preset fuzz -DMIRELVON_WERROR=OFF >/dev/null
cmake --build --preset fuzz -j "$jobs"

run=build/fuzz/run
rm -rf "$run"
mkdir -p "$run/corpus" "$run/findings" "$run/tmp"
cp fuzz/corpus/* "$run/corpus/"

export TMPDIR="$PWD/$run/tmp"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
status=0
build/fuzz/fuzz/settings_fuzzer -max_total_time="$seconds" -max_len=16384 \
  -dict=fuzz/settings.dict -artifact_prefix="$run/findings/" -print_final_stats=1 \
  "$run/corpus" >"$run/fuzz.log" 2>&1 || status=$?

mkdir -p "$run/replays"
cp tests/replays/*.mrv "$run/replays/"
build/fuzz/fuzz/replay_fuzzer -max_total_time="$seconds" -max_len=4096 \
  -artifact_prefix="$run/findings/" -print_final_stats=1 \
  "$run/replays" >>"$run/fuzz.log" 2>&1 || status=$?

grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb|Done [0-9]+ runs' "$run/fuzz.log" || true
if [ "$status" -ne 0 ] ||
  grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|(settings|replay) fuzzer:' "$run/fuzz.log" ||
  [ -n "$(ls -A "$run/findings")" ]; then
  echo "fuzzing found a fault (exit $status); log: $run/fuzz.log, inputs: $run/findings/" >&2
  tail -n 40 "$run/fuzz.log" >&2
  exit 1
fi
echo "fuzzing: no faults in ${seconds} s"
