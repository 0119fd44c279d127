target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/HiddenTaskNotice.cpp ${CMAKE_CURRENT_LIST_DIR}/HiddenTaskNotice.h)
