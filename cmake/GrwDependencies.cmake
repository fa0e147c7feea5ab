# Third-party dependencies, and JUCE compiled once into one static library that every target of
# ours links (plug-in, tests, tools, benchmarks).

find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
# Debian's JUCE uses the system codecs and libcurl but does not link them itself.
pkg_check_modules(GRW_SYSLIBS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg zlib libcurl libpng libjpeg)
find_package(Boost 1.74 CONFIG REQUIRED COMPONENTS headers)

# STK ships neither a CMake nor a pkg-config file.
find_path(STK_INCLUDE_DIR stk/Chorus.h REQUIRED)
find_library(STK_LIBRARY NAMES stk REQUIRED)
add_library(grw_stk INTERFACE)
target_include_directories(grw_stk SYSTEM INTERFACE "${STK_INCLUDE_DIR}")
target_link_libraries(grw_stk INTERFACE "${STK_LIBRARY}")

# The same framework switches for every target, the plug-in wrappers included.
set(GRW_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# GCC 12 reports false positives inside JUCE's own sources.
set(GRW_JUCE_QUIET_FLAGS -Wno-dangling-pointer -Wno-deprecated-declarations -Wno-array-bounds
    -Wno-stringop-overflow -Wno-free-nonheap-object -Wno-maybe-uninitialized)

# A static library of JUCE modules that re-exports what the modules need from their users
# (include paths and module definitions): MODULES to compile, DEFINITIONS besides the shared ones.
function(grw_add_juce_library name)
    cmake_parse_arguments(ARG "" "" "MODULES;DEFINITIONS" ${ARGN})
    add_library(${name} STATIC)
    target_link_libraries(${name}
        PRIVATE ${ARG_MODULES}
        PUBLIC juce::juce_recommended_config_flags PkgConfig::GRW_SYSLIBS)
    target_compile_definitions(${name} PUBLIC ${GRW_JUCE_DEFINITIONS} ${ARG_DEFINITIONS})
    target_compile_options(${name} PRIVATE ${GRW_JUCE_QUIET_FLAGS})
    target_include_directories(${name} SYSTEM INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

grw_add_juce_library(grw_juce
    MODULES juce::juce_audio_utils juce::juce_audio_processors juce::juce_dsp juce::juce_opengl)

# Embedded resources (generated or checked in under resources/); each namespace is a target made
# with grw_add_binary_data and linked in here.
add_library(grw_resources INTERFACE)
include(GrwBinaryData)

function(grw_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    set_target_properties(${target} PROPERTIES
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

# Helpers for compiling a JUCE source from a copy with some lines replaced. A pattern that is
# gone stops configuration, so an update of JUCE shows whether the fix is still needed.
function(grw_read_juce_source relative_path text_var)
    set(source_in "${JUCE_MODULES_DIR}/${relative_path}")
    if(NOT EXISTS "${source_in}")
        set(source_in "/usr/share/juce/modules/${relative_path}")
    endif()
    file(READ "${source_in}" text)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source_in}")
    set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

function(grw_replace_or_fail text_var pattern replacement)
    string(FIND "${${text_var}}" "${pattern}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "A fix of a JUCE source no longer applies: ${pattern}")
    endif()
    string(REPLACE "${pattern}" "${replacement}" text "${${text_var}}")
    set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

function(grw_write_fixed_source relative_path text out_var)
    set(source_out "${CMAKE_BINARY_DIR}/juce_fixed/${relative_path}")
    file(WRITE "${source_out}.tmp" "${text}")
    configure_file("${source_out}.tmp" "${source_out}" COPYONLY)
    set(${out_var} "${source_out}" PARENT_SCOPE)
endfunction()

# JUCE 7.0.5's LV2 wrapper has two faults we fix in a copy of its source:
# - it declares every audio port optional, so hosts may leave the input unconnected (a disabled
#   "Input" bus), and then copies from the null port buffer: an unconnected input reads as silence;
# - it turns a parameter ID into the parameter's IRI by replacing a leading digit with "_", so the
#   IDs "1", "2", ... all become "_" and "10", "20", ... all "_0": hosts cannot tell the parameters
#   apart. Our IDs are the indices as decimal text; the IRIs get a letter prefix instead.
function(grw_fix_lv2_wrapper target)
    set(client "juce_audio_plugin_client/LV2/juce_LV2_Client.cpp")
    grw_read_juce_source("${client}" text)
    grw_replace_or_fail(text
        "audio.copyFrom (i, 0, ports.getBufferForAudioInput (i), audio.getNumSamples());"
        "if (const auto* input = ports.getBufferForAudioInput (i)) audio.copyFrom (i, 0, input, audio.getNumSamples()); else audio.clear (i, 0, audio.getNumSamples());")
    grw_replace_or_fail(text
        "const auto urlSanitised = URL::addEscapeChars (LegacyAudioParameter::getParamID (&param, false), true);"
        "const auto urlSanitised = \"p\" + URL::addEscapeChars (LegacyAudioParameter::getParamID (&param, false), true);")
    grw_write_fixed_source("${client}" "${text}" patched)
    set(original_unit "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp")
    if(NOT EXISTS "${original_unit}")
        set(original_unit "/usr/share/juce/modules/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp")
    endif()
    set_source_files_properties("${original_unit}" TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY TRUE)
    target_sources(${target} PRIVATE "${patched}")
endfunction()

# JUCE 7.0.5's VST3 wrapper copies each input bus's channel mapping (a std::vector) by value at the
# top of every process call, before it checks whether the bus is active: one heap allocation per
# declared input bus per audio block. We keep the declared buses and compile the wrapper against a
# copy of that header generated from the installed one, where the copy becomes a reference.
function(grw_fix_vst3_wrapper target)
    set(header "juce_audio_processors/format_types/juce_VST3Common.h")
    grw_read_juce_source("${header}" text)
    grw_replace_or_fail(text "const auto mapping = map[busIndex];" "const auto& mapping = map[busIndex];")
    grw_write_fixed_source("${header}" "${text}" fixed)
    target_include_directories(${target} BEFORE PRIVATE "${CMAKE_BINARY_DIR}/juce_fixed")
endfunction()
