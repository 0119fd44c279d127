target_sources(daycairn_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Backup.cpp ${CMAKE_CURRENT_LIST_DIR}/Backup.h)
