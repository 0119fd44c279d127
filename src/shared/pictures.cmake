# The pictures of buttons and actions: the theme's, else our own SVG drawings, rendered through Qt SVG.
find_package(Qt6 REQUIRED COMPONENTS Svg)
target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Pictures.cpp ${CMAKE_CURRENT_LIST_DIR}/Pictures.h
    ${CMAKE_CURRENT_LIST_DIR}/pictures/pictures.qrc)
target_link_libraries(daycairn_gui PUBLIC Qt6::Svg)
