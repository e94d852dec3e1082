# shellcheck shell=bash
# What the tests that drive the real program on an X server share; sourced by them. They expect
# $pid to be the program driven.

# shellcheck source-path=SCRIPTDIR source=waits.sh
source "$(dirname "${BASH_SOURCE[0]}")/waits.sh"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The program's visible windows but for a passing note, which is neither guide nor dialog.
visible() {
    local w
    for w in $(xdotool search --all --onlyvisible --pid "$pid" --name . 2>/dev/null); do
        [[ "$(xdotool getwindowname "$w" 2>/dev/null)" =~ (\ at\ [0-9]{2}:[0-9]{2}|F1\ for\ the\ keys)\.$ ]] ||
            echo "$w"
    done
}

# The program's visible window that is ($1 = guide) or is not ($1 = dialog) the guide, told apart by
# width, other than $2: every title here reads "Harnvik" to xdotool. Fails when there is none yet.
shown_window() {
    local w
    for w in $(xdotool search --all --onlyvisible --pid "$pid" --name . 2>/dev/null); do
        [[ "$w" == "${2:-}" ]] && continue
        # A passing note ("Saved … at 10:42.", or where everything is, said at a start with no
        # readings) is a window of its own, but no dialog.
        [[ "$(xdotool getwindowname "$w" 2>/dev/null)" =~ (\ at\ [0-9]{2}:[0-9]{2}|F1\ for\ the\ keys)\.$ ]] &&
            continue
        eval "$(xdotool getwindowgeometry --shell "$w")"
        if { [[ $1 == guide ]] && ((WIDTH > 700)); } || { [[ $1 == dialog ]] && ((WIDTH <= 700)); }; then
            echo "$w"
            return 0
        fi
    done
    return 1
}
# The same, once it shows; empty when none came.
window() { until_true shown_window "$@"; }

focus() {
    xdotool windowactivate --sync "$1" 2>/dev/null
    xdotool windowfocus --sync "$1" 2>/dev/null
    sleep 0.3
}
