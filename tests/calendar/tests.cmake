daycairn_add_core_test(tst_recurrence ${CMAKE_CURRENT_LIST_DIR}/tst_recurrence.cpp)
