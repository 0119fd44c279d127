daycairn_add_core_test(tst_searchindex ${CMAKE_CURRENT_LIST_DIR}/tst_searchindex.cpp)
daycairn_add_test(tst_searchpanel ${CMAKE_CURRENT_LIST_DIR}/tst_searchpanel.cpp)
