daycairn_add_test(tst_templatemanager ${CMAKE_CURRENT_LIST_DIR}/tst_templatemanager.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/TemplateTestSupport.h)
daycairn_add_test(tst_useplace ${CMAKE_CURRENT_LIST_DIR}/tst_useplace.cpp ${CMAKE_CURRENT_LIST_DIR}/TemplateTestSupport.h)
daycairn_add_test(tst_options ${CMAKE_CURRENT_LIST_DIR}/tst_options.cpp ${CMAKE_CURRENT_LIST_DIR}/TemplateTestSupport.h)
