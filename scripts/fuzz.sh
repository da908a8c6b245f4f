#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in a build directory of their own (./build-fuzz, or
# $HALVANE_FUZZ_BUILD_DIR) and runs each for a short while (20 s, or $HALVANE_FUZZ_SECONDS). A crash or a broken
# invariant stops with a non-zero exit and leaves the input beside the corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${HALVANE_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${HALVANE_FUZZ_SECONDS:-20}
targets=(fuzz_page_request fuzz_host_matching fuzz_json_text)
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHALVANE_BUILD_FUZZ=ON -DHALVANE_BUILD_TESTS=OFF -DHALVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --target "${targets[@]}"
for target in "${targets[@]}"; do
  corpus="$build_dir/corpus/$target"
  mkdir -p "$corpus" "$build_dir/crashes"
  echo "== $target (${seconds} s)"
  log="$build_dir/$target.log"
  # The fuzzer's progress goes to a log; its final figures (or, on a failure, the end of the log) are shown.
  if ! "$build_dir/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build_dir/crashes/$target-" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 60 "$log"
    exit 1
  fi
  grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done )' "$log" || true
done
