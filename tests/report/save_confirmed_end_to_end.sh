#!/usr/bin/env bash
# The real program on an X server, driven as a technician drives it (xdotool types): a reading,
# Ctrl+S, a reference, a file's name and Enter; then the passing note is read from the screen by its
# window's name: it names the file saved, stands below the guide, and goes after its time.
# Run under xvfb-run: save_confirmed_end_to_end.sh HARNVIK
set -uo pipefail
harnvik=$1
work=$(mktemp -d)
pid=
cleanup() {
    [[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config HOME=$work/home
export QT_QPA_PLATFORM=xcb
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$HOME"
# shellcheck source-path=SCRIPTDIR source=../support/driving.sh
source "$(dirname "$0")/../support/driving.sh"

# The program's visible windows whose name matches $1, once there is one.
shown_named() { xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null; }
named() { until_true shown_named "$1"; }
note_gone() { [[ -z "$(xdotool search --all --onlyvisible --pid "$pid" --name '^Saved ' 2>/dev/null)" ]]; }

echo "-- Ctrl+S: the passing note names the file saved, below the guide, and goes"
"$harnvik" 2>>"$work/stderr" &
pid=$!
guide=$(window guide)
[[ -n "$guide" ]] || fail "the guide did not show"
focus "$guide"
xdotool key Tab && xdotool type --delay 10 '3.6'
xdotool key ctrl+s
reference=$(window dialog)
[[ -n "$reference" ]] || fail "Ctrl+S asked for no reference"
focus "$reference"
xdotool type --delay 10 'SN 4711' && xdotool key Return
files=$(window dialog "$reference")
[[ -n "$files" ]] || fail "no file dialog came"
focus "$files"
xdotool type --delay 5 "$work/SN 4711 board.pdf" && xdotool key Return
note=$(named 'at [0-9][0-9]:[0-9][0-9]\.$')
[[ -n "$note" ]] || fail "no passing note was shown"
line=$(xdotool getwindowname "$note" 2>/dev/null)
[[ "$line" =~ ^Saved\ .SN\ 4711\ board\.pdf.\ at\ [0-9]{2}:[0-9]{2}\.$ ]] || fail "the note said: $line"
[[ -s "$work/SN 4711 board.pdf" ]] || fail "no PDF was saved"
if [[ -n "$note" && -n "$guide" ]]; then
    eval "$(xdotool getwindowgeometry --shell "$guide")"
    guideLeft=$X guideBottom=$((Y + HEIGHT))
    eval "$(xdotool getwindowgeometry --shell "$note")"
    ((Y >= guideBottom && Y - guideBottom <= 40 && X == guideLeft)) ||
        fail "the note stood at $X,$Y; the guide's bottom left corner at $guideLeft,$guideBottom"
fi
until_true note_gone || fail "the passing note stayed"
kill "$pid"

if ((failures > 0)); then
    echo "--- the program's standard error:" && cat "$work/stderr"
    exit 1
fi
echo "all passed"
