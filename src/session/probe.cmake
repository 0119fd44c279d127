target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/StartupProbe.cpp ${CMAKE_CURRENT_LIST_DIR}/StartupProbe.h)
