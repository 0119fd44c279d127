target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/LoginForm.cpp ${CMAKE_CURRENT_LIST_DIR}/LoginForm.h ${CMAKE_CURRENT_LIST_DIR}/LoginForm.ui
    ${CMAKE_CURRENT_LIST_DIR}/NewuserForm.cpp ${CMAKE_CURRENT_LIST_DIR}/NewuserForm.h
    ${CMAKE_CURRENT_LIST_DIR}/NewuserForm.ui
    ${CMAKE_CURRENT_LIST_DIR}/PasswordForm.cpp ${CMAKE_CURRENT_LIST_DIR}/PasswordForm.h
    ${CMAKE_CURRENT_LIST_DIR}/PasswordForm.ui
    ${CMAKE_CURRENT_LIST_DIR}/QtFolderChooser.cpp ${CMAKE_CURRENT_LIST_DIR}/QtFolderChooser.h)
