#!/usr/bin/env bash
# Replays bar files through every key of one build twice, with the Linux build's
# qvr-replay and library and with qvr-replay.exe and the DLL under wine, and fails
# unless both give the same exit status and byte-identical output.
#
# usage: compare_replay.sh BUILD LINUX_TREE WINDOWS_TREE WINE CATALOG_CPP WORK_DIR BARS.csv...
set -u

build=$1 linux_tree=$2 windows_tree=$3 wine=$4 catalog=$5 work=$6
shift 6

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

# The keys of the build's table, in table order.
keys=$(sed -n 's/^ *{"\([A-Z][A-Z]*\)", "[A-Za-z]*",.*/\1/p' "$catalog")
if [ -z "$keys" ]; then
  echo "no keys found in $catalog" >&2
  exit 1
fi

# Parameters that have no default are set; the simulated position trades both ways.
params_of() {
  case $1 in
    VDVRS | VIXDIFF) echo "--param 0=5 --param 1=5 --param 2=5 --param 3=5 --param 4=5" ;;
    VEGA) echo "--param 6=1 --param 7=1" ;;
    *) echo "" ;;
  esac
}

mkdir -p "$work/$build"
compared=0 served=0 failed=0
for key in $keys; do
  for bars in "$@"; do
    name=$key.$(basename "$bars" .csv)
    linux_out=$work/$build/$name.linux.csv
    windows_out=$work/$build/$name.windows.csv
    # shellcheck disable=SC2046
    "$linux_replay" --library "$linux_library" --key "$key" $(params_of "$key") "$bars" \
      >"$linux_out" 2>"$linux_out.err"
    linux_rc=$?
    # shellcheck disable=SC2046
    "$wine" "$windows_replay" --library "$(winpath "$windows_library")" --key "$key" $(params_of "$key") \
      "$(winpath "$bars")" >"$windows_out" 2>"$windows_out.err"
    windows_rc=$?
    compared=$((compared + 1))
    if [ "$linux_rc" -ne "$windows_rc" ]; then
      echo "FAIL $build $key $(basename "$bars"): exit status $linux_rc on Linux, $windows_rc on Windows" >&2
      cat "$linux_out.err" "$windows_out.err" >&2
      failed=$((failed + 1))
    elif ! cmp -s "$linux_out" "$windows_out"; then
      echo "FAIL $build $key $(basename "$bars"): outputs differ: $(cmp "$linux_out" "$windows_out" 2>&1)" >&2
      line=$(cmp "$linux_out" "$windows_out" 2>&1 | sed -n 's/.* line \([0-9][0-9]*\).*/\1/p')
      if [ -n "$line" ]; then
        echo "  Linux:   $(sed -n "${line}p" "$linux_out" | cat -A | cut -c1-200)" >&2
        echo "  Windows: $(sed -n "${line}p" "$windows_out" | cat -A | cut -c1-200)" >&2
      fi
      failed=$((failed + 1))
    elif [ "$linux_rc" -eq 0 ]; then
      served=$((served + 1))
    fi
  done
done

echo "$build: $compared replays compared, $served served with identical output, $failed differ"
[ "$failed" -eq 0 ] && [ "$compared" -gt 0 ]
