target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/EditorKeys.cpp ${CMAKE_CURRENT_LIST_DIR}/EditorKeys.h
    ${CMAKE_CURRENT_LIST_DIR}/ModalCompanion.cpp ${CMAKE_CURRENT_LIST_DIR}/ModalCompanion.h)
