#!/usr/bin/env bash
# The real program on an X server, driven as a technician drives it (xdotool types): two good boards
# measured and saved as CSV reports, then, on a third board, those reports chosen in the board table
# with "Compare with known-good boards…" and a reading typed off them. The table's comparison cell is
# copied with Ctrl+C and read from the clipboard: it says the reading differs from the known-good
# boards; and the choice is remembered for the next start.
# Run under xvfb-run: known_good_end_to_end.sh HARNVIK
set -uo pipefail
harnvik=$1
work=$(mktemp -d)
pid=
cleanup() {
    [[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config HOME=$work/home
export QT_QPA_PLATFORM=xcb
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME" "$HOME"
# shellcheck source-path=SCRIPTDIR source=../support/driving.sh
source "$(dirname "$0")/../support/driving.sh"

# The program's visible window whose name matches $1, other than $2, once there is one.
shown_named() {
    local found
    for found in $(xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null); do
        [[ "$found" != "${2:-}" ]] && { echo "$found"; return 0; }
    done
    return 1
}
named() { until_true shown_named "$@"; }
# Waits for the window $1, named $2, to be gone.
window_gone() {
    ! xdotool getwindowname "$1" >/dev/null 2>&1 ||
        [[ -z "$(xdotool search --all --onlyvisible --pid "$pid" --name "$2" 2>/dev/null)" ]]
}
gone() { until_true window_gone "$1" "$2" || fail "the window $2 stayed"; }
# The table's current cell as Ctrl+C copies it, once the clipboard holds it.
copied_cell() {
    local copied
    printf '' | xclip -selection clipboard 2>/dev/null
    xdotool key ctrl+c
    sleep 0.3
    copied=$(xclip -o -selection clipboard 2>/dev/null)
    [[ -n "$copied" ]] && echo "$copied"
}
# Starts the program with a data folder of its own: each board's run leaves no recovery file to the
# next. The settings are shared, as a bench's are.
start() {
    export XDG_DATA_HOME=$work/data-$1
    mkdir -p "$XDG_DATA_HOME"
    "$harnvik" 2>>"$work/stderr" &
    pid=$!
    guide=$(named 'Harnvik - Brevatine')
    [[ -n "$guide" ]] || fail "the guide did not show"
    focus "$guide"
}
stop() {
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
}

# A good board: the first pin's reading typed and saved as a CSV report under its reference.
saveGoodBoard() {
    start "$1"
    xdotool key Tab && xdotool type --delay 10 "$2"
    xdotool key ctrl+s
    reference=$(named '^Save report$')
    [[ -n "$reference" ]] || fail "Ctrl+S asked for no reference"
    focus "$reference"
    xdotool type --delay 10 "$1" && xdotool key Return
    files=$(named '^Save report$' "$reference")
    [[ -n "$files" ]] || fail "no file dialog came"
    focus "$files"
    xdotool type --delay 5 "$work/$1.csv" && xdotool key Return
    until_true test -s "$work/$1.csv"
    [[ -s "$work/$1.csv" ]] || fail "the report of $1 was not saved"
    stop
}

echo "-- two good boards saved"
saveGoodBoard SN12 3.58
saveGoodBoard SN40 3.6

echo "-- the reports chosen in the table; a reading typed off them differs, in words"
start dead
xdotool key Tab && xdotool type --delay 10 '3.16'
xdotool key ctrl+t
table=$(named '^Board table')
[[ -n "$table" ]] || fail "Ctrl+T opened no table"
focus "$table"
xdotool key alt+c
chooser=$(named '^Compare with known-good boards$')
[[ -n "$chooser" ]] || fail "Alt+C asked for no reports"
focus "$chooser"
xdotool type --delay 5 "\"$work/SN12.csv\" \"$work/SN40.csv\"" && xdotool key Return
gone "$chooser" '^Compare with known-good boards$'
focus "$table"
# Show: takes the keyboard, then on to the list of pins, whose current row is the pin typed in; right
# to its comparison, past Component, Pin, Expected, Reading, Verdict, Known good and Deviation.
xdotool key alt+s Tab Tab Tab
xdotool key Right Right Right Right Right Right Right
copied=$(until_true copied_cell)
[[ "$copied" == "differs from the known-good boards (DC volts)" ]] || fail "the comparison read: $copied"
xdotool key Left
deviation=$(until_true copied_cell)
[[ "$deviation" == "-0.42 V (-11.7 %)" ]] || fail "the deviation read: $deviation"
stop

echo "-- the reports chosen kept in the settings"
grep -q "SN40.csv" "$XDG_CONFIG_HOME/Harnvik/Harnvik.conf" 2>/dev/null || fail "the reports chosen were not remembered"

if ((failures > 0)); then
    echo "--- the program's standard error:" && cat "$work/stderr"
    exit 1
fi
echo "all passed"
