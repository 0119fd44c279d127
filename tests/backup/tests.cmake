daycairn_add_core_test(tst_backup ${CMAKE_CURRENT_LIST_DIR}/tst_backup.cpp)
daycairn_add_test(tst_backupcommands ${CMAKE_CURRENT_LIST_DIR}/tst_backupcommands.cpp)
