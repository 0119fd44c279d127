daycairn_add_test(tst_reminders ${CMAKE_CURRENT_LIST_DIR}/tst_reminders.cpp)
