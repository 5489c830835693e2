#!/usr/bin/env bash
# Replays bar files through every key of one build with the native qvr-replay and
# library and with the cross-built ones under the emulator, with one call a bar and
# with three, and fails unless both write the same files byte for byte, nan and
# -nan counted as one: x86-64 makes NaNs negative where aarch64 makes them positive.
#
# usage: compare_replay.sh BUILD NATIVE_TREE CROSS_TREE WORK_DIR PARAMS.json BARS.csv... -- EMULATOR...
set -u

build=$1 native_tree=$2 cross_tree=$3 work=$4 params_file=$5
shift 5
bars=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do bars+=("$1"); shift; done
shift
emulator=("$@")
if [ ${#bars[@]} -eq 0 ] || [ ${#emulator[@]} -eq 0 ]; then
  echo "usage: $0 BUILD NATIVE_TREE CROSS_TREE WORK_DIR PARAMS.json BARS.csv... -- EMULATOR..." >&2
  exit 2
fi
for f in "$native_tree/qvr-replay" "$native_tree/$build/libQVRIndicators.so" "$cross_tree/qvr-replay" \
  "$cross_tree/$build/libQVRIndicators.so" "$params_file" "${bars[@]}"; do
  [ -f "$f" ] || { echo "missing $f" >&2; exit 1; }
done
# --param KEY:INDEX=VALUE for each parameter of the file.
mapfile -t params < <(python3 -c '
import json, sys
for key, values in json.load(open(sys.argv[1]))["params"].items():
    for index, value in values.items(): print("--param"); print(f"{key}:{index}={value}")' "$params_file")

nan_as_one() { sed 's/-nan/nan/g' "$1"; }
failed=0 compared=0
for sample in "${bars[@]}"; do
  for updates in 0 3; do
    what="$build $(basename "$sample") --updates $updates"
    run=$work/$build/$(basename "$sample" .csv).updates$updates
    rm -rf "$run" && mkdir -p "$run"
    args=(--build "$build" --updates "$updates" "${params[@]}" "$sample")
    "$native_tree/qvr-replay" --all "$run/native" "${args[@]}" >"$run/native.log" 2>&1
    native_rc=$?
    "${emulator[@]}" "$cross_tree/qvr-replay" --all "$run/cross" "${args[@]}" >"$run/cross.log" 2>&1
    cross_rc=$?
    if [ "$native_rc" -ne 0 ] || [ "$cross_rc" -ne 0 ]; then
      echo "FAIL $what: exit status $native_rc natively, $cross_rc cross-built" >&2
      cat "$run/native.log" "$run/cross.log" >&2
      failed=$((failed + 1))
      continue
    fi
    if [ "$(ls "$run/native")" != "$(ls "$run/cross")" ] || [ -z "$(ls "$run/native")" ]; then
      echo "FAIL $what: the keys served differ: $(ls "$run/native" | tr '\n' ' ') / $(ls "$run/cross" | tr '\n' ' ')" >&2
      failed=$((failed + 1))
      continue
    fi
    for out in "$run"/native/*.csv; do
      compared=$((compared + 1))
      cross_out=$run/cross/$(basename "$out")
      if ! cmp -s <(nan_as_one "$out") <(nan_as_one "$cross_out"); then
        line=$(cmp <(nan_as_one "$out") <(nan_as_one "$cross_out") 2>&1 | sed -n 's/.* line \([0-9][0-9]*\).*/\1/p')
        echo "FAIL $what $(basename "$out" .csv): outputs differ at line ${line:-?}" >&2
        [ -n "$line" ] && echo "  native: $(sed -n "${line}p" "$out" | cut -c1-200)" >&2 &&
          echo "  cross:  $(sed -n "${line}p" "$cross_out" | cut -c1-200)" >&2
        failed=$((failed + 1))
      fi
    done
  done
done
echo "$build: $compared replays compared, $failed failed"
[ "$failed" -eq 0 ] && [ "$compared" -gt 0 ]
