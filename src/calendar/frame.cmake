target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/CalFrameAll.cpp ${CMAKE_CURRENT_LIST_DIR}/CalFrameAll.h
    ${CMAKE_CURRENT_LIST_DIR}/CalFrameAll.ui
    ${CMAKE_CURRENT_LIST_DIR}/CalendarTaskPane.cpp ${CMAKE_CURRENT_LIST_DIR}/CalendarTaskPane.h
    ${CMAKE_CURRENT_LIST_DIR}/TaskPaneModel.cpp ${CMAKE_CURRENT_LIST_DIR}/TaskPaneModel.h)
