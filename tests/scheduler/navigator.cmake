daycairn_add_test(tst_datenavigator ${CMAKE_CURRENT_LIST_DIR}/tst_datenavigator.cpp)
