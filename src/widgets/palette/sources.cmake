target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/PaletteColors.cpp ${CMAKE_CURRENT_LIST_DIR}/PaletteColors.h)
