target_sources(daycairn_gui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/AccessibleFactories.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/AccessibleFactories.h)
