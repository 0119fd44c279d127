# CalDAV sync: protocol, engine and account settings on Qt Network, without widgets.
find_package(Qt6 REQUIRED COMPONENTS Network)
find_package(Qt6Keychain REQUIRED)
add_library(daycairn_sync STATIC
    ${CMAKE_CURRENT_LIST_DIR}/CalDavClient.cpp ${CMAKE_CURRENT_LIST_DIR}/CalDavClient.h
    ${CMAKE_CURRENT_LIST_DIR}/DavHttp.cpp ${CMAKE_CURRENT_LIST_DIR}/DavHttp.h
    ${CMAKE_CURRENT_LIST_DIR}/DavXml.cpp ${CMAKE_CURRENT_LIST_DIR}/DavXml.h
    ${CMAKE_CURRENT_LIST_DIR}/SyncEngine.cpp ${CMAKE_CURRENT_LIST_DIR}/SyncEngine.h
    ${CMAKE_CURRENT_LIST_DIR}/SyncTypes.h
)
target_link_libraries(daycairn_sync PUBLIC daycairn_core Qt6::Network)
target_sources(daycairn_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/storage/SyncStateStore.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/storage/SyncStateStore.h)
