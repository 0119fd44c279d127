target_sources(daycairn_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/RowVersion.cpp ${CMAKE_CURRENT_LIST_DIR}/RowVersion.h)
