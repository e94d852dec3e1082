# shellcheck shell=bash
# Sourced by the tests' scripts. How long a wait for something that will happen may take. It only
# ends a hung test: on a slow machine, under the sanitizers and beside other load, a window or a
# file may take many seconds.
: "${HARNVIK_WAIT_SECONDS:=120}"

# Runs "$@" every tenth of a second until it succeeds, or fails once HARNVIK_WAIT_SECONDS have
# passed, however long each look takes.
until_true() {
    local deadline=$((SECONDS + HARNVIK_WAIT_SECONDS))
    until "$@"; do
        ((SECONDS > deadline)) && return 1
        sleep 0.1
    done
}
