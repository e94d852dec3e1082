#!/usr/bin/env bash
# The real program on an X server, driven as a technician drives it (xdotool types, xclip holds a
# pasted text longer than a field takes): readings back after SIGKILL and after a close with
# readings unsaved, a second program that opens offset from the first and leaves the first's file
# alone, a start past a named pipe in the recovery folder, a report opened after it was saved, and an
# end by SIGTERM, SIGHUP or SIGINT, which is a close.
# What a program holds is read from the recovery file it writes, what a question says from the
# clipboard its Ctrl+C fills. Run under xvfb-run: recovery_end_to_end.sh HARNVIK
set -uo pipefail
harnvik=$1
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb
mkdir -m 700 "$XDG_RUNTIME_DIR"
# shellcheck source-path=SCRIPTDIR source=../support/driving.sh
source "$(dirname "$0")/../support/driving.sh"

# A fresh data folder per case; the recovery files lie in $data/Harnvik/Harnvik.
fresh() {
    export XDG_DATA_HOME=$work/$1 HOME=$work/$1-home
    mkdir -p "$XDG_DATA_HOME" "$HOME"
    folder=$XDG_DATA_HOME/Harnvik/Harnvik
}
start() {
    "$harnvik" 2>>"$work/stderr" &
    pid=$!
    pids+=("$pid")
}
# A dialog of the program other than $1, once it shows; empty when none came.
another_dialog() { window dialog "$1"; }
kept() { # the fields the newest recovery file holds, as "name=text|meter" lines, and its reference
    python3 - "$folder" <<'EOF'
import glob, json, os, sys
files = sorted(filter(os.path.isfile, glob.glob(os.path.join(sys.argv[1], "recovery-*.json"))),
               key=os.path.getmtime)
if not files:
    sys.exit(1)
kept = json.load(open(files[-1], encoding="utf-8"))
print("reference=" + kept["reference"])
for field in kept["fields"]:
    text = field["text"] if len(field["text"]) < 100 else "%d x %s" % (len(field["text"]), field["text"][0])
    print(field["name"] + "=" + text + "|" + field.get("meter", ""))
EOF
}
# The close's record in the newest recovery file, as "unsaved=N at=D MMM YYYY HH:MM", the time as the
# question says it; nothing when there is none.
closed_record() {
    python3 - "$folder" <<'EOF'
import datetime, glob, json, os, sys
files = sorted(filter(os.path.isfile, glob.glob(os.path.join(sys.argv[1], "recovery-*.json"))),
               key=os.path.getmtime)
closed = json.load(open(files[-1], encoding="utf-8")).get("closed") if files else None
if closed:
    at = datetime.datetime.fromisoformat(closed["at"])
    print("unsaved=%d at=%d %s" % (closed["unsaved"], at.day, at.strftime("%b %Y %H:%M")))
EOF
}
# Closes a window as a window manager does for Alt+F4 or the title bar's close button: the
# WM_DELETE_WINDOW message of the window's WM_PROTOCOLS (there is no window manager here).
close_window() {
    python3 - "$1" <<'EOF'
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
display = x11.XOpenDisplay(None)
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = int(sys.argv[1])
event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x11.XSendEvent(display, int(sys.argv[1]), 0, 0, ctypes.byref(event))
x11.XFlush(display)
x11.XCloseDisplay(display)
EOF
}
# Waits for the process $1 to end; fails when it does not.
ended() { ! kill -0 "$1" 2>/dev/null; }
until_ended() { until_true ended "$1"; }
# Waits for the newest recovery file to hold $1; fails when it does not.
holds() { [[ "$(kept 2>/dev/null)" == "$1" ]]; }
until_kept() { until_true holds "$1"; }
# Waits until the clipboard holds $1 bytes, so that a paste finds what xclip was given.
clipboard_bytes() { [[ "$(xclip -o -selection clipboard 2>/dev/null | wc -c)" == "$1" ]]; }
until_clipboard() { until_true clipboard_bytes "$1"; }
# xclip in the foreground (-quiet), so that its process is the one to end.
offer() { xclip -quiet -selection clipboard >/dev/null 2>&1; }

echo "-- readings typed before SIGKILL are offered back and restored exactly"
fresh killed
start
guide=$(window guide)
focus "$guide"
python3 -c 'print("5" * 40000, end="")' | offer &
pids+=($!)
until_clipboard 40000 || fail "xclip did not take the text"
xdotool key Tab && xdotool type --delay 10 '  3,6 V ' # IC503_1: blanks around a reading
xdotool key Tab && xdotool type --delay 10 'a,b'      # IC503_2: a comma
xdotool key Tab                                       # IC503_3: empty among full ones
xdotool key Tab                                       # IC503_4: 40000 characters, pasted
# A busy machine can keep the clipboard's owner waiting until Qt gives the paste up: it is tried
# again, over whatever the last try left, the last try waiting the whole time. A field holds the
# first 32767 characters.
for try in 1 2 3; do
    xdotool key ctrl+a ctrl+v
    HARNVIK_WAIT_SECONDS=$( ((try < 3)) && echo 20 || echo "$HARNVIK_WAIT_SECONDS") \
        until_kept $'reference=\nIC503_1=  3,6 V |\nIC503_2=a,b|\nIC503_4=32767 x 5|' && break
done
[[ "$(kept)" == *"IC503_4=32767 x 5|"* ]] || fail "the paste was not kept at the field's limit: $(kept)"
kill "${pids[-1]}" 2>/dev/null
# xdotool types no character beyond the 16 bits: the astral one is pasted too.
printf '🔋1' | offer &
pids+=($!)
until_clipboard 5 || fail "xclip did not take the astral character"
xdotool key Tab && xdotool key ctrl+v                 # IC503_5: an astral character
expected=$'reference=\nIC503_1=  3,6 V |\nIC503_2=a,b|\nIC503_4=32767 x 5|\nIC503_5=🔋1|'
until_kept "$expected" || fail "before the kill the file held: $(kept)"
kill -9 "$pid"
start
question=$(window dialog)
[[ -n "$question" ]] || fail "no question at the start"
[[ "$(visible)" == "$question" ]] ||
    fail "the guide showed before the question was answered"
focus "$question"
xdotool key Return
guide=$(window guide)
[[ -n "$guide" ]] || fail "the guide did not start after Restore"
until_kept "$expected" || fail "after Restore the program held: $(kept)"
[[ "$(ls "$folder"/recovery-*.json | wc -l)" == 1 ]] || fail "the old file was not replaced by the new program's"
kill "$pid"

echo "-- a close with unsaved readings keeps them: the next start offers them in its own words, and Restore carries on at the first pin not measured"
fresh closed
start
guide=$(window guide)
focus "$guide"
xdotool key Tab && xdotool type --delay 10 '3.6' # IC503_1
xdotool key Tab && xdotool type --delay 10 '3,7' # IC503_2
until_kept $'reference=\nIC503_1=3.6|\nIC503_2=3,7|' || fail "the typed readings were not kept: $(kept)"
close_window "$guide"
until_ended "$pid" || fail "the window's close did not end the program at once"
record=$(closed_record)
[[ "$record" == "unsaved=2 at="* ]] || fail "the file holds no record of the close: $record"
[[ "$(kept)" == $'reference=\nIC503_1=3.6|\nIC503_2=3,7|' ]] || fail "after the close the file held: $(kept)"
[[ -z "$(ls "$folder"/*.lock 2>/dev/null)" ]] || fail "the close left its lock"
start
question=$(window dialog)
[[ -n "$question" ]] || fail "no question at the start after the close"
focus "$question"
xdotool key ctrl+c # the question copies its text
asked="Harnvik was closed with 2 readings that are not in a saved report (${record#*at=}). Restore them?"
clipboard_holds() { [[ "$(xclip -o -selection clipboard 2>/dev/null)" == "$asked" ]]; }
until_true clipboard_holds ||
    fail "the question did not say \"$asked\" but: $(xclip -o -selection clipboard 2>/dev/null)"
xdotool key Return
guide=$(window guide)
[[ -n "$guide" ]] || fail "the guide did not start after Restore"
focus "$guide"
xdotool type --delay 10 '1.5' # no Tab: into the pin Restore selected
until_kept $'reference=\nIC503_1=3.6|\nIC503_2=3,7|\nIC503_3=1.5|' ||
    fail "after Restore the keyboard was not in IC503_3, the first pin not measured: $(kept)"
close_window "$guide"
until_ended "$pid" || fail "the second close did not end the program"

echo "-- a second program opens 32 px right of and below the first and leaves its readings alone"
fresh second
start
first=$pid
focus "$(window guide)"
xdotool key Tab && xdotool type --delay 10 '4.2'
until_kept $'reference=\nIC503_1=4.2|' || fail "the first program kept: $(kept)"
firstFile=$(ls "$folder"/recovery-*.json)
before=$(cat "$firstFile")
start
second=$(window guide)
[[ -n "$second" ]] || fail "the second program asked something before its guide showed"
eval "$(xdotool getwindowgeometry --shell "$(pid=$first window guide)")"
firstX=$X firstY=$Y
eval "$(xdotool getwindowgeometry --shell "$second")"
((X == firstX + 32 && Y == firstY + 32)) ||
    fail "the second guide opened at $X,$Y, the first at $firstX,$firstY"
focus "$second"
xdotool key Tab && xdotool type --delay 10 '0.1'
two_files() { [[ "$(ls "$folder"/recovery-*.json | wc -l)" == 2 ]]; }
until_true two_files || fail "the second program wrote no file of its own"
[[ "$(cat "$firstFile")" == "$before" ]] || fail "the first program's file was changed"
kill -9 "$first" "$pid"

echo "-- a named pipe in the recovery folder, bare or behind a link, is passed over at the start; Ctrl+O refuses one"
fresh piped
mkdir -p "$folder"
mkfifo "$work/pipe" "$folder/recovery-bare.json"
ln -s "$work/pipe" "$folder/recovery-linked.json"
start
guide=$(window guide)
[[ -n "$guide" ]] || fail "no window came past a named pipe in the recovery folder"
[[ "$(visible)" == "$guide" ]] ||
    fail "a named pipe was offered or refused"
focus "$guide"
xdotool key ctrl+o # on a named pipe: refused in words, and the window goes on
opened=$(another_dialog "")
focus "$opened"
xdotool type --delay 5 "$work/pipe" && xdotool key Return
refusal=$(another_dialog "$opened")
[[ -n "$refusal" ]] || fail "Open report on a named pipe said nothing"
focus "$refusal"
xdotool key Return
focus "$guide"
xdotool key Tab && xdotool type --delay 10 '3.3'
until_kept $'reference=\nIC503_1=3.3|' || fail "the window did not take keys: $(kept)"
kill "$pid"

echo "-- Ctrl+O after Ctrl+S brings the saved board back"
fresh reopened
start
guide=$(window guide)
focus "$guide"
xdotool key Tab && xdotool type --delay 10 "'=1+1"
xdotool key Tab && xdotool type --delay 10 '3.7'
until_kept $'reference=\nIC503_1=\'=1+1|\nIC503_2=3.7|' || fail "the typed readings were not kept: $(kept)"
xdotool key ctrl+s
reference=$(another_dialog "")
focus "$reference"
xdotool type --delay 10 'SN 4711' && xdotool key Return
focus "$(another_dialog "$reference")"
xdotool type --delay 5 "$work/board.csv" && xdotool key Return
until_true test -s "$work/board.csv"
head -c 200 "$work/board.csv" | grep -q 'source,reference,saved' || fail "no CSV was saved"
focus "$guide"
xdotool key ctrl+n
focus "$(another_dialog "")"
xdotool key Return # everything is saved: Clear is the default
no_file() { [[ -z "$(ls "$folder"/recovery-*.json 2>/dev/null)" ]]; }
until_true no_file || fail "Clear did not delete the recovery file"
focus "$guide"
xdotool key ctrl+o
focus "$(another_dialog "")"
xdotool type --delay 5 "$work/board.csv" && xdotool key Return
expected=$'reference=SN 4711\nIC503_1=\'=1+1|\nIC503_2=3.7|'
until_kept "$expected" || fail "after Ctrl+O the program held: $(kept)"
kill "$pid"

echo "-- SIGTERM, SIGHUP and SIGINT end the program as a close does: the unsaved readings are kept with the close's record, and sigrok-cli ends with it"
# The program's sigrok-cli, in $children once there is one.
meter_running() {
    children=$(pgrep -P "$pid" -x sigrok-cli)
    [[ -n "$children" ]]
}
for signal in TERM HUP INT; do
    fresh "signal-$signal"
    "$harnvik" --meter demo 2>>"$work/stderr" &
    pid=$!
    pids+=("$pid")
    guide=$(window guide)
    [[ -n "$guide" ]] || fail "SIG$signal: no window"
    focus "$guide"
    xdotool key Tab && xdotool type --delay 10 '3.6'
    until_kept $'reference=\nIC503_1=3.6|' || fail "SIG$signal: the typed reading was not kept: $(kept)"
    children=""
    until_true meter_running || fail "SIG$signal: no sigrok-cli ran for the meter"
    kill -"$signal" "$pid"
    until_ended "$pid" || fail "SIG$signal did not end the program"
    wait "$pid"
    status=$?
    ((status == 0)) || fail "SIG$signal: the program ended with status $status, not as after a close"
    [[ "$(closed_record)" == "unsaved=1 at="* ]] || fail "SIG$signal: the file holds no record of the close"
    [[ "$(kept)" == $'reference=\nIC503_1=3.6|' ]] || fail "SIG$signal: after the end the file held: $(kept)"
    [[ -z "$(ls "$folder"/*.lock 2>/dev/null)" ]] || fail "SIG$signal: the end left its lock"
    for child in $children; do
        ! kill -0 "$child" 2>/dev/null || fail "SIG$signal: sigrok-cli $child outlived the program"
    done
done

if ((failures > 0)); then
    echo "--- the programs' standard error:" && cat "$work/stderr"
    exit 1
fi
echo "all passed"
