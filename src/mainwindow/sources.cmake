target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Main.cpp ${CMAKE_CURRENT_LIST_DIR}/Main.h ${CMAKE_CURRENT_LIST_DIR}/Main.ui
    ${CMAKE_CURRENT_LIST_DIR}/AboutForm.cpp ${CMAKE_CURRENT_LIST_DIR}/AboutForm.h ${CMAKE_CURRENT_LIST_DIR}/AboutForm.ui
    ${CMAKE_CURRENT_LIST_DIR}/HelpPageBrowser.cpp ${CMAKE_CURRENT_LIST_DIR}/HelpPageBrowser.h
    ${CMAKE_CURRENT_LIST_DIR}/HelpForm.cpp ${CMAKE_CURRENT_LIST_DIR}/HelpForm.h ${CMAKE_CURRENT_LIST_DIR}/HelpForm.ui
    ${CMAKE_CURRENT_LIST_DIR}/FormQuickAdd.cpp ${CMAKE_CURRENT_LIST_DIR}/FormQuickAdd.h
    ${CMAKE_CURRENT_LIST_DIR}/FormQuickAdd.ui
    ${CMAKE_CURRENT_LIST_DIR}/MainTray.cpp ${CMAKE_CURRENT_LIST_DIR}/MainTray.h
    ${CMAKE_CURRENT_LIST_DIR}/ProductInfo.cpp ${CMAKE_CURRENT_LIST_DIR}/ProductInfo.h
    ${CMAKE_CURRENT_LIST_DIR}/about.qrc)
