target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/CalendarPrinter.cpp ${CMAKE_CURRENT_LIST_DIR}/CalendarPrinter.h
    ${CMAKE_CURRENT_LIST_DIR}/CalendarPrintDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/CalendarPrintDialog.h
    ${CMAKE_CURRENT_LIST_DIR}/CalendarPrintCommands.cpp ${CMAKE_CURRENT_LIST_DIR}/CalendarPrintCommands.h)
