target_sources(daycairn_gui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/TaskDrag.cpp ${CMAKE_CURRENT_LIST_DIR}/TaskDrag.h)
