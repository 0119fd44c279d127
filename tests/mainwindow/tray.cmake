daycairn_add_test(tst_tray ${CMAKE_CURRENT_LIST_DIR}/tst_tray.cpp)
