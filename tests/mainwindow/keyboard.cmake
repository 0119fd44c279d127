daycairn_add_test(tst_keyboard ${CMAKE_CURRENT_LIST_DIR}/tst_keyboard.cpp)
daycairn_add_zone_runs(tst_keyboard America/Santiago Europe/Berlin)
