daycairn_add_core_test(tst_quickaddparser ${CMAKE_CURRENT_LIST_DIR}/tst_quickaddparser.cpp)
# Relative days and wall-clock times must not move with the zone, also where the clocks change at midnight.
daycairn_add_zone_runs(tst_quickaddparser America/Havana Europe/Berlin Pacific/Auckland UTC)

daycairn_add_core_test(tst_reminderagentfiles ${CMAKE_CURRENT_LIST_DIR}/tst_reminderagentfiles.cpp)
