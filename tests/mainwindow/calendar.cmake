daycairn_add_test(tst_calendarmodule ${CMAKE_CURRENT_LIST_DIR}/tst_calendarmodule.cpp)
# View switches, Today and the Page keys walk dates: also where clocks change at midnight.
daycairn_add_zone_runs(tst_calendarmodule America/Santiago Europe/Berlin)
