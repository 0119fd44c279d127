# Language.cpp belongs to the core library; the options window is a window.
target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ConfigForm.cpp ${CMAKE_CURRENT_LIST_DIR}/ConfigForm.h ${CMAKE_CURRENT_LIST_DIR}/ConfigForm.ui
    ${CMAKE_CURRENT_LIST_DIR}/ProgramLanguage.cpp ${CMAKE_CURRENT_LIST_DIR}/ProgramLanguage.h
    ${CMAKE_CURRENT_LIST_DIR}/LanguageTranslator.cpp ${CMAKE_CURRENT_LIST_DIR}/LanguageTranslator.h)
