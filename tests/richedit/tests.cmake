daycairn_add_test(tst_richbody ${CMAKE_CURRENT_LIST_DIR}/tst_richbody.cpp ${CMAKE_CURRENT_LIST_DIR}/RichSample.h
                  ${CMAKE_CURRENT_LIST_DIR}/UnreadableBodies.h ${CMAKE_CURRENT_LIST_DIR}/NamedPipe.h)
daycairn_add_test(tst_richcommands ${CMAKE_CURRENT_LIST_DIR}/tst_richcommands.cpp ${CMAKE_CURRENT_LIST_DIR}/RichSample.h)
daycairn_add_test(tst_richprint ${CMAKE_CURRENT_LIST_DIR}/tst_richprint.cpp ${CMAKE_CURRENT_LIST_DIR}/ModalAnswer.h)
daycairn_add_test(tst_richdialogs ${CMAKE_CURRENT_LIST_DIR}/tst_richdialogs.cpp ${CMAKE_CURRENT_LIST_DIR}/ModalAnswer.h
                  ${CMAKE_CURRENT_LIST_DIR}/NamedPipe.h)
daycairn_add_test(tst_richmenus ${CMAKE_CURRENT_LIST_DIR}/tst_richmenus.cpp ${CMAKE_CURRENT_LIST_DIR}/ModalAnswer.h)
