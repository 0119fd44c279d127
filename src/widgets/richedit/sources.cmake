target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ActionListRichEdit.cpp ${CMAKE_CURRENT_LIST_DIR}/ActionListRichEdit.h
    ${CMAKE_CURRENT_LIST_DIR}/ActionListRichEdit_BiDi.cpp ${CMAKE_CURRENT_LIST_DIR}/ActionListRichEdit_Edit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ActionListRichEdit_File.cpp ${CMAKE_CURRENT_LIST_DIR}/ActionListRichEdit_Insert.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ActionListRichEdit_List.cpp ${CMAKE_CURRENT_LIST_DIR}/ActionListRichEdit_Misc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ActionListRichEdit_Paragraph.cpp ${CMAKE_CURRENT_LIST_DIR}/ActionListRichEdit_Table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ActionListRichEdit_Text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RichCommandParts.cpp ${CMAKE_CURRENT_LIST_DIR}/RichCommandParts.h
    ${CMAKE_CURRENT_LIST_DIR}/RichBodyEdit.cpp ${CMAKE_CURRENT_LIST_DIR}/RichBodyEdit.h
    ${CMAKE_CURRENT_LIST_DIR}/RichFormatBar.cpp ${CMAKE_CURRENT_LIST_DIR}/RichFormatBar.h
    ${CMAKE_CURRENT_LIST_DIR}/RichMenuBar.cpp ${CMAKE_CURRENT_LIST_DIR}/RichMenuBar.h
    ${CMAKE_CURRENT_LIST_DIR}/RichBodyField.cpp ${CMAKE_CURRENT_LIST_DIR}/RichBodyField.h)
