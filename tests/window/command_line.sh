#!/usr/bin/env bash
# The command line, case by case: arguments, display, expected exit status, and a text the output
# must hold. Each case runs the real program; none of them opens a window for long.
set -u
program=$1
# shellcheck source-path=SCRIPTDIR source=../support/waits.sh
source "$(dirname "$0")/../support/waits.sh"
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
failures=0
passes=0

check() { # name, environment (as for env), expected status, expected text, arguments...
    local name=$1 environment=$2 expected_status=$3 expected_text=$4
    shift 4
    local output status
    # shellcheck disable=SC2086
    output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $environment timeout "$HARNVIK_WAIT_SECONDS" "$program" "$@" 2>&1)
    status=$?
    if [[ $status -ne $expected_status || "$output" != *"$expected_text"* ]]; then
        echo "FAIL $name: status $status (expected $expected_status), output: ${output:0:300}"
        failures=$((failures + 1))
    else
        echo "ok   $name"
        passes=$((passes + 1))
    fi
}

check "version without a display" "" 0 "Harnvik 1.00" --version
check "help without a display" "" 0 "--meter <DEVICE>" --help
check "unknown option" "QT_QPA_PLATFORM=offscreen" 2 "harnvik: Unknown option 'bogus'" --bogus
check "Qt's own options pass" "QT_QPA_PLATFORM=offscreen" 2 "Unknown option 'bogus'" -style Fusion --bogus
check "-platform on the command line" "" 2 "Unknown option 'bogus'" -platform offscreen --bogus
check "meter without its device" "QT_QPA_PLATFORM=offscreen" 2 "Missing value after '--meter'" --meter
check "stray argument" "QT_QPA_PLATFORM=offscreen" 2 "unexpected argument 'stray'" stray
check "no display" "" 1 "no display"
check "unknown option without a display" "" 2 "harnvik: Unknown option 'bogus'" --bogus
check "stray argument without a display" "" 2 "unexpected argument 'stray'" stray
check "Qt's own option alone is no usage error" "" 1 "no display" -style Fusion
check "Qt's option with its value attached" "" 2 "Unknown option 'bogus'" -style=Fusion --bogus
check "Qt's option with two dashes" "" 2 "Unknown option 'bogus'" --reverse --bogus
check "Qt's option without its value" "" 2 "Missing value after '-style'" -style
check "an unreachable display" "DISPLAY=:97" 1 "cannot connect to display :97"
check "-display names the display over DISPLAY" "DISPLAY=:57" 1 "cannot connect to display :97" -display :97
check "--display as well" "DISPLAY=:57" 1 "cannot connect to display :97" --display :97
check "-display without DISPLAY" "" 1 "cannot connect to display :97" -display :97
check "the last -display counts, as for Qt" "DISPLAY=:57" 1 "cannot connect to display :98" -display :97 -display :98

# A --meter value longer than the device line holds is refused, not cut; one that fits passes.
longest=$(printf '%*s' 32767 '' | tr ' ' d)
check "a --meter value of 32,767 characters" "" 1 "no display" --meter "$longest"
check "a --meter value of 32,768 characters" "" 2 "a device has at most 32767" --meter "${longest}d"
check "the same attached with =" "QT_QPA_PLATFORM=offscreen" 2 "The --meter value has 40000 characters" \
    "--meter=$(printf '%*s' 40000 '' | tr ' ' d)"

verdict() { # name, then the test to run
    local name=$1
    shift
    if "$@"; then
        echo "ok   $name"
        passes=$((passes + 1))
    else
        echo "FAIL $name"
        failures=$((failures + 1))
    fi
}

# An unknown option says so in one line.
lines=$(env QT_QPA_PLATFORM=offscreen "$program" --bogus 2>&1 | wc -l)
verdict "unknown option in one line ($lines)" test "$lines" -eq 1

# A display that cannot be opened is named in one line, not in Qt's abort.
lines=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:97 "$program" 2>&1 | wc -l)
verdict "unreachable display in one line ($lines)" test "$lines" -eq 1

# The refused --meter value is not printed back.
length=$(env QT_QPA_PLATFORM=offscreen "$program" --meter "${longest}d" 2>&1 | wc -c)
verdict "a long --meter value is not echoed ($length characters said)" test "$length" -lt 200

# --help names the main keys and where everything else is, each on a line of its own, before the
# options, which keep theirs.
help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout "$HARNVIK_WAIT_SECONDS" "$program" --help 2>&1)
help_lines=(
    "Fault-finding guide for the audio section of a game console's main board."
    "Main keys:"
    "  F1      the keys and where everything is"
    "  Ctrl+S  save a report of the repair (PDF or CSV)"
    "  Ctrl+O  open a CSV report saved by Harnvik"
    "  Ctrl+T  the board table: every pin at a glance"
    "  Ctrl+M  the meter window"
    "  F2      capture the meter's next steady reading into the selected pin"
    "  F3      select the next pin out of range"
    "  F4      select the next pin not measured"
    "Everything else is in the right-click menu: right-click anywhere in the guide outside the fields."
    "Options:"
)
has_line() { grep -qxF -- "$1" <<<"$help"; }
for line in "${help_lines[@]}"; do
    verdict "help has the line '${line#  }'" has_line "$line"
done
option_texts=("-h, --help" "-v, --version" "--meter <DEVICE>" "Connect to a meter through sigrok-cli")
has_text() { [[ "$help" == *"$1"* ]]; }
for text in "${option_texts[@]}"; do
    verdict "help has the option '$text'" has_text "$text"
done
keys_at=$(grep -nxF "Main keys:" <<<"$help" | cut -d: -f1)
options_at=$(grep -nxF "Options:" <<<"$help" | cut -d: -f1)
verdict "help names the keys before the options" test "${keys_at:-0}" -gt 0 -a "${keys_at:-0}" -lt "${options_at:-0}"

echo "$passes passed, $failures failed"
[[ $failures -eq 0 ]]
