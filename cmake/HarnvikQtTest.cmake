# Registers each test function of a QtTest binary as a ctest entry of its own, read from the
# binary's own -functions list after every build: a function added to the source runs without being
# listed anywhere, and none can be left out.
set(HARNVIK_QTEST_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/HarnvikQtTestList.cmake)

function(harnvik_discover_qtests target prefix)
    set(functions_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.functions)
    set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:${target}> -functions
                > ${functions_file}
        COMMAND ${CMAKE_COMMAND} -D FUNCTIONS=${functions_file} -D OUTPUT=${tests_file}
                -D EXECUTABLE=$<TARGET_FILE:${target}> -D PREFIX=${prefix} -P ${HARNVIK_QTEST_SCRIPT}
        BYPRODUCTS ${functions_file} ${tests_file}
        VERBATIM)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${tests_file})
endfunction()
