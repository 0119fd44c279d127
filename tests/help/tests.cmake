daycairn_add_test(tst_help ${CMAKE_CURRENT_LIST_DIR}/tst_help.cpp)
add_dependencies(tst_help help_files)
daycairn_add_test(tst_about ${CMAKE_CURRENT_LIST_DIR}/tst_about.cpp)
