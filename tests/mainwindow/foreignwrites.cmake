# Writes of another process or connection on the folder the window shows.
daycairn_add_test(tst_foreignwrites ${CMAKE_CURRENT_LIST_DIR}/tst_foreignwrites.cpp)
target_include_directories(tst_foreignwrites PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../cli)
target_compile_definitions(tst_foreignwrites PRIVATE DAYCAIRN_CLI="$<TARGET_FILE:daycairn-cli>")
add_dependencies(tst_foreignwrites daycairn-cli)
