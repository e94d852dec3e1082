# Registers each test function of a QtTest binary as a ctest entry of its own, read from the
# binary's own -functions list after every build: a function added to the source runs without being
# listed anywhere, and none can be left out.
#
#   harnvik_discover_qtests(target prefix [MATCHING regex] [EXCLUDING regex] [SHARDS n] [COST seconds]
#                           [ENVIRONMENT VAR=value...])
#
# MATCHING registers only the functions whose names match, EXCLUDING leaves out those that match;
# ENVIRONMENT is set for each entry besides the offscreen platform. One binary may be registered
# several times under different prefixes. COST is about how long all the functions take under the
# sanitizers, shared out between the entries: ctest starts the costliest first.
#
# Under the sanitizers the functions run in one process, one ctest entry named after the prefix: the
# ordinary build has already shown each passing on its own, and there a process costs a second. A
# binary that waits long there is cut into SHARDS processes, prefix.1 to prefix.n, each running
# every n-th function, so that they wait side by side.
set(HARNVIK_QTEST_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/HarnvikQtTestList.cmake)
# The time a QtTest entry may take, in seconds: only a guard against a hang, since a slow machine
# under the sanitizers and beside other load may take minutes where this one takes seconds. QtTest's
# own limit for one function (QTEST_FUNCTION_TIMEOUT, 300 s by default) is set to the same, so that
# ctest's guard alone ends a test that hangs. An entry of its own sets both with
# harnvik_qtest_timeout(entry [seconds]).
set(HARNVIK_QTEST_TIMEOUT 900)
# Every test runs through this, with a home and XDG folders of its own (tests/support/in-own-home).
set(HARNVIK_OWN_HOME ${PROJECT_SOURCE_DIR}/tests/support/in-own-home)

# add_test(NAME name COMMAND program [argument...]) for every test of ours: the program runs in a home
# of its own. A target named as the program stands for its file, as add_test takes it.
function(harnvik_add_test)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME" "COMMAND")
    if(arg_UNPARSED_ARGUMENTS OR NOT arg_NAME OR NOT arg_COMMAND)
        message(FATAL_ERROR "harnvik_add_test takes NAME and COMMAND only")
    endif()
    list(POP_FRONT arg_COMMAND program)
    if(TARGET ${program})
        set(program $<TARGET_FILE:${program}>)
    endif()
    add_test(NAME ${arg_NAME} COMMAND ${HARNVIK_OWN_HOME} ${program} ${arg_COMMAND})
endfunction()

# Gives the QtTest entry, registered with harnvik_add_test, the guard of HARNVIK_QTEST_TIMEOUT or
# that many seconds, ctest's and QtTest's alike, besides the ENVIRONMENT it has.
function(harnvik_qtest_timeout entry)
    set(seconds ${HARNVIK_QTEST_TIMEOUT})
    if(ARGC GREATER 1)
        set(seconds ${ARGV1})
    endif()
    math(EXPR function_timeout_ms "${seconds} * 1000")
    set_property(TEST ${entry} APPEND PROPERTY ENVIRONMENT QTEST_FUNCTION_TIMEOUT=${function_timeout_ms})
    set_tests_properties(${entry} PROPERTIES TIMEOUT ${seconds})
endfunction()

function(harnvik_discover_qtests target prefix)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "MATCHING;EXCLUDING;SHARDS;COST" "ENVIRONMENT")
    if(NOT arg_SHARDS)
        set(arg_SHARDS 1)
    endif()
    if(NOT arg_COST)
        set(arg_COST 0)
    endif()
    if(NOT arg_MATCHING)
        set(arg_MATCHING ".*")
    endif()
    if(NOT arg_EXCLUDING)
        set(arg_EXCLUDING "^$")
    endif()
    math(EXPR function_timeout_ms "${HARNVIK_QTEST_TIMEOUT} * 1000")
    string(REPLACE ";" "|" environment
           "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=${function_timeout_ms};${arg_ENVIRONMENT}")
    set(functions_file ${CMAKE_CURRENT_BINARY_DIR}/${prefix}.functions)
    set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${prefix}_tests.cmake)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:${target}> -functions
                > ${functions_file}
        COMMAND ${CMAKE_COMMAND} -D FUNCTIONS=${functions_file} -D OUTPUT=${tests_file}
                -D EXECUTABLE=$<TARGET_FILE:${target}> -D PREFIX=${prefix} -D MATCHING=${arg_MATCHING}
                -D EXCLUDING=${arg_EXCLUDING} -D ONE_PROCESS=${HARNVIK_SANITIZE}
                -D SHARDS=${arg_SHARDS} -D COST=${arg_COST} -D TIMEOUT=${HARNVIK_QTEST_TIMEOUT}
                -D ENVIRONMENT=${environment} -D OWN_HOME=${HARNVIK_OWN_HOME} -P ${HARNVIK_QTEST_SCRIPT}
        BYPRODUCTS ${functions_file} ${tests_file}
        VERBATIM)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${tests_file})
endfunction()

# The command that runs a test on an X server of its own: xvfb-run picks the first free server number
# from the one given, and two runs starting together from the same number can take the same one, the
# second failing with no display. Each test here starts from a number of its own, and each build (the
# suites run side by side) from a range of its own. The server never resets: by default an X server
# resets when its last client leaves, and refuses a client that connects meanwhile, so a test that
# ends one program and starts the next would depend on which comes first.
set(HARNVIK_XVFB_FIRST_SERVER 200 CACHE STRING "The first X server number the tests on Xvfb start from")
set_property(GLOBAL PROPERTY harnvik_xvfb_next ${HARNVIK_XVFB_FIRST_SERVER})
function(harnvik_xvfb_run out_var screen)
    get_property(number GLOBAL PROPERTY harnvik_xvfb_next)
    math(EXPR next "${number} + 5")
    set_property(GLOBAL PROPERTY harnvik_xvfb_next ${next})
    set(${out_var} xvfb-run --auto-servernum --server-num=${number} "--server-args=-screen 0 ${screen}x24 -noreset" PARENT_SCOPE)
endfunction()
