daycairn_add_test(tst_editorkeys ${CMAKE_CURRENT_LIST_DIR}/tst_editorkeys.cpp)
add_dependencies(tst_editorkeys help_files)
