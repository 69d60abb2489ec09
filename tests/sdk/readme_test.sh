#!/usr/bin/env bash
# The SDK's README.md as a new host developer reads it, against the installed SDK.
#   readme_test.sh files    PREFIX
#       The layout it shows is exactly the SDK's files, and every SDK path it names (bin/...,
#       include/..., lib/..., bindings/..., samples/..., with / or \) is there.
#   readme_test.sh commands PREFIX WORK MINGW WINE_RUN BIN_DIR
#       Every MinGW-w64 and CMake command line it shows stands in a ```sh block and names this
#       flavour's compilers (MINGW-gcc, MINGW-g++); the ```sh blocks, run in order in a copy of the
#       SDK (WORK/sdk) with the ```c block saved as first_host.c, build the first host and the
#       samples as it says; each program then runs under Wine (WINE_RUN) on a standing virtual
#       camera (BIN_DIR's vcamctl and vcam.dll): the first host lists and opens it, the console
#       sample saves a still that decodes, and the window sample, driven as a user would drive it
#       (BIN_DIR/window_driver.exe), previews, saves a still on a key and survives the unplug.
set -euo pipefail

mode=$1
prefix=$(cd "$2" && pwd)
readme=$prefix/README.md
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Fenced blocks as "<block number> <info> <line>" records, one per line of a block.
blocks() {
    awk '/^```/ { if (inside) { inside = 0; n++ } else { inside = 1; info = substr($0, 4) }; next }
         inside { print n "\t" info "\t" $0 }' "$readme"
}

check_files() {
    # The layout block: the first block after "## Layout", one file per line after its first.
    local layout
    layout=$(awk '/^## Layout/ { seek = 1; next }
                  seek && /^```/ { if (inside) exit; inside = 1; first = 1; next }
                  inside { if (first) { first = 0; next }; print $1 }' "$readme" | sort)
    local files
    files=$(cd "$prefix" && find . -type f | sed 's#^\./##' | sort)
    if [ "$layout" != "$files" ]; then
        fail "the layout does not show the SDK's files:"
        diff <(echo "$layout") <(echo "$files") | sed 's/^</  shown, not in the SDK:/; s/^>/  in the SDK, not shown:/' |
            grep -v '^[0-9]' || true
    fi
    # Every SDK path the text names, also in commands and with backslashes.
    local path
    while IFS= read -r path; do
        path=${path#[^A-Za-z]}
        path=${path//\\//}
        path=${path%%[.,:)]}
        # shellcheck disable=SC2206
        local matches=("$prefix"/$path)
        [ -e "${matches[0]}" ] || fail "README.md names $path, which the SDK does not have"
    done < <(grep -oE '(^|[^A-Za-z0-9_/])(bin|include|lib|bindings|samples)[/\\][A-Za-z0-9_.*/\\-]+' \
        "$readme" | sort -u)
    echo "checked the layout ($(echo "$files" | wc -l) files) and every SDK path README.md names"
}

check_commands() {
    local work=$1 mingw=$2 wine_run=$3 bin_dir=$4
    local sdk=$work/sdk
    rm -rf "$work"
    mkdir -p "$work"
    cp -r "$prefix" "$sdk"

    # The command lines a reader would type for MinGW-w64 and CMake: each in a ```sh block (the
    # ones this test runs), each with this flavour's compilers.
    local commands=() number info line
    while IFS=$'\t' read -r number info line; do
        if [[ $line =~ ^(cmake\ |[a-z0-9_]+-w64-mingw32-) ]] || [[ $line == *-w64-mingw32-* ]]; then
            [ "$info" = sh ] || fail "a MinGW-w64 or CMake command outside a sh block: $line"
            [[ $line == *-w64-mingw32-* && $line != *"$mingw-"* ]] &&
                fail "not this flavour's compiler ($mingw): $line"
        fi
        [ "$info" = sh ] && [ -n "$line" ] && commands+=("$line")
    done < <(blocks)
    [ ${#commands[@]} -gt 0 ] || fail "README.md shows no sh commands"
    blocks | awk -F'\t' '$2 == "c"' | cut -f3- >"$sdk/first_host.c"
    [ -s "$sdk/first_host.c" ] || fail "README.md shows no first host in C"

    local command
    for command in "${commands[@]}"; do
        echo "\$ $command"
        (cd "$sdk" && bash -c "$command") >"$work/command.log" 2>&1 ||
            { cat "$work/command.log"; fail "the command failed: $command"; return; }
    done

    camera() { # camera add | clear: one standing virtual camera, or none
        local name=()
        [ "$1" = add ] && name=("Virtual UVC Camera")
        (cd "$bin_dir" && "$wine_run" vcamctl.exe "$1" vcam.dll "${name[@]}" >/dev/null)
    }
    run() { # run FOLDER LABEL PROGRAM [ARGS]: its output in $output, its exit status in $status
        local folder=$1 label=$2
        shift 2
        status=0
        output=$(cd "$sdk/$folder" && "$wine_run" "$@" 2>&1) || status=$?
        output=${output//$'\r'/}
        echo "$output" | sed "s#^#  [$label] #"
    }
    expect() { # expect WHAT TEXT...: every text is a line of $output
        local what=$1 text
        shift
        for text in "$@"; do
            grep -qxF -- "$text" <<<"$output" || fail "$what: no line '$text'"
        done
    }
    decodes() {
        djpeg "$sdk/$1" >/dev/null 2>&1 || fail "$1 is not a JPEG image"
    }

    camera clear
    camera add
    run . first_host.exe first_host.exe
    [ "$status" -eq 0 ] || fail "first_host.exe ended with $status"
    expect first_host.exe "0: Virtual UVC Camera" "opened, closed: 0"

    local folder
    for folder in . build/c_console; do
        rm -f "$sdk/$folder/still.jpg"
        run "$folder" "$folder/c_console.exe" c_console.exe
        [ "$status" -eq 0 ] || fail "$folder/c_console.exe ended with $status"
        expect "$folder/c_console.exe" "opened Virtual UVC Camera" "closed"
        grep -qE '^still: [0-9]+ bytes to still\.jpg$' <<<"$output" ||
            fail "$folder/c_console.exe wrote no still"
        grep -qE '^LED brightness: [0-9]+, set to [0-9]+$' <<<"$output" ||
            fail "$folder/c_console.exe used no vendor control"
        decodes "$folder/still.jpg"
    done

    # The driver unplugs the camera: each run has one of its own.
    for folder in . build/cpp_window; do
        camera clear
        camera add
        rm -f "$sdk/$folder"/still-*.jpg
        run "$folder" "$folder/cpp_window.exe" "$bin_dir/window_driver.exe" cpp_window.exe
        [ "$status" -eq 0 ] || fail "$folder/cpp_window.exe, driven, ended with $status"
        expect "$folder/cpp_window.exe" "opened Virtual UVC Camera" "preview started" \
            "camera removed" "closed" "driver: done"
        decodes "$folder/still-1.jpg"
    done
    camera clear
    echo "built and ran the first host and the samples as README.md says (${#commands[@]} commands)"
}

case $mode in
    files) check_files ;;
    commands) check_commands "$3" "$4" "$5" "$6" ;;
    *) echo "usage: readme_test.sh files PREFIX | commands PREFIX WORK MINGW WINE_RUN BIN_DIR" >&2; exit 2 ;;
esac
[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
