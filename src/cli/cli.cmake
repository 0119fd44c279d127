# The command-line companion, built beside daycairn from the same libraries; each command is a *Command.cpp.
file(GLOB cli_commands CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*Command.cpp)
add_executable(daycairn-cli
    ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${CMAKE_CURRENT_LIST_DIR}/Commands.h
    ${CMAKE_CURRENT_LIST_DIR}/CliCommon.cpp ${CMAKE_CURRENT_LIST_DIR}/CliCommon.h
    ${cli_commands})
target_link_libraries(daycairn-cli PRIVATE daycairn_core daycairn_exchange)
