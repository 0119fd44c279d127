target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/PlanLinks.cpp ${CMAKE_CURRENT_LIST_DIR}/PlanLinks.h)
