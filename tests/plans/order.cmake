daycairn_add_test(tst_planlistorder ${CMAKE_CURRENT_LIST_DIR}/tst_planlistorder.cpp ${CMAKE_CURRENT_LIST_DIR}/PlanTestData.h)
