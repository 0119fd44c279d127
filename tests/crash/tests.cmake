# The crash writer, killed at random moments by the crash-safety test.
add_executable(crashwriter ${CMAKE_CURRENT_LIST_DIR}/crashwriter.cpp ${CMAKE_CURRENT_LIST_DIR}/CrashActions.h)
set_target_properties(crashwriter PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(crashwriter PRIVATE daycairn_core)

daycairn_add_core_test(tst_crashsafety ${CMAKE_CURRENT_LIST_DIR}/tst_crashsafety.cpp ${CMAKE_CURRENT_LIST_DIR}/CrashActions.h)
target_compile_definitions(tst_crashsafety PRIVATE CRASH_WRITER="$<TARGET_FILE:crashwriter>"
                                                   DAYCAIRN_CLI="$<TARGET_FILE:daycairn-cli>")
add_dependencies(tst_crashsafety crashwriter daycairn-cli)
