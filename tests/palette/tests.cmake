daycairn_add_test(tst_darkpalette ${CMAKE_CURRENT_LIST_DIR}/tst_darkpalette.cpp)
