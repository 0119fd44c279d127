daycairn_add_test(tst_login ${CMAKE_CURRENT_LIST_DIR}/tst_login.cpp ${CMAKE_CURRENT_LIST_DIR}/SessionHelpers.h)
daycairn_add_test(tst_newuser ${CMAKE_CURRENT_LIST_DIR}/tst_newuser.cpp ${CMAKE_CURRENT_LIST_DIR}/SessionHelpers.h)
daycairn_add_test(tst_password ${CMAKE_CURRENT_LIST_DIR}/tst_password.cpp ${CMAKE_CURRENT_LIST_DIR}/SessionHelpers.h)
