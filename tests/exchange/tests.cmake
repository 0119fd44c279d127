daycairn_add_core_test(tst_icalexchange ${CMAKE_CURRENT_LIST_DIR}/tst_icalexchange.cpp)
daycairn_add_zone_runs(tst_icalexchange America/Santiago Europe/Berlin Pacific/Auckland UTC)
daycairn_add_test(tst_exchangecommands ${CMAKE_CURRENT_LIST_DIR}/tst_exchangecommands.cpp)
