# CalDAV sync: protocol, engine and account settings on Qt Network, without widgets.
find_package(Qt6 REQUIRED COMPONENTS Network)
find_package(Qt6Keychain REQUIRED)
add_library(daycairn_sync STATIC
    ${CMAKE_CURRENT_LIST_DIR}/CalDavClient.cpp ${CMAKE_CURRENT_LIST_DIR}/CalDavClient.h
    ${CMAKE_CURRENT_LIST_DIR}/DavHttp.cpp ${CMAKE_CURRENT_LIST_DIR}/DavHttp.h
    ${CMAKE_CURRENT_LIST_DIR}/DavXml.cpp ${CMAKE_CURRENT_LIST_DIR}/DavXml.h
    ${CMAKE_CURRENT_LIST_DIR}/SyncEngine.cpp ${CMAKE_CURRENT_LIST_DIR}/SyncEngine.h
    ${CMAKE_CURRENT_LIST_DIR}/SyncMessages.cpp ${CMAKE_CURRENT_LIST_DIR}/SyncMessages.h
    ${CMAKE_CURRENT_LIST_DIR}/SyncRunner.cpp ${CMAKE_CURRENT_LIST_DIR}/SyncRunner.h
    ${CMAKE_CURRENT_LIST_DIR}/SyncSettings.cpp ${CMAKE_CURRENT_LIST_DIR}/SyncSettings.h
    ${CMAKE_CURRENT_LIST_DIR}/PasswordStore.cpp ${CMAKE_CURRENT_LIST_DIR}/PasswordStore.h
    ${CMAKE_CURRENT_LIST_DIR}/SyncTypes.h
)
target_link_libraries(daycairn_sync PUBLIC daycairn_core daycairn_exchange Qt6::Network PRIVATE Qt6Keychain::Qt6Keychain)
if(TARGET daycairn-cli)
    target_link_libraries(daycairn-cli PRIVATE daycairn_sync)
endif()
target_sources(daycairn_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/storage/SyncStateStore.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/storage/SyncStateStore.h)

# The window's parts: the Sync command and status, the options page.
target_sources(daycairn_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/SyncController.cpp ${CMAKE_CURRENT_LIST_DIR}/SyncController.h
    ${CMAKE_CURRENT_LIST_DIR}/SyncSettingsPage.cpp ${CMAKE_CURRENT_LIST_DIR}/SyncSettingsPage.h)
target_link_libraries(daycairn_gui PUBLIC daycairn_sync)
