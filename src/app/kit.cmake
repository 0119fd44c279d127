# What the shared helpers reach through WindowKit: the help window and the rich-text command list.
target_sources(daycairn_gui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/AppWindowKit.cpp ${CMAKE_CURRENT_LIST_DIR}/AppWindowKit.h)
