target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/PlanLinks.cpp ${CMAKE_CURRENT_LIST_DIR}/PlanLinks.h)
target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/TaskPicker.cpp ${CMAKE_CURRENT_LIST_DIR}/TaskPicker.h
    ${CMAKE_CURRENT_LIST_DIR}/PlanTasksPanel.cpp ${CMAKE_CURRENT_LIST_DIR}/PlanTasksPanel.h
    ${CMAKE_CURRENT_SOURCE_DIR}/tasks/TaskPlansBox.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tasks/TaskPlansBox.h)
