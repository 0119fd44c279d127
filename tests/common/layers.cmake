# The libraries stand on each other in one direction: src/core includes only src/core; the generic controls of
# src/widgets include only src/widgets and, of the core, the body format, the language strings and shown date
# forms, the prompter and the calendar's item and recurrence types they show. Run as a script by the test it
# registers.
if(CMAKE_SCRIPT_MODE_FILE)
    set(upward "")
    # check(folder allowed-regex): every quoted include of the folder's files must match.
    function(check folder allowed)
        file(GLOB_RECURSE files ${SRC_DIR}/${folder}/*.h ${SRC_DIR}/${folder}/*.cpp)
        foreach(file ${files})
            file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
            foreach(line ${lines})
                if(NOT line MATCHES "#[ \t]*include[ \t]*\"(${allowed})")
                    list(APPEND upward "${file}: ${line}")
                endif()
            endforeach()
        endforeach()
        set(upward "${upward}" PARENT_SCOPE)
    endfunction()
    check(core "core/")
    check(widgets "widgets/|ui_|core/common/BodyFormat[.]h|core/common/Prompter[.]h|core/language/Language[.]h|core/language/ShownDates[.]h|core/calendar/SchedulerItem[.]h|core/calendar/RecurrencePattern[.]h")
    if(upward)
        list(JOIN upward "\n" text)
        message(FATAL_ERROR "A file includes a layer above it:\n${text}")
    endif()
else()
    add_test(NAME layer_includes COMMAND ${CMAKE_COMMAND} -DSRC_DIR=${PROJECT_SOURCE_DIR}/src -P ${CMAKE_CURRENT_LIST_FILE})
endif()
