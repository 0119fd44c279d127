# The installed tree, the program started from it, the desktop entry and metadata checked by their validators.
daycairn_add_core_test(tst_install ${CMAKE_CURRENT_LIST_DIR}/tst_install.cpp)
target_compile_definitions(tst_install PRIVATE DAYCAIRN_CMAKE_COMMAND="${CMAKE_COMMAND}"
                           DAYCAIRN_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(tst_install daycairn application_icons program_data help_files)
if(TARGET daycairn-cli)
    add_dependencies(tst_install daycairn-cli)
    target_compile_definitions(tst_install PRIVATE DAYCAIRN_INSTALLS_CLI)
endif()

# Every button of the toolbars, formatting bars and editors has a picture, our own when the theme has none.
daycairn_add_test(tst_pictures ${CMAKE_CURRENT_LIST_DIR}/tst_pictures.cpp)
