daycairn_add_test(tst_planlinks ${CMAKE_CURRENT_LIST_DIR}/tst_planlinks.cpp ${CMAKE_CURRENT_LIST_DIR}/LinkTestData.h)
daycairn_add_test(tst_linkwindows ${CMAKE_CURRENT_LIST_DIR}/tst_linkwindows.cpp ${CMAKE_CURRENT_LIST_DIR}/LinkTestData.h)
