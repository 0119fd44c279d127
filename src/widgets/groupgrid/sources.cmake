target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/GroupingModel.cpp ${CMAKE_CURRENT_LIST_DIR}/GroupingModel.h
    ${CMAKE_CURRENT_LIST_DIR}/GroupGridView.cpp ${CMAKE_CURRENT_LIST_DIR}/GroupGridView.h)
