#!/usr/bin/env bash
# cmake/wine-run passes a program's lines on while it runs: the first line of a three-second watch
# must reach a reader on a pipe (as CTest reads) well before the program ends, and the pipe must
# close when it ends.
#   live_output.sh WINE_RUN BIN_DIR
set -euo pipefail
wine_run=$1
cd "$2"
"$wine_run" uvccam.exe watch --seconds 3 | {
    IFS= read -r first
    first_at=$(date +%s%N)
    cat >/dev/null
    end_at=$(date +%s%N)
    gap=$(((end_at - first_at) / 1000000))
    echo "first line: $first"
    echo "it came $gap ms before the end of the output"
    [[ $first == watching* ]] || { echo "not the watch's first line"; exit 1; }
    ((gap >= 1500)) || { echo "the output was held back until the program ended"; exit 1; }
}
