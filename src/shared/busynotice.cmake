target_sources(daycairn_gui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/BusyNotice.cpp ${CMAKE_CURRENT_LIST_DIR}/BusyNotice.h)
