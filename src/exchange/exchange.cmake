# iCalendar import and export: the mapping of records to components (shared with sync) without widgets, and the
# menu entries and dialogs of the main window.
add_library(daycairn_exchange STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ICalRecord.h
    ${CMAKE_CURRENT_LIST_DIR}/ICalText.cpp ${CMAKE_CURRENT_LIST_DIR}/ICalText.h
    ${CMAKE_CURRENT_LIST_DIR}/ICalMapping.cpp ${CMAKE_CURRENT_LIST_DIR}/ICalMapping.h
    ${CMAKE_CURRENT_LIST_DIR}/ICalMerge.cpp ${CMAKE_CURRENT_LIST_DIR}/ICalMerge.h
    ${CMAKE_CURRENT_LIST_DIR}/ICalStore.cpp ${CMAKE_CURRENT_LIST_DIR}/ICalStore.h
    ${CMAKE_CURRENT_LIST_DIR}/ICalResources.cpp ${CMAKE_CURRENT_LIST_DIR}/ICalResources.h
    ${CMAKE_CURRENT_LIST_DIR}/ICalExchange.cpp ${CMAKE_CURRENT_LIST_DIR}/ICalExchange.h
    ${CMAKE_CURRENT_LIST_DIR}/../storage/RepeatedStatement.cpp ${CMAKE_CURRENT_LIST_DIR}/../storage/RepeatedStatement.h)
target_link_libraries(daycairn_exchange PUBLIC daycairn_core Qt6::Core Qt6::Gui ical PRIVATE SQLite::SQLite3)
target_link_libraries(daycairn_gui PUBLIC daycairn_exchange)
target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ExportDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/ExportDialog.h
    ${CMAKE_CURRENT_LIST_DIR}/ExchangeCommands.cpp ${CMAKE_CURRENT_LIST_DIR}/ExchangeCommands.h)
