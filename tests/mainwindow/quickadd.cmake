daycairn_add_test(tst_quickadd ${CMAKE_CURRENT_LIST_DIR}/tst_quickadd.cpp)
