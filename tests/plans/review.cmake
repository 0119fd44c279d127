daycairn_add_test(tst_planreview ${CMAKE_CURRENT_LIST_DIR}/tst_planreview.cpp ${CMAKE_CURRENT_LIST_DIR}/PlanTestData.h)
daycairn_add_test(tst_timeblocking ${CMAKE_CURRENT_LIST_DIR}/tst_timeblocking.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/PlanTestData.h)
daycairn_add_zone_runs(tst_planreview America/Santiago Pacific/Auckland)
daycairn_add_zone_runs(tst_timeblocking America/Santiago Europe/Berlin)
