target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/PlanReview.cpp ${CMAKE_CURRENT_LIST_DIR}/PlanReview.h
    ${CMAKE_CURRENT_LIST_DIR}/PlanReviewForm.cpp ${CMAKE_CURRENT_LIST_DIR}/PlanReviewForm.h
    ${CMAKE_CURRENT_LIST_DIR}/PlanReviewCommands.cpp ${CMAKE_CURRENT_LIST_DIR}/PlanReviewCommands.h
    ${CMAKE_CURRENT_LIST_DIR}/PlanPage.cpp ${CMAKE_CURRENT_LIST_DIR}/PlanPage.h)
