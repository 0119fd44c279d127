target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/TimeBlocking.cpp ${CMAKE_CURRENT_LIST_DIR}/TimeBlocking.h
    ${CMAKE_CURRENT_LIST_DIR}/TaskLinkBar.cpp ${CMAKE_CURRENT_LIST_DIR}/TaskLinkBar.h)
