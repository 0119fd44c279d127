daycairn_add_test(tst_calendarmodule ${CMAKE_CURRENT_LIST_DIR}/tst_calendarmodule.cpp)
