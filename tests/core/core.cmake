# Tests of the code without widgets: they link the core library only.
add_executable(tst_quickaddparser ${CMAKE_CURRENT_LIST_DIR}/tst_quickaddparser.cpp)
set_target_properties(tst_quickaddparser PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(tst_quickaddparser PRIVATE daycairn_core Qt6::Test)
add_test(NAME tst_quickaddparser COMMAND tst_quickaddparser)
# Relative days and wall-clock times must not move with the zone, also where the clocks change at midnight.
daycairn_add_zone_runs(tst_quickaddparser America/Havana Europe/Berlin Pacific/Auckland UTC)

add_executable(tst_reminderagentfiles ${CMAKE_CURRENT_LIST_DIR}/tst_reminderagentfiles.cpp)
set_target_properties(tst_reminderagentfiles PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(tst_reminderagentfiles PRIVATE daycairn_core Qt6::Test)
add_test(NAME tst_reminderagentfiles COMMAND tst_reminderagentfiles)
