daycairn_add_core_test(tst_cli ${CMAKE_CURRENT_LIST_DIR}/tst_cli.cpp ${CMAKE_CURRENT_LIST_DIR}/CliRunner.h)
target_compile_definitions(tst_cli PRIVATE DAYCAIRN_CLI="$<TARGET_FILE:daycairn-cli>")
add_dependencies(tst_cli daycairn-cli)
