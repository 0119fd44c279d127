daycairn_add_core_test(tst_recordstores ${CMAKE_CURRENT_LIST_DIR}/tst_recordstores.cpp)
daycairn_add_zone_runs(tst_recordstores America/Santiago Europe/Berlin UTC)
