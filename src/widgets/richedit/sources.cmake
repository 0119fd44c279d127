target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ActionListRichEdit.cpp ${CMAKE_CURRENT_LIST_DIR}/ActionListRichEdit.h
    ${CMAKE_CURRENT_LIST_DIR}/RichBodyEdit.cpp ${CMAKE_CURRENT_LIST_DIR}/RichBodyEdit.h
    ${CMAKE_CURRENT_LIST_DIR}/RichFormatBar.cpp ${CMAKE_CURRENT_LIST_DIR}/RichFormatBar.h
    ${CMAKE_CURRENT_LIST_DIR}/RichMenuBar.cpp ${CMAKE_CURRENT_LIST_DIR}/RichMenuBar.h
    ${CMAKE_CURRENT_LIST_DIR}/../../shared/RichBodyField.cpp ${CMAKE_CURRENT_LIST_DIR}/../../shared/RichBodyField.h)
