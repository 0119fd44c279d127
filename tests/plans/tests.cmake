daycairn_add_core_test(tst_planlogic ${CMAKE_CURRENT_LIST_DIR}/tst_planlogic.cpp)
daycairn_add_test(tst_planlist ${CMAKE_CURRENT_LIST_DIR}/tst_planlist.cpp ${CMAKE_CURRENT_LIST_DIR}/PlanTestData.h)
daycairn_add_test(tst_planeditor ${CMAKE_CURRENT_LIST_DIR}/tst_planeditor.cpp ${CMAKE_CURRENT_LIST_DIR}/PlanTestData.h)
