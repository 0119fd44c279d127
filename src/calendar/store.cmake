target_sources(daycairn_gui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CalendarStore.cpp ${CMAKE_CURRENT_LIST_DIR}/CalendarStore.h)
