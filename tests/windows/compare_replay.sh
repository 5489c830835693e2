#!/usr/bin/env bash
# Replays bar files through every key of one build twice, with the Linux build's
# qvr-replay and library and with qvr-replay.exe and the DLL under wine, once with
# one call per bar and once with each bar formed over several calls, and fails
# unless both sides serve the same keys and write byte-identical output for each.
#
# usage: compare_replay.sh BUILD LINUX_TREE WINDOWS_TREE WINE WORK_DIR BARS.csv...
set -u

build=$1 linux_tree=$2 windows_tree=$3 wine=$4 work=$5
shift 5

linux_replay=$linux_tree/qvr-replay
linux_library=$linux_tree/$build/libQVRIndicators.so
windows_replay=$windows_tree/qvr-replay.exe
windows_library=$windows_tree/$build/QVRIndicators.dll
for f in "$linux_replay" "$linux_library" "$windows_replay" "$windows_library" "$@"; do
  if [ ! -f "$f" ]; then
    echo "missing $f" >&2
    exit 1
  fi
done

# Windows programs see the Linux file system as drive Z:.
winpath() { printf 'Z:%s' "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }

# The keys of the build's table, as the Linux replay tool lists them.
keys=$("$linux_replay" --list --build "$build" | sed -n 's/^\([A-Z][A-Z]*\) (.*)$/\1/p')
if [ -z "$keys" ]; then
  echo "qvr-replay --list gave no keys" >&2
  exit 1
fi

# Parameters that have no default are set; the simulated position trades both ways.
params=()
for i in 0 1 2 3 4; do params+=(--param "VDVRS:$i=5" --param "VIXDIFF:$i=5"); done
params+=(--param VEGA:6=1 --param VEGA:7=1)

failed=0 compared=0 served=""
for bars in "$@"; do
  for updates in 1 4; do
    run=$work/$build/$(basename "$bars" .csv).updates$updates
    rm -rf "$run"
    mkdir -p "$run"
    "$linux_replay" --all "$run/linux" --library "$linux_library" --updates "$updates" "${params[@]}" "$bars" \
      >"$run/linux.log" 2>&1
    linux_rc=$?
    "$wine" "$windows_replay" --all "$(winpath "$run")/windows" --library "$(winpath "$windows_library")" \
      --updates "$updates" "${params[@]}" "$(winpath "$bars")" >"$run/windows.log" 2>&1
    windows_rc=$?
    what="$build $(basename "$bars") --updates $updates"
    if [ "$linux_rc" -ne "$windows_rc" ]; then
      echo "FAIL $what: exit status $linux_rc on Linux, $windows_rc on Windows" >&2
      cat "$run/linux.log" "$run/windows.log" >&2
      failed=$((failed + 1))
      continue
    fi
    for key in $keys; do
      linux_out=$run/linux/$key.csv windows_out=$run/windows/$key.csv
      if [ ! -f "$linux_out" ] && [ ! -f "$windows_out" ]; then continue; fi  # served by neither
      compared=$((compared + 1))
      if [ ! -f "$linux_out" ] || [ ! -f "$windows_out" ]; then
        echo "FAIL $what $key: served on one side only" >&2
        failed=$((failed + 1))
      elif ! cmp -s "$linux_out" "$windows_out"; then
        echo "FAIL $what $key: outputs differ: $(cmp "$linux_out" "$windows_out" 2>&1)" >&2
        line=$(cmp "$linux_out" "$windows_out" 2>&1 | sed -n 's/.* line \([0-9][0-9]*\).*/\1/p')
        if [ -n "$line" ]; then
          echo "  Linux:   $(sed -n "${line}p" "$linux_out" | cat -A | cut -c1-200)" >&2
          echo "  Windows: $(sed -n "${line}p" "$windows_out" | cat -A | cut -c1-200)" >&2
        fi
        failed=$((failed + 1))
      else
        case " $served " in *" $key "*) ;; *) served="$served $key" ;; esac
      fi
    done
  done
done

echo "$build: $compared replays compared, $failed failed; identical for$served"
[ "$failed" -eq 0 ] && [ "$compared" -gt 0 ]
