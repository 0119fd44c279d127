target_sources(daycairn_gui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/HelpKey.cpp ${CMAKE_CURRENT_LIST_DIR}/HelpKey.h)
