target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/DataBackupCommands.cpp ${CMAKE_CURRENT_LIST_DIR}/DataBackupCommands.h)
