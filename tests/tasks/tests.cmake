daycairn_add_test(tst_taskquery ${CMAKE_CURRENT_LIST_DIR}/tst_taskquery.cpp)
daycairn_add_test(tst_tasklist ${CMAKE_CURRENT_LIST_DIR}/tst_tasklist.cpp ${CMAKE_CURRENT_LIST_DIR}/TaskTestHelpers.h)
daycairn_add_test(tst_taskeditor ${CMAKE_CURRENT_LIST_DIR}/tst_taskeditor.cpp ${CMAKE_CURRENT_LIST_DIR}/TaskTestHelpers.h)
daycairn_add_test(tst_groupgrid ${CMAKE_CURRENT_LIST_DIR}/tst_groupgrid.cpp)
