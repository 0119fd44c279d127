# What the program installs at start for the windows: WindowKit (the help window and the rich-text command list
# the shared helpers reach through it) and the notice shown while another program holds the data folder.
target_sources(daycairn_gui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/AppWindowKit.cpp ${CMAKE_CURRENT_LIST_DIR}/AppWindowKit.h
                                    ${CMAKE_CURRENT_LIST_DIR}/BusyNotice.cpp ${CMAKE_CURRENT_LIST_DIR}/BusyNotice.h)
