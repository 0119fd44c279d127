target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/SearchPanel.cpp ${CMAKE_CURRENT_LIST_DIR}/SearchPanel.h)
