target_sources(daycairn_gui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Mnemonics.cpp ${CMAKE_CURRENT_LIST_DIR}/Mnemonics.h)
