target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/NavigationPane.cpp ${CMAKE_CURRENT_LIST_DIR}/NavigationPane.h)
