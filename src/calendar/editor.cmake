target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ReminderText.cpp ${CMAKE_CURRENT_LIST_DIR}/ReminderText.h
    ${CMAKE_CURRENT_LIST_DIR}/RecurrenceText.cpp ${CMAKE_CURRENT_LIST_DIR}/RecurrenceText.h
    ${CMAKE_CURRENT_LIST_DIR}/RecurringChoiceDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/RecurringChoiceDialog.h
    ${CMAKE_CURRENT_LIST_DIR}/ReminderComboBox.h
    ${CMAKE_CURRENT_LIST_DIR}/SchedulerEditorBase.cpp ${CMAKE_CURRENT_LIST_DIR}/SchedulerEditorBase.h
    ${CMAKE_CURRENT_LIST_DIR}/EventEditorForm.cpp ${CMAKE_CURRENT_LIST_DIR}/EventEditorForm.h
    ${CMAKE_CURRENT_LIST_DIR}/EventEditorForm.ui
    ${CMAKE_CURRENT_LIST_DIR}/CalendarEditing.cpp ${CMAKE_CURRENT_LIST_DIR}/CalendarEditing.h
    ${CMAKE_CURRENT_LIST_DIR}/../widgets/scheduler/RecurrencePattern.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../widgets/scheduler/RecurrencePattern.h
    ${CMAKE_CURRENT_LIST_DIR}/../widgets/scheduler/SchedulerRecurrenceDialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../widgets/scheduler/SchedulerRecurrenceDialog.h
    ${CMAKE_CURRENT_LIST_DIR}/../widgets/scheduler/SchedulerRecurrenceDialog.ui)
