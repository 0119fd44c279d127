target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/SchedulerItem.cpp ${CMAKE_CURRENT_LIST_DIR}/SchedulerItem.h
    ${CMAKE_CURRENT_LIST_DIR}/SchedulerLayout.cpp ${CMAKE_CURRENT_LIST_DIR}/SchedulerLayout.h
    ${CMAKE_CURRENT_LIST_DIR}/SchedulerView.cpp ${CMAKE_CURRENT_LIST_DIR}/SchedulerView.h
    ${CMAKE_CURRENT_LIST_DIR}/SchedulerInteraction.cpp ${CMAKE_CURRENT_LIST_DIR}/SchedulerPainting.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SchedulerDrop.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SchedulerTimelineYear.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SchedulerAccessible.cpp ${CMAKE_CURRENT_LIST_DIR}/SchedulerAccessible.h
    ${CMAKE_CURRENT_LIST_DIR}/SchedulerGoToDateDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/SchedulerGoToDateDialog.h
    ${CMAKE_CURRENT_LIST_DIR}/SchedulerGoToDateDialog.ui)
