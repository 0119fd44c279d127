daycairn_add_test(tst_recurrence ${CMAKE_CURRENT_LIST_DIR}/tst_recurrence.cpp)
