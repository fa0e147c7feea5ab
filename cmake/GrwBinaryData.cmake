# Embedded resources made at build time.
#
# The framework's juce_add_binary_data wants every file to exist at configure time and reruns only
# when the list of files changes, not their contents. Our resources are written by generators in
# tools/ during the build, so we call the same `juceaide binarydata` step from a rule of our own that
# depends on the files themselves.
#
#   grw_add_binary_data(<target>
#       NAMESPACE <C++ namespace>            e.g. BinaryDataCommon
#       HEADER_NAME <header>                 e.g. BinaryDataCommon.h
#       FILES <absolute paths>               known by name at configure time; a file without an
#                                            extension gives its name as the symbol
#                                            (temp_binary_data_445, temp_binary_data_445Size)
#       [COMMAND <generator command...>]     writes FILES (omit for checked-in files)
#       [DEPENDS <targets or files the command needs>])
#
# The target is a static library linked into grw_resources, which every binary of ours links.
#
# A build may link the embedded resources of another build folder instead of making its own
# (GRW_PREBUILT_RESOURCES_DIR): the sanitizer build takes the release build's. The bytes are the
# same, and a generator built with the sanitizers spends minutes drawing them again, the compiler
# as long again instrumenting arrays that are only ever read, and every test process of that build
# most of a second registering those arrays with the sanitizer at start. The generators are still
# built there: their own tests run them.
set(GRW_BINARY_DATA_RENAME "${CMAKE_CURRENT_LIST_DIR}/GrwBinaryDataRename.cmake")
set(GRW_PREBUILT_RESOURCES_DIR "" CACHE PATH "Build folder whose embedded resource libraries this build links instead of generating them")

function(grw_add_binary_data target)
    cmake_parse_arguments(ARG "" "NAMESPACE;HEADER_NAME" "FILES;COMMAND;DEPENDS" ${ARGN})
    if(NOT ARG_NAMESPACE OR NOT ARG_HEADER_NAME OR NOT ARG_FILES)
        message(FATAL_ERROR "grw_add_binary_data(${target}) needs NAMESPACE, HEADER_NAME and FILES")
    endif()

    if(GRW_PREBUILT_RESOURCES_DIR)
        file(RELATIVE_PATH library_dir "${CMAKE_BINARY_DIR}" "${CMAKE_CURRENT_BINARY_DIR}")
        set(library "${GRW_PREBUILT_RESOURCES_DIR}/${library_dir}/lib${target}.a")
        set(prebuilt_folder "${GRW_PREBUILT_RESOURCES_DIR}/binarydata/${target}")
        if(NOT EXISTS "${library}" OR NOT EXISTS "${prebuilt_folder}/${ARG_HEADER_NAME}")
            message(FATAL_ERROR "GRW_PREBUILT_RESOURCES_DIR: ${library} is not built; build that folder first")
        endif()
        add_library(${target} STATIC IMPORTED GLOBAL)
        set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${library}")
        target_include_directories(${target} INTERFACE "${prebuilt_folder}")
        target_link_libraries(grw_resources INTERFACE ${target})
        return()
    endif()

    set(folder "${CMAKE_BINARY_DIR}/binarydata/${target}")
    file(MAKE_DIRECTORY "${folder}")

    if(ARG_COMMAND)
        add_custom_command(OUTPUT ${ARG_FILES}
            COMMAND ${ARG_COMMAND}
            DEPENDS ${ARG_DEPENDS}
            COMMENT "Generating the resources of ${target}"
            VERBATIM)
    endif()

    set(list_text "")
    foreach(file IN LISTS ARG_FILES)
        string(APPEND list_text "${file}\n")
    endforeach()
    set(input_list "${folder}/input_file_list")
    file(WRITE "${input_list}.tmp" "${list_text}")
    configure_file("${input_list}.tmp" "${input_list}" COPYONLY)

    list(LENGTH ARG_FILES count)
    set(sources "")
    foreach(index RANGE 1 ${count})
        list(APPEND sources "${folder}/BinaryData${index}.cpp")
    endforeach()

    add_custom_command(OUTPUT ${sources} "${folder}/${ARG_HEADER_NAME}"
        COMMAND juce::juceaide binarydata "${ARG_NAMESPACE}" "${ARG_HEADER_NAME}" "${folder}" "${input_list}"
        COMMAND "${CMAKE_COMMAND}" "-DFOLDER=${folder}" -P "${GRW_BINARY_DATA_RENAME}"
        DEPENDS "${input_list}" ${ARG_FILES} "${GRW_BINARY_DATA_RENAME}"
        COMMENT "Embedding the resources of ${target}"
        VERBATIM)

    add_library(${target} STATIC ${sources} "${folder}/${ARG_HEADER_NAME}")
    target_include_directories(${target} INTERFACE "${folder}")
    target_compile_features(${target} PRIVATE cxx_std_17)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
    target_link_libraries(grw_resources INTERFACE ${target})
endfunction()
