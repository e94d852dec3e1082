#!/usr/bin/env bash
# Without a display the program says so in one line and fails, instead of a toolkit abort.
set -u
output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$1" 2>&1)
status=$?
lines=$(printf '%s\n' "$output" | wc -l)
echo "exit status $status, $lines line(s): $output"
[[ $status -ne 0 && $lines -eq 1 && "$output" == *"no display"* ]]
