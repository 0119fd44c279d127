daycairn_add_test(tst_keyboard ${CMAKE_CURRENT_LIST_DIR}/tst_keyboard.cpp)
