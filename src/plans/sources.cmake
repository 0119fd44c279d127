target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/PlanPeriod.cpp ${CMAKE_CURRENT_LIST_DIR}/PlanPeriod.h
    ${CMAKE_CURRENT_LIST_DIR}/PlanStatement.cpp ${CMAKE_CURRENT_LIST_DIR}/PlanStatement.h
    ${CMAKE_CURRENT_LIST_DIR}/PlanListModel.cpp ${CMAKE_CURRENT_LIST_DIR}/PlanListModel.h
    ${CMAKE_CURRENT_LIST_DIR}/PlanFrameList.cpp ${CMAKE_CURRENT_LIST_DIR}/PlanFrameList.h
    ${CMAKE_CURRENT_LIST_DIR}/PlanFrameList.ui
    ${CMAKE_CURRENT_LIST_DIR}/PlanFormMod.cpp ${CMAKE_CURRENT_LIST_DIR}/PlanFormMod.h
    ${CMAKE_CURRENT_LIST_DIR}/PlanFormMod.ui)
