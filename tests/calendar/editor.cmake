daycairn_add_core_test(tst_calendartexts ${CMAKE_CURRENT_LIST_DIR}/tst_calendartexts.cpp)
daycairn_add_test(tst_calendareditor ${CMAKE_CURRENT_LIST_DIR}/tst_calendareditor.cpp)
