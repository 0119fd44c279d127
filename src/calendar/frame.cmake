target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/CalFrameAll.cpp ${CMAKE_CURRENT_LIST_DIR}/CalFrameAll.h
    ${CMAKE_CURRENT_LIST_DIR}/CalFrameAll.ui)
