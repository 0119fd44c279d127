target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ModualForm.cpp ${CMAKE_CURRENT_LIST_DIR}/ModualForm.h ${CMAKE_CURRENT_LIST_DIR}/ModualForm.ui
    ${CMAKE_CURRENT_LIST_DIR}/ModualFormUse.cpp ${CMAKE_CURRENT_LIST_DIR}/ModualFormUse.h
    ${CMAKE_CURRENT_LIST_DIR}/ModualFormUse.ui
    ${CMAKE_CURRENT_LIST_DIR}/TemplatePlaces.cpp ${CMAKE_CURRENT_LIST_DIR}/TemplatePlaces.h)
