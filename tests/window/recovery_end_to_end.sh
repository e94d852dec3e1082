#!/usr/bin/env bash
# The real program on an X server, driven as a technician drives it (xdotool types, xclip holds a
# pasted megabyte): readings back after SIGKILL, a second program that leaves the first's alone,
# and a report opened after it was saved. What a program holds is read from the recovery file it
# writes. Run under xvfb-run: recovery_end_to_end.sh HARNVIK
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
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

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
# The program's visible window that is ($1 = guide) or is not ($1 = dialog) the guide, told apart by
# width: every title here reads "Harnvik" to xdotool. Waits up to 10 s for it; empty when none came.
window() {
    for _ in $(seq 100); do
        for w in $(xdotool search --all --onlyvisible --pid "$pid" --name . 2>/dev/null); do
            eval "$(xdotool getwindowgeometry --shell "$w")"
            if { [[ $1 == guide ]] && ((WIDTH > 700)); } || { [[ $1 == dialog ]] && ((WIDTH <= 700)); }; then
                echo "$w"
                return
            fi
        done
        sleep 0.1
    done
}
focus() {
    xdotool windowactivate --sync "$1" 2>/dev/null
    xdotool windowfocus --sync "$1" 2>/dev/null
    sleep 0.3
}
kept() { # the fields the newest recovery file holds, as "name=text|meter" lines, and its reference
    python3 - "$folder" <<'EOF'
import glob, json, os, sys
files = sorted(glob.glob(os.path.join(sys.argv[1], "recovery-*.json")), key=os.path.getmtime)
if not files:
    sys.exit(1)
kept = json.load(open(files[-1], encoding="utf-8"))
print("reference=" + kept["reference"])
for field in kept["fields"]:
    text = field["text"] if len(field["text"]) < 100 else "%d x %s" % (len(field["text"]), field["text"][0])
    print(field["name"] + "=" + text + "|" + field.get("meter", ""))
EOF
}

echo "-- readings typed before SIGKILL are offered back and restored exactly"
fresh killed
start
guide=$(window guide)
focus "$guide"
python3 -c 'print("5" * (1 << 20), end="")' | xclip -selection clipboard &
pids+=($!)
sleep 0.3
xdotool key Tab && xdotool type --delay 10 '  3,6 V ' # IC503_1: blanks around a reading
xdotool key Tab && xdotool type --delay 10 'a,b'      # IC503_2: a comma
xdotool key Tab                                       # IC503_3: empty among full ones
xdotool key Tab && xdotool key ctrl+v                 # IC503_4: a megabyte, pasted
sleep 0.5
kill "${pids[-1]}" 2>/dev/null
# xdotool types no character beyond the 16 bits: the astral one is pasted too.
printf '🔋1' | xclip -selection clipboard &
pids+=($!)
sleep 0.3
xdotool key Tab && xdotool key ctrl+v                 # IC503_5: an astral character
sleep 1.5
kill -9 "$pid"
expected=$'reference=\nIC503_1=  3,6 V |\nIC503_2=a,b|\nIC503_4=1048576 x 5|\nIC503_5=🔋1|'
[[ "$(kept)" == "$expected" ]] || fail "before the kill the file held: $(kept)"
start
question=$(window dialog)
[[ -n "$question" ]] || fail "no question at the start"
[[ "$(xdotool search --all --onlyvisible --pid "$pid" --name . 2>/dev/null)" == "$question" ]] ||
    fail "the guide showed before the question was answered"
focus "$question"
xdotool key Return
guide=$(window guide)
[[ -n "$guide" ]] || fail "the guide did not start after Restore"
sleep 1.2
[[ "$(ls "$folder"/recovery-*.json | wc -l)" == 1 ]] || fail "the old file was not replaced by the new program's"
[[ "$(kept)" == "$expected" ]] || fail "after Restore the program held: $(kept)"
kill "$pid"

echo "-- a second program leaves the first one's readings alone; SIGTERM leaves them too"
fresh second
start
first=$pid
focus "$(window guide)"
xdotool key Tab && xdotool type --delay 10 '4.2'
sleep 1.2
firstFile=$(ls "$folder"/recovery-*.json)
before=$(cat "$firstFile")
start
second=$(window guide)
[[ -n "$second" ]] || fail "the second program asked something before its guide showed"
focus "$second"
xdotool key Tab && xdotool type --delay 10 '0.1'
sleep 1.2
[[ "$(cat "$firstFile")" == "$before" ]] || fail "the first program's file was changed"
[[ "$(ls "$folder"/recovery-*.json | wc -l)" == 2 ]] || fail "the second program wrote no file of its own"
kill -TERM "$first"
sleep 0.3
[[ "$(cat "$firstFile" 2>/dev/null)" == "$before" ]] || fail "SIGTERM did not leave the file"
kill -9 "$pid"

echo "-- Ctrl+O after Ctrl+S brings the saved board back"
fresh reopened
start
guide=$(window guide)
focus "$guide"
xdotool key Tab && xdotool type --delay 10 "'=1+1"
xdotool key Tab && xdotool type --delay 10 '3.7'
xdotool key ctrl+s
focus "$(window dialog)"
xdotool type --delay 10 'SN 4711' && xdotool key Return
sleep 0.8
xdotool type --delay 5 "$work/board.csv" && xdotool key Return
sleep 0.8
head -c 200 "$work/board.csv" | grep -q 'source,reference,saved' || fail "no CSV was saved"
focus "$guide"
xdotool key ctrl+n
sleep 0.8
xdotool key Return # everything is saved: Clear is the default
sleep 1.2
[[ -z "$(ls "$folder"/recovery-*.json 2>/dev/null)" ]] || fail "Clear did not delete the recovery file"
focus "$guide"
xdotool key ctrl+o
sleep 0.8
xdotool type --delay 5 "$work/board.csv" && xdotool key Return
sleep 1.2
expected=$'reference=SN 4711\nIC503_1=\'=1+1|\nIC503_2=3.7|'
[[ "$(kept)" == "$expected" ]] || fail "after Ctrl+O the program held: $(kept)"
kill "$pid"

if ((failures > 0)); then
    echo "--- the programs' standard error:" && cat "$work/stderr"
    exit 1
fi
echo "all passed"
