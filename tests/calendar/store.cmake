daycairn_add_test(tst_calendarstore ${CMAKE_CURRENT_LIST_DIR}/tst_calendarstore.cpp)
