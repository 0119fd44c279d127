# Sync tests start their own Radicale server (Debian package radicale) on 127.0.0.1.
add_library(daycairn_synctestsupport STATIC ${CMAKE_CURRENT_LIST_DIR}/RadicaleServer.cpp
            ${CMAKE_CURRENT_LIST_DIR}/RadicaleServer.h ${CMAKE_CURRENT_LIST_DIR}/FakeDavServer.cpp
            ${CMAKE_CURRENT_LIST_DIR}/FakeDavServer.h ${CMAKE_CURRENT_LIST_DIR}/SlowDavServer.cpp
            ${CMAKE_CURRENT_LIST_DIR}/SlowDavServer.h)
target_include_directories(daycairn_synctestsupport PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(daycairn_synctestsupport PUBLIC daycairn_options Qt6::Core Qt6::Network)
daycairn_add_core_test(tst_caldav ${CMAKE_CURRENT_LIST_DIR}/tst_caldav.cpp)
target_link_libraries(tst_caldav PRIVATE daycairn_synctestsupport)
daycairn_add_core_test(tst_sync ${CMAKE_CURRENT_LIST_DIR}/tst_sync.cpp)
target_link_libraries(tst_sync PRIVATE daycairn_synctestsupport)
daycairn_add_core_test(tst_synccli ${CMAKE_CURRENT_LIST_DIR}/tst_synccli.cpp)
target_link_libraries(tst_synccli PRIVATE daycairn_synctestsupport)
target_include_directories(tst_synccli PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../cli)
target_compile_definitions(tst_synccli PRIVATE DAYCAIRN_CLI="$<TARGET_FILE:daycairn-cli>")
add_dependencies(tst_synccli daycairn-cli)
daycairn_add_test(tst_syncwindow ${CMAKE_CURRENT_LIST_DIR}/tst_syncwindow.cpp)
target_link_libraries(tst_syncwindow PRIVATE daycairn_synctestsupport)
# Other programs beside Daycairn: Radicale and Xandikos as servers, python3-caldav as another device.
daycairn_add_core_test(tst_interop ${CMAKE_CURRENT_LIST_DIR}/tst_interop.cpp)
target_link_libraries(tst_interop PRIVATE daycairn_synctestsupport)
target_compile_definitions(tst_interop PRIVATE DAYCAIRN_INTEROP_DEVICE="${CMAKE_CURRENT_LIST_DIR}/interop_device.py")
