target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/CalendarReminders.cpp ${CMAKE_CURRENT_LIST_DIR}/CalendarReminders.h
    ${CMAKE_CURRENT_LIST_DIR}/FormReminders.cpp ${CMAKE_CURRENT_LIST_DIR}/FormReminders.h
    ${CMAKE_CURRENT_LIST_DIR}/FormReminders.ui
    ${CMAKE_CURRENT_LIST_DIR}/ReminderAgent.cpp ${CMAKE_CURRENT_LIST_DIR}/ReminderAgent.h)
