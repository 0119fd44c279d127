target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/DateNavigator.cpp ${CMAKE_CURRENT_LIST_DIR}/DateNavigator.h
    ${CMAKE_CURRENT_LIST_DIR}/DateNavigatorAccessible.cpp ${CMAKE_CURRENT_LIST_DIR}/DateNavigatorAccessible.h)
