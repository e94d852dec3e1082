#!/usr/bin/env bash
# The size chosen in the settings, as the next start applies it: the real program on an X server, its
# guide's window measured in the screen's pixels, with each size remembered, a damaged one, and
# QT_SCALE_FACTOR set where it is started, which holds over the settings. Run under xvfb-run:
# size_end_to_end.sh HARNVIK
set -uo pipefail
harnvik=$1
work=$(mktemp -d)
pid=
cleanup() {
    [[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb HOME=$work/home XDG_CONFIG_HOME=$work/config
export XDG_DATA_HOME=$work/data
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Harnvik" "$XDG_DATA_HOME"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The width of the program's widest visible window, the guide, once it shows (up to 20 s); empty when
# none came.
guide_width() {
    local widest= deadline=$((SECONDS + 20))
    while ((SECONDS <= deadline)); do
        for w in $(xdotool search --all --onlyvisible --pid "$pid" --name . 2>/dev/null); do
            eval "$(xdotool getwindowgeometry --shell "$w")"
            ((WIDTH > ${widest:-0})) && widest=$WIDTH
        done
        [[ -n "$widest" ]] && ((widest > 300)) && { echo "$widest"; return; }
        sleep 0.1
    done
}
# Starts the program with the settings file holding $1 as the size ("-" for none) and the
# environment $2, and prints its guide's width.
started_width() {
    if [[ "$1" == - ]]; then
        rm -f "$XDG_CONFIG_HOME/Harnvik/Harnvik.conf"
    else
        printf '[window]\nsize=%s\n' "$1" >"$XDG_CONFIG_HOME/Harnvik/Harnvik.conf"
    fi
    # shellcheck disable=SC2086
    env -u QT_SCALE_FACTOR $2 "$harnvik" 2>>"$work/stderr" &
    pid=$!
    guide_width
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
}

plain=$(started_width - "")
[[ -n "$plain" ]] || { echo "FAIL: no guide showed"; exit 1; }
echo "-- at 1x the guide is $plain pixels wide"
# remembered, environment, expected width in hundredths of the plain one
while IFS='|' read -r name remembered environment hundredths; do
    width=$(started_width "$remembered" "$environment")
    expected=$((plain * hundredths / 100))
    if [[ -z "$width" ]] || ((width < expected - 2 || width > expected + 2)); then
        fail "$name: the guide was ${width:-not shown} pixels wide, not $expected"
    else
        echo "ok   $name: $width"
    fi
done <<'CASES'
2x remembered|2||200
1.5x remembered|1.5||150
1.25x remembered|1.25||125
1x remembered|1||100
a damaged size|garbage||100
a size not offered|3||100
QT_SCALE_FACTOR holds over the size remembered|2|QT_SCALE_FACTOR=1|100
QT_SCALE_FACTOR of its own|1.25|QT_SCALE_FACTOR=1.5|150
CASES

if ((failures > 0)); then
    echo "--- the program's standard error:" && cat "$work/stderr"
    exit 1
fi
echo "all passed"
