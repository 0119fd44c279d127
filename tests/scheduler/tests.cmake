daycairn_add_test(tst_schedulerlayout ${CMAKE_CURRENT_LIST_DIR}/tst_schedulerlayout.cpp)
daycairn_add_test(tst_schedulerview ${CMAKE_CURRENT_LIST_DIR}/tst_schedulerview.cpp)
