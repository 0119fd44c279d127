target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/TaskCodes.cpp ${CMAKE_CURRENT_LIST_DIR}/TaskCodes.h
    ${CMAKE_CURRENT_LIST_DIR}/TaskQuery.cpp ${CMAKE_CURRENT_LIST_DIR}/TaskQuery.h
    ${CMAKE_CURRENT_LIST_DIR}/TaskListModel.cpp ${CMAKE_CURRENT_LIST_DIR}/TaskListModel.h
    ${CMAKE_CURRENT_LIST_DIR}/TaskFilterTree.cpp ${CMAKE_CURRENT_LIST_DIR}/TaskFilterTree.h
    ${CMAKE_CURRENT_LIST_DIR}/TaskFrame2.cpp ${CMAKE_CURRENT_LIST_DIR}/TaskFrame2.h ${CMAKE_CURRENT_LIST_DIR}/TaskFrame2.ui
    ${CMAKE_CURRENT_LIST_DIR}/TaskFormMod.cpp ${CMAKE_CURRENT_LIST_DIR}/TaskFormMod.h ${CMAKE_CURRENT_LIST_DIR}/TaskFormMod.ui)
