target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ProgressBarDelegate.cpp ${CMAKE_CURRENT_LIST_DIR}/ProgressBarDelegate.h)
