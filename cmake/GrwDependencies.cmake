# Third-party dependencies, and JUCE compiled once into one static library that every target of
# ours links (plug-in, tests, tools, benchmarks).

find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
# Debian's JUCE uses the system codecs and libcurl but does not link them itself.
pkg_check_modules(GRW_SYSLIBS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg zlib libcurl libpng libjpeg)
# FFTW does the transforms of the framework's convolution engine (cabinets, room, reverb;
# grw_fix_idle_wakeups). Its planner keeps process-wide state and is not thread safe: with the
# shared library, the host or another plug-in planning (or cleaning up) on another thread at the
# same moment as ours would corrupt it. Everything links FFTW's static library with its symbols
# hidden, so the planner a plug-in uses is its own; our own plans are made under a lock of ours.
find_path(GRW_FFTW_INCLUDE_DIR fftw3.h REQUIRED)
find_library(GRW_FFTW_STATIC NAMES libfftw3f.a REQUIRED)
add_library(grw_fftw INTERFACE)
target_include_directories(grw_fftw SYSTEM INTERFACE "${GRW_FFTW_INCLUDE_DIR}")
target_link_libraries(grw_fftw INTERFACE "${GRW_FFTW_STATIC}" m)
# For every binary of the build: the plug-in formats' modules link our code through the
# framework's shared-code library, which does not pass an interface's link options on.
add_link_options("LINKER:--exclude-libs,libfftw3f.a")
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
    # No juce_recommended_config_flags: its only switch on this compiler repeats the build type's
    # optimisation level, after a target's own, so a target could not choose another.
    target_link_libraries(${name}
        PRIVATE ${ARG_MODULES}
        PUBLIC PkgConfig::GRW_SYSLIBS grw_fftw)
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

# A build may link the framework library of another build folder instead of compiling its own
# (GRW_PREBUILT_JUCE_DIR): the sanitizer build takes the release build's, so the framework (not
# ours to check) is compiled once per CI run and without instrumentation. Both builds define
# NDEBUG and the same switches, so the headers agree with the library.
set(GRW_PREBUILT_JUCE_DIR "" CACHE PATH "Build folder whose libgrw_juce.a this build links instead of compiling the framework")
if(GRW_PREBUILT_JUCE_DIR)
    set(prebuilt_juce "${GRW_PREBUILT_JUCE_DIR}/libgrw_juce.a")
    if(NOT EXISTS "${prebuilt_juce}")
        message(FATAL_ERROR "GRW_PREBUILT_JUCE_DIR: ${prebuilt_juce} does not exist; build that folder first")
    endif()
    set(modules juce::juce_audio_utils juce::juce_audio_processors juce::juce_dsp juce::juce_opengl)
    # The library as it would be built here, only for its include paths and definitions.
    grw_add_juce_library(grw_juce_unbuilt MODULES ${modules})
    set_target_properties(grw_juce_unbuilt PROPERTIES EXCLUDE_FROM_ALL TRUE)
    add_library(grw_juce INTERFACE)
    # The modules only for the system libraries they link, as a static library passes them on.
    list(TRANSFORM modules PREPEND "$<LINK_ONLY:")
    list(TRANSFORM modules APPEND ">")
    target_link_libraries(grw_juce INTERFACE "${prebuilt_juce}" ${modules} PkgConfig::GRW_SYSLIBS grw_fftw)
    target_include_directories(grw_juce SYSTEM INTERFACE $<TARGET_PROPERTY:grw_juce_unbuilt,INCLUDE_DIRECTORIES>)
    target_compile_definitions(grw_juce INTERFACE $<TARGET_PROPERTY:grw_juce_unbuilt,COMPILE_DEFINITIONS>)
else()
    grw_add_juce_library(grw_juce
        MODULES juce::juce_audio_utils juce::juce_audio_processors juce::juce_dsp juce::juce_opengl)
    # The Standalone offers JACK beside ALSA; libjack is loaded at run time, when the device types
    # are scanned, and the instrument shows in JACK's patchbays under the product's name. Only the
    # audio devices' unit reads these (no header or class depends on them), so they are set there
    # alone and no other compile changes with them.
    set(devices_unit "${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp")
    if(NOT EXISTS "${devices_unit}")
        set(devices_unit "/usr/share/juce/modules/juce_audio_devices/juce_audio_devices.cpp")
    endif()
    set_source_files_properties("${devices_unit}" TARGET_DIRECTORY grw_juce PROPERTIES
        COMPILE_DEFINITIONS "JUCE_JACK=1;JUCE_JACK_CLIENT_NAME=\"Vornak Metal Grimward\"")
endif()

# Embedded resources (generated or checked in under resources/); each namespace is a target made
# with grw_add_binary_data and linked in here.
add_library(grw_resources INTERFACE)
include(GrwBinaryData)

# The large targets of ours compile as unity sources of a few files each: most of a file's compile
# time goes to the framework's and the test framework's headers, parsed once per batch instead of
# once per file. This is the default and what CI (tools/run-tests.sh) builds, so that a build made
# without options is the one the tests prove. GRW_UNITY_BUILD=OFF builds one object per file (an
# edit then recompiles only its own file); every file includes what it uses, so either way builds
# (tools/run-tests.sh compiles each file of the batches alone as well: tools/compile-alone.py).
#
# Files are batched in name order, so a new file shifts every later batch: a name local to a file
# (anonymous namespace, file static, file-scope constant or type) must not repeat anywhere in its
# target, and a header's names must not be pulled into the global namespace (`using namespace` in
# a header, or at the top of a file, reaches the files after it in the batch). Give such names a
# prefix of the file's subject, or keep them inside a namespace named after the file.
# A file that cannot share a unit at all (one that defines macros the framework reads, say) goes
# into GRW_UNITY_SKIP, by its path from the top of the project, and compiles on its own.
option(GRW_UNITY_BUILD "Compile the engine, GUI and test programs in batches of files" ON)
set(GRW_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per unity batch")
set(GRW_UNITY_SKIP
)
function(grw_unity target)
    if(NOT GRW_UNITY_BUILD)
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${GRW_UNITY_BATCH_SIZE})
    # To GCC the files of a batch are headers of the generated unit, so it warns of every class
    # that uses a type of its own file's anonymous namespace; within one file that is no fault.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(target_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${target_dir}")
        file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
        if(relative IN_LIST GRW_UNITY_SKIP)
            set_source_files_properties("${source}" TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()

# The large targets precompile the framework's headers (and a test program the test framework's)
# once, instead of parsing them in every batch: the default, and what CI builds from an empty
# compiler cache. ccache does not keep objects made with a precompiled header, so a working build
# whose rebuilds lean on ccache may switch it off (GRW_PRECOMPILED_HEADERS=OFF).
option(GRW_PRECOMPILED_HEADERS "Precompile the framework's headers for the large targets" ON)
function(grw_precompiled_headers target)
    if(GRW_PRECOMPILED_HEADERS)
        target_precompile_headers(${target} PRIVATE <juce_audio_processors/juce_audio_processors.h>
            <juce_audio_formats/juce_audio_formats.h> <juce_dsp/juce_dsp.h> ${ARGN})
    endif()
endfunction()

# A test program's own code (its checks, signals and fixtures) is compiled for a short build; the
# product code it tests, in our libraries, keeps the build's settings:
# - in the release build at -O1, two thirds of the compile time of -O3, and the tests run about as
#   fast: their time goes to the product code;
# - in the sanitizer build with AddressSanitizer alone. UndefinedBehaviorSanitizer's checks nearly
#   double the compile time of code made of thousands of assertions, and the faults they look for
#   are the product's, whose libraries are built with both.
function(grw_test_program target)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O1>)
    if(GRW_SANITIZE)
        target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
    endif()
endfunction()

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

# The folder of an installed JUCE module: in the configured modules folder, or Debian's.
function(grw_juce_module_dir module out_var)
    set(dir "${JUCE_MODULES_DIR}/${module}")
    if(NOT EXISTS "${dir}")
        set(dir "/usr/share/juce/modules/${module}")
    endif()
    set(${out_var} "${dir}" PARENT_SCOPE)
endfunction()

function(grw_write_fixed_source relative_path text out_var)
    set(source_out "${CMAKE_BINARY_DIR}/juce_fixed/${relative_path}")
    file(WRITE "${source_out}.tmp" "${text}")
    configure_file("${source_out}.tmp" "${source_out}" COPYONLY)
    set(${out_var} "${source_out}" PARENT_SCOPE)
endfunction()

# JUCE 7.0.5's LV2 wrapper has faults we fix in a copy of its source:
# - it declares the ports of a bus that is off by default optional, so hosts may leave the input
#   unconnected, and then copies from the null port buffer: an unconnected input reads as silence;
# - it turns a parameter ID into the parameter's IRI by replacing a leading digit with "_", so the
#   IDs "1", "2", ... all become "_" and "10", "20", ... all "_0": hosts cannot tell the parameters
#   apart. Our IDs are the indices as decimal text; the IRIs get a letter prefix instead;
# - the Turtle it writes does not validate: port properties on parameters (which are not ports),
#   maintainer and release on a subject that is not declared a project, an empty e-mail IRI, a
#   feature listed as extension data and extension data listed as a feature, and a preset state
#   property that is defined nowhere;
# - it never answers a host's patch:Get, and reports a parameter on its notify output only when
#   the value changes after the host connected, so hosts show every parameter at its declared
#   default (or 0) whatever the plug-in plays with. A patch:Get (for one parameter, or without a
#   property for all of them) now marks the parameters for the same patch:Set notifications a
#   change gets, written in that run; every activation announces the values that differ from
#   their declared defaults;
# - it leaves out every echo of a host's change, also where the plug-in keeps another value (a
#   toggle set to 0.4 stays off): the host then holds a value the plug-in does not play with. The
#   value kept is now reported wherever it is not the one the host sent, and the runs report the
#   marked parameters in turn, so that a few marked in every run cannot hold back the others;
# - the instance it makes to write the Turtle files (the build's manifest helper runs that right
#   after linking) is an ordinary one, which loads the sample library and says that it is missing
#   on a machine that has none yet. It is now made only to be described (plugin/DescriptionOnly.h).
function(grw_fix_lv2_wrapper target)
    set(client "juce_audio_plugin_client/LV2/juce_LV2_Client.cpp")
    grw_read_juce_source("${client}" text)
    grw_replace_or_fail(text
        [["\tlv2:portProperty lv2:enumeration " << (param.isBoolean() ? ", lv2:toggled " : "") << ";\n"]]
        [[""]])
    grw_replace_or_fail(text
        [["\tdoap:name \"" JucePlugin_Name "\" ;\n"]]
        [["\ta doap:Project ;\n" "\tdoap:name \"" JucePlugin_Name "\" ;\n"]])
    grw_replace_or_fail(text
        [["\t\tfoaf:mbox <" JucePlugin_ManufacturerEmail "> ;\n"]]
        [[""]])
    grw_replace_or_fail(text
        [["\t\tui:noUserResize ,\n" // resize and noUserResize are always present in the extension data array]]
        [[""]])
    grw_replace_or_fail(text
        "\"\\t\\topts:interface ,\\n\"\n              \"\\t\\topts:options ;\\n\\n\""
        [["\t\topts:options ;\n\n"]])
    grw_replace_or_fail(text
        [[for (auto i = 0, end = proc.getNumPrograms(); i < end; ++i)]]
        [[os << "<" << JucePluginLV2UriProgram << ">\n\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;\n\trdfs:label \"Program\" .\n\n";
        for (auto i = 0, end = proc.getNumPrograms(); i < end; ++i)]])
    grw_replace_or_fail(text
        "audio.copyFrom (i, 0, ports.getBufferForAudioInput (i), audio.getNumSamples());"
        "if (const auto* input = ports.getBufferForAudioInput (i)) audio.copyFrom (i, 0, input, audio.getNumSamples()); else audio.clear (i, 0, audio.getNumSamples());")
    grw_replace_or_fail(text
        "const auto urlSanitised = URL::addEscapeChars (LegacyAudioParameter::getParamID (&param, false), true);"
        "const auto urlSanitised = \"p\" + URL::addEscapeChars (LegacyAudioParameter::getParamID (&param, false), true);")
    grw_replace_or_fail(text
        "    struct Options\n    {\n        bool parameterValue, gestureBegin, gestureEnd;\n    };\n"
        [==[    // The next run reports the parameter of `urid` (every parameter for 0) with patch:Set, as
    // if it had changed. Lock-free: the audio thread calls it for a host's patch:Get.
    // At activation: the values a host cannot know from the Turtle's defaults, which a host that
    // keeps its own copy starts from. All 204 at every activation flooded hosts that queue the
    // plug-in's output: JUCE's own LV2 host makes a new instance at every prepare and grows that
    // queue on the audio thread.
    void requestValuesAwayFromDefaults() noexcept
    {
        for (size_t index = 0; index < indexToUridMap.size(); ++index)
            if (auto* param = legacyParameters.getParamForIndex ((int) index))
                if (param->getValue() != param->getDefaultValue())
                    stateCache.setBits (index, newClientValue);
    }

    void requestValue (LV2_URID urid) noexcept
    {
        if (urid == 0)
        {
            for (size_t index = 0; index < indexToUridMap.size(); ++index)
                stateCache.setBits (index, newClientValue);
            return;
        }

        const auto it = uridToIndexMap.find (urid);

        if (it != uridToIndexMap.end())
            stateCache.setBits (it->second, newClientValue);
    }

    struct Options
    {
        bool parameterValue, gestureBegin, gestureEnd;
    };
]==])
    grw_replace_or_fail(text
        [==[    void setValueFromHost (LV2_URID urid, float value) noexcept
    {
        const auto it = uridToIndexMap.find (urid);

        if (it == uridToIndexMap.end())
        {
            // No such parameter.
            jassertfalse;
            return;
        }

        if (auto* param = legacyParameters.getParamForIndex ((int) it->second))
        {
            const auto scaledValue = [&]
            {
                if (auto* rangedParam = dynamic_cast<RangedAudioParameter*> (param))
                    return rangedParam->convertTo0to1 (value);

                return value;
            }();

            if (scaledValue != param->getValue())
            {
                ScopedValueSetter<bool> scope (ignoreCallbacks, true);
                param->setValueNotifyingHost (scaledValue);
            }
        }
    }
]==]
        [==[    // The host holds the value it sent. Where the plug-in keeps another (a toggle or a step
    // snaps it, the range clamps it, the plug-in refuses it or changes it at once), the host is
    // told the value kept, as if it had changed. Only this parameter's own echo is left out:
    // other parameters the change moves are reported like any change of the plug-in's.
    void setValueFromHost (LV2_URID urid, float value) noexcept
    {
        const auto it = uridToIndexMap.find (urid);

        if (it == uridToIndexMap.end())
            return;

        auto* param = legacyParameters.getParamForIndex ((int) it->second);

        if (param == nullptr)
            return;

        if (std::isfinite (value))
        {
            const auto* ranged = dynamic_cast<const RangedAudioParameter*> (param);
            const auto scaledValue = ranged != nullptr ? ranged->convertTo0to1 (value) : value;

            if (scaledValue != param->getValue())
            {
                parameterSetByHost.store ((int) it->second, std::memory_order_relaxed);
                param->setValueNotifyingHost (scaledValue);
                parameterSetByHost.store (-1, std::memory_order_relaxed);
            }
        }

        if (! keeps (*param, value))
            stateCache.setBits (it->second, newClientValue);
    }

    // Whether the plug-in's value of `param` is `hostValue`, to float rounding of the conversions.
    static bool keeps (const AudioProcessorParameter& param, float hostValue) noexcept
    {
        const auto* ranged = dynamic_cast<const RangedAudioParameter*> (&param);
        const auto kept = ranged != nullptr ? ranged->convertFrom0to1 (param.getValue()) : param.getValue();
        const auto span = ranged != nullptr ? ranged->getNormalisableRange().end - ranged->getNormalisableRange().start : 1.0f;
        return std::abs (kept - hostValue) <= 1.0e-5f * jmax (span, std::abs (kept));
    }
]==])
    grw_replace_or_fail(text
        [==[    template <typename Callback>
    void forEachChangedParameter (Callback&& callback)
    {
        stateCache.ifSet ([this, &callback] (size_t parameterIndex, float, uint32_t bits)
        {
]==]
        [==[    // A run reports at most this many parameters; the others stay marked for the next runs.
    // A state load changes up to 204 at once, and hosts queue what the plug-in writes until their
    // message thread takes it (JUCE's own LV2 host grows that queue on the audio thread). Each run
    // starts after the last one reported, so parameters marked in every run cannot keep the
    // others from ever being reported.
    template <typename Callback>
    void forEachChangedParameter (Callback&& callback)
    {
        constexpr int maxParametersPerRun = 8;
        int budget = maxParametersPerRun;
        const auto first = nextToReport;

        // From `first` to the end, then from the start: whatever one pass leaves is marked again.
        forEachMarkedParameter (first, false, budget, callback);

        if (budget > 0 && first > 0)
            forEachMarkedParameter (first, true, budget, callback);
    }

    template <typename Callback>
    void forEachMarkedParameter (size_t first, bool beforeFirst, int& budget, Callback& callback)
    {
        stateCache.ifSet ([this, &callback, &budget, first, beforeFirst] (size_t parameterIndex, float, uint32_t bits)
        {
            if (budget <= 0 || (parameterIndex < first) != beforeFirst)
            {
                stateCache.setBits (parameterIndex, bits);
                return;
            }

            --budget;
            nextToReport = parameterIndex + 1 < stateCache.size() ? parameterIndex + 1 : 0;

]==])
    grw_replace_or_fail(text "        if (! ignoreCallbacks)
" "        if (parameterSetByHost.load (std::memory_order_relaxed) != parameterIndex)
")
    grw_replace_or_fail(text "    bool ignoreCallbacks = false;
"
        [==[    // The parameter whose host change is being applied (its echo is left out), or -1.
    std::atomic<int> parameterSetByHost { -1 };
    // Where the next run starts reporting (audio thread only).
    size_t nextToReport = 0;
]==])
    grw_replace_or_fail(text "    void activate() {}\n"
        [==[    void activate() { parameters.requestValuesAwayFromDefaults(); }

    // A host's patch:Get for the plug-in: the property asked for, or all of them without one.
    void answerPatchGet (const LV2_Atom_Event* event) noexcept
    {
        if (event->body.type != mLV2_ATOM__Object && event->body.type != mLV2_ATOM__Blank)
            return;

        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

        if (object->body.otype != mLV2_PATCH__Get)
            return;

        const LV2_Atom* subject = nullptr;
        const LV2_Atom* property = nullptr;
        LV2_Atom_Object_Query query[] { { patchSetHelper.mLV2_PATCH__subject,  &subject },
                                        { patchSetHelper.mLV2_PATCH__property, &property },
                                        LV2_ATOM_OBJECT_QUERY_END };
        lv2_atom_object_query (object, query);

        if (! patchSetHelper.isPlugin (subject))
            return;

        if (property == nullptr)
            parameters.requestValue (0);
        else if (property->type == mLV2_ATOM__URID)
            parameters.requestValue (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
    }
]==])
    grw_replace_or_fail(text
        "            patchSetHelper.processPatchSet (event, Callback { *this });\n"
        "            patchSetHelper.processPatchSet (event, Callback { *this });\n            answerPatchGet (event);\n")
    grw_replace_or_fail(text "    X (LV2_PATCH__Set)\n    X (LV2_STATE__StateChanged)\n"
        "    X (LV2_ATOM__Blank)\n    X (LV2_ATOM__Object)\n    X (LV2_ATOM__URID)\n    X (LV2_PATCH__Get)\n    X (LV2_PATCH__Set)\n    X (LV2_STATE__StateChanged)\n")
    grw_replace_or_fail(text "#include \"JuceLV2Defines.h\"\n"
        "#include \"JuceLV2Defines.h\"\n#include \"${PROJECT_SOURCE_DIR}/src/plugin/DescriptionOnly.h\"\n")
    grw_replace_or_fail(text
        "        const auto processor = LV2PluginInstance::createProcessorInstance();\n"
        "        const auto processor = [] { const GrwPlugin::ScopedDescriptionOnly describing; return LV2PluginInstance::createProcessorInstance(); }();\n")
    grw_write_fixed_source("${client}" "${text}" patched)
    set(original_unit "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp")
    if(NOT EXISTS "${original_unit}")
        set(original_unit "/usr/share/juce/modules/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp")
    endif()
    set_source_files_properties("${original_unit}" TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY TRUE)
    target_sources(${target} PRIVATE "${patched}")
endfunction()

# JUCE 7.0.5's Standalone window says nothing when no audio output device is open (none found, the
# one chosen is busy or gone, a JACK server that stopped): the instrument is then silent without a
# word. In a copy of the window its notification bar, which already tells of a muted input, also
# shows while no output is open, with the same button to the audio settings; it follows the device
# manager's change messages. The settings dialog, opened while no device is open, starts on the
# first device type that opens one, JACK before ALSA (src/plugin/StandaloneDevices.h), where the
# framework left its type box empty when no type listed a device. The copy is compiled through
# copies of the Standalone unit and its application source that include it.
function(grw_fix_standalone_window target)
    # The copies live elsewhere: their includes of the module's own files name them by full path.
    set(client_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
    if(NOT EXISTS "${client_dir}/Standalone")
        set(client_dir "/usr/share/juce/modules/juce_audio_plugin_client")
    endif()
    set(window "juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h")
    grw_read_juce_source("${window}" text)
    grw_replace_or_fail(text "#include \"../utility/" "#include \"${client_dir}/utility/")
    grw_replace_or_fail(text "\nnamespace juce\n{\n"
        "\n#include \"${PROJECT_SOURCE_DIR}/src/plugin/StandaloneDevices.h\"\n\nnamespace juce\n{\n")
    grw_replace_or_fail(text
        "    void showAudioSettingsDialog()\n    {\n        DialogWindow::LaunchOptions o;\n"
        "    void showAudioSettingsDialog()\n    {\n        GrwStandalone::chooseOpenableDeviceType (deviceManager);\n        DialogWindow::LaunchOptions o;\n")
    grw_replace_or_fail(text
        "                                  private Button::Listener,\n                                  private ComponentListener\n"
        "                                  private Button::Listener,\n                                  private ComponentListener,\n                                  private ChangeListener\n")
    grw_replace_or_fail(text
        "            inputMutedChanged (shouldShowNotification);\n        }\n\n        ~MainContentComponent() override\n        {\n"
        "            owner.pluginHolder->deviceManager.addChangeListener (this);\n            inputMutedChanged (shouldShowNotification);\n        }\n\n        ~MainContentComponent() override\n        {\n            owner.pluginHolder->deviceManager.removeChangeListener (this);\n")
    grw_replace_or_fail(text
        "        private:\n            Label notification;\n"
        "            void setText (const String& text) { notification.setText (text, dontSendNotification); }\n\n        private:\n            Label notification;\n")
    grw_replace_or_fail(text
        "            shouldShowNotification = newInputMutedValue;\n"
        [==[            inputIsMuted = newInputMutedValue;
            const auto* device = owner.pluginHolder->deviceManager.getCurrentAudioDevice();
            const bool noOutput = device == nullptr || device->getActiveOutputChannels().isZero();
            notification.setText (noOutput ? "No audio output device is open, so nothing can be heard: choose one in the settings"
                                           : "Audio input is muted to avoid feedback loop");
            shouldShowNotification = noOutput || inputIsMuted;
]==])
    grw_replace_or_fail(text
        "        void valueChanged (Value& value) override     { inputMutedChanged (value.getValue()); }\n"
        "        void valueChanged (Value& value) override     { inputMutedChanged (value.getValue()); }\n        void changeListenerCallback (ChangeBroadcaster*) override { inputMutedChanged (inputIsMuted); }\n")
    grw_replace_or_fail(text "        bool shouldShowNotification = false;\n"
        "        bool shouldShowNotification = false;\n        bool inputIsMuted = false;\n")
    grw_write_fixed_source("${window}" "${text}" fixed_window)

    set(app "juce_audio_plugin_client/Standalone/juce_StandaloneFilterApp.cpp")
    grw_read_juce_source("${app}" text)
    string(REPLACE "#include \"../utility/" "#include \"${client_dir}/utility/" text "${text}")
    grw_replace_or_fail(text "#include \"juce_StandaloneFilterWindow.h\""
        "#include \"${fixed_window}\"\n#include \"${PROJECT_SOURCE_DIR}/src/plugin/StandaloneQuitSignals.h\"")
    # SIGTERM and SIGINT quit as closing the window does (src/plugin/StandaloneQuitSignals.h): the
    # framework leaves SIGTERM's default, which ends the process with no settings written and the
    # audio device open, and its own SIGINT handler quits without saving the instrument's state.
    # The handlers stay until the settings are written at the very end.
    grw_replace_or_fail(text
        "    void initialise (const String&) override\n    {\n"
        "    void initialise (const String&) override\n    {\n        quitOnSignals = std::make_unique<GrwStandalone::QuitOnSignals> ([this] { systemRequestedQuit(); });\n")
    grw_replace_or_fail(text
        "        mainWindow = nullptr;\n        appProperties.saveIfNeeded();\n"
        "        mainWindow = nullptr;\n        appProperties.saveIfNeeded();\n        quitOnSignals = nullptr;\n")
    grw_replace_or_fail(text
        "    std::unique_ptr<StandaloneFilterWindow> mainWindow;\n"
        "    std::unique_ptr<StandaloneFilterWindow> mainWindow;\n    std::unique_ptr<GrwStandalone::QuitOnSignals> quitOnSignals;\n")
    grw_write_fixed_source("${app}" "${text}" fixed_app)

    set(unit "juce_audio_plugin_client/juce_audio_plugin_client_Standalone.cpp")
    grw_read_juce_source("${unit}" text)
    grw_replace_or_fail(text "#include \"Standalone/juce_StandaloneFilterApp.cpp\"" "#include \"${fixed_app}\"")
    grw_write_fixed_source("${unit}" "${text}" fixed_unit)
    set_source_files_properties("${client_dir}/juce_audio_plugin_client_Standalone.cpp" TARGET_DIRECTORY ${target}
        PROPERTIES HEADER_FILE_ONLY TRUE)
    target_sources(${target} PRIVATE "${fixed_unit}")
endfunction()

# Compiles a module's unit from a copy that includes patched copies of some of its files instead
# of the installed ones: grw_fix_module_unit(target module FILE fixed_file ...), each FILE relative
# to the modules folder and each fixed_file made by grw_write_fixed_source.
function(grw_fix_module_unit target module)
    set(unit "${module}/${module}.cpp")
    grw_read_juce_source("${unit}" text)
    grw_juce_module_dir(${module} module_dir)
    # The copy lives elsewhere: its own includes name the installed files by their full path.
    string(REPLACE "#include \"" "#include \"${module_dir}/" text "${text}")
    set(pairs ${ARGN})
    while(pairs)
        list(POP_FRONT pairs relative fixed)
        string(REPLACE "${module}/" "" inside "${relative}")
        grw_replace_or_fail(text "\"${module_dir}/${inside}\"" "\"${fixed}\"")
    endwhile()
    grw_write_fixed_source("${unit}" "${text}" fixed_unit)
    set_source_files_properties("${module_dir}/${module}.cpp" TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY TRUE)
    target_sources(${target} PRIVATE "${fixed_unit}")
endfunction()

# Two framework threads wake many times a second with nothing to do, a few per cent of a core for
# an idle editor (and the convolution threads for every instance, editor or not):
# - JUCE 7.0.5's Linux windows run a refresh timer for as long as they are open, at the display's
#   rate or, where the display reports none (Xvfb, some VNC servers), at 100 Hz, to look for
#   repaints even when nothing changed. In the copy the timer starts with a repaint (or a
#   refresh-rate listener) and stops once nothing is pending: no region to paint, no paint in
#   flight, no listener. The back buffer stays for the next paint (the framework gave it back 3 s
#   after the last paint, and ran the timer all that while to find out when).
#   The same copy has a window that closes repaint the part of the windows below it covered.
# - The convolution's background loader polls its queue every 10 ms. In the copy it sleeps on a
#   semaphore that every push posts (and stopping the thread), so it wakes only for work.
function(grw_fix_idle_wakeups target)
    set(windowing "juce_gui_basics/native/juce_linux_Windowing.cpp")
    grw_read_juce_source("${windowing}" text)
    grw_replace_or_fail(text
        "        void repaint (Rectangle<int> area)\n"
        "        bool isIdle() const
        {
            return regionsNeedingRepaint.isEmpty()
                && XWindowSystem::getInstance()->getNumPaintsPendingForWindow (peer.windowH) == 0;
        }

        void repaint (Rectangle<int> area)\n")
    grw_replace_or_fail(text
        "            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));\n"
        "            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));

        if (! vBlankManager.isTimerRunning())
            updateVBlankTimer();\n")
    grw_replace_or_fail(text
        "        if (repainter != nullptr)\n            repainter->dispatchDeferredRepaints();\n    }\n"
        "        if (repainter != nullptr)
            repainter->dispatchDeferredRepaints();

        if (vBlankListeners.isEmpty() && (repainter == nullptr || repainter->isIdle()))
            vBlankManager.stopTimer();
    }\n")
    # A window that is hidden or closed (a menu, a drop-down list, a tooltip) has the windows it
    # covered repaint that part: the server's exposure of it does not always reach them (under
    # Xvfb a closed menu's pixels stayed on the editor until the pointer moved).
    grw_replace_or_fail(text
        "        XWindowSystem::getInstance()->setVisible (windowH, shouldBeVisible);\n    }\n"
        "        XWindowSystem::getInstance()->setVisible (windowH, shouldBeVisible);

        if (! shouldBeVisible)
            repaintWindowsBelow();
    }

    void repaintWindowsBelow()
    {
        if (parentWindow != 0 || bounds.isEmpty())
            return;

        for (int i = ComponentPeer::getNumPeers(); --i >= 0;)
            if (auto* other = ComponentPeer::getPeer (i); other != nullptr && other != this)
            {
                const auto otherArea = other->getComponent().getScreenBounds();
                const auto covered = otherArea.getIntersection (bounds);

                if (! covered.isEmpty())
                    other->repaint (covered - otherArea.getPosition());
            }
    }\n")
    grw_replace_or_fail(text
        "        repainter = nullptr;\n        instance->destroyWindow (windowH);\n"
        "        repainter = nullptr;\n        repaintWindowsBelow();\n        instance->destroyWindow (windowH);\n")
    grw_write_fixed_source("${windowing}" "${text}" fixed_windowing)
    # A refresh-rate listener added while the timer rests starts it with an empty repaint.
    set(attachment "juce_gui_basics/windows/juce_VBlankAttachement.cpp")
    grw_read_juce_source("${attachment}" text)
    grw_replace_or_fail(text "            peer->addVBlankListener (this);\n"
        "            peer->addVBlankListener (this);\n            peer->repaint ({});\n")
    grw_write_fixed_source("${attachment}" "${text}" fixed_attachment)
    grw_fix_module_unit(${target} juce_gui_basics
        "${windowing}" "${fixed_windowing}" "${attachment}" "${fixed_attachment}")

    set(convolution "juce_dsp/frequency/juce_Convolution.cpp")
    grw_read_juce_source("${convolution}" text)
    # The audio thread pushes too (engine hand-overs, retried loads): a semaphore post neither
    # blocks nor allocates, where the thread's own wake-up event would take a lock.
    grw_replace_or_fail(text "namespace juce\n{\nnamespace dsp\n{\n"
        "#include <semaphore.h>\n\nnamespace juce\n{\nnamespace dsp\n{\n")
    grw_replace_or_fail(text
        "        : Thread (\"Convolution background loader\"), queue (entries)\n    {}\n"
        "        : Thread (\"Convolution background loader\"), queue (entries)
    {
        sem_init (&wakeUp, 0, 0);
    }

    ~BackgroundMessageQueue() override
    {
        stopThread (-1);
        sem_destroy (&wakeUp);
    }\n")
    grw_replace_or_fail(text
        "    bool push (IncomingCommand& command) { return queue.push (command); }"
        "    bool push (IncomingCommand& command)
    {
        if (! queue.push (command))
            return false;
        sem_post (&wakeUp);
        return true;
    }")
    grw_replace_or_fail(text "    using Thread::stopThread;\n"
        "    bool stopThread (int timeOutMilliseconds)
    {
        signalThreadShouldExit();
        sem_post (&wakeUp);
        return Thread::stopThread (timeOutMilliseconds);
    }\n")
    grw_replace_or_fail(text "            if (! tryPop())\n                sleep (10);\n"
        "            if (! tryPop())\n                sem_wait (&wakeUp);\n")
    grw_replace_or_fail(text "    CriticalSection popMutex;\n" "    CriticalSection popMutex;\n    sem_t wakeUp;\n")
    # The convolution engine itself runs on FFTW (cmake/juce-fixes/ConvolutionEngine.inc says how):
    # the cabinets, the room and the reverb cost a fraction of what the framework's fallback
    # transform and four-pass spectrum products cost. The framework's own FFTW switch
    # (JUCE_DSP_USE_STATIC_FFTW) would speed up only the transforms: its plans are in place on
    # unaligned buffers, and the engine around them keeps its passes.
    grw_replace_or_fail(text "#include <semaphore.h>\n"
        "#include <semaphore.h>\n#include <fftw3.h>\n#include <map>\n#include <mutex>\n")
    string(FIND "${text}" "struct ConvolutionEngine\n{" engine_start)
    string(FIND "${text}" "//==============================================================================\nclass MultichannelEngine" engine_end)
    if(engine_start EQUAL -1 OR engine_end EQUAL -1 OR engine_end LESS engine_start)
        message(FATAL_ERROR "A fix of a JUCE source no longer applies: struct ConvolutionEngine")
    endif()
    string(SUBSTRING "${text}" 0 ${engine_start} before_engine)
    string(SUBSTRING "${text}" ${engine_end} -1 after_engine)
    set(text "${before_engine}#include \"${PROJECT_SOURCE_DIR}/cmake/juce-fixes/ConvolutionEngine.inc\"\n\n${after_engine}")
    grw_write_fixed_source("${convolution}" "${text}" fixed_convolution)
    grw_fix_module_unit(${target} juce_dsp "${convolution}" "${fixed_convolution}")
endfunction()
if(NOT GRW_PREBUILT_JUCE_DIR)
    grw_fix_idle_wakeups(grw_juce)
endif()

# JUCE 7.0.5's MessageManager::Lock (behind MessageManagerLock) lives on the stack of the thread
# that takes it. The message thread grants it by setting a flag and then signalling an event of
# the lock; the waiting thread loops on the flag alone, so it may see the flag, return, and
# destroy the lock (its event's mutex and condition) while the message thread is still inside the
# signal: a write to a stack frame that is gone. The VST3 wrapper takes such a lock when an
# instance goes. In the copy the waiting thread always waits on the event, which returns only once
# the signal is over; the flag still decides whether the lock was granted.
function(grw_fix_events_module target)
    set(manager "juce_events/messages/juce_MessageManager.cpp")
    grw_read_juce_source("${manager}" text)
    grw_replace_or_fail(text
        "        while (abortWait.get() == 0)\n            lockedEvent.wait (-1);\n"
        "        do\n            lockedEvent.wait (-1);\n        while (abortWait.get() == 0);\n")
    grw_write_fixed_source("${manager}" "${text}" fixed_manager)
    grw_fix_module_unit(${target} juce_events "${manager}" "${fixed_manager}")
endfunction()
if(NOT GRW_PREBUILT_JUCE_DIR)
    grw_fix_events_module(grw_juce)
endif()

# JUCE 7.0.5's Linux plug-in message thread serves a plug-in's messages, timers and windows when
# the host gives it no run loop (LV2 hosts, VST3 hosts without one) and polled its queue every
# millisecond: about 900 wake-ups a second in every process that holds an instance. In the copy it
# sleeps in poll() until a descriptor registered with the framework's event loop is readable (the
# message queue's socket, which the timer thread's messages reach too, and the X display's
# connection), and on an eventfd of its own that stopping the thread and any change of the
# registered descriptors signal. The copy includes the event loop's internal header, which has no
# include guard and which the VST3 wrapper includes too: both take a guarded copy of it.
# Compiled by the targets given (the plug-in formats and the thread's own test), through the
# fixed-sources folder ahead of the installed modules on their include path.
function(grw_fix_message_thread target)
    set(header "juce_audio_plugin_client/utility/juce_LinuxMessageThread.h")
    grw_read_juce_source("${header}" text)
    grw_replace_or_fail(text "#if JUCE_LINUX || JUCE_BSD\n\nnamespace juce\n{\n"
        "#if JUCE_LINUX || JUCE_BSD

#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace juce
{
")
    grw_replace_or_fail(text "class MessageThread : public Thread\n{\n"
        "class MessageThread : public Thread,
                      private LinuxEventLoopInternal::Listener
{
")
    grw_replace_or_fail(text
        "        MessageManager::getInstance()->stopDispatchLoop();\n        stop();\n    }\n"
        "        MessageManager::getInstance()->stopDispatchLoop();
        stop();

        if (wakeUpFd >= 0)
            ::close (wakeUpFd);
    }\n")
    grw_replace_or_fail(text
        "        signalThreadShouldExit();\n        stopThread (-1);\n"
        "        signalThreadShouldExit();\n        wakeUp();\n        stopThread (-1);\n")
    grw_replace_or_fail(text
        "        MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        XWindowSystem::getInstance();

        threadInitialised.signal();

        while (! threadShouldExit())
        {
            if (! dispatchNextMessageOnSystemQueue (true))
                Thread::sleep (1);
        }
    }

private:
"
        "        MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        // Before the display registers its connection, so that no registration goes unseen.
        LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
        XWindowSystem::getInstance();

        threadInitialised.signal();

        while (! threadShouldExit())
        {
            if (! dispatchNextMessageOnSystemQueue (true))
                waitForEvents();
        }

        LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
    }

private:
    // Any thread: a descriptor was registered or unregistered.
    void fdCallbacksChanged() override  { wakeUp(); }

    void wakeUp() noexcept
    {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write (wakeUpFd, &one, sizeof (one));
    }

    // Sleeps until a registered descriptor is readable, the set of them changed, or the thread is
    // asked to end. The set is read anew each time: a descriptor closed meanwhile is not waited on.
    void waitForEvents()
    {
        pollFds.clear();
        pollFds.push_back ({ wakeUpFd, POLLIN, 0 });

        for (const auto fd : LinuxEventLoopInternal::getRegisteredFds())
            pollFds.push_back ({ fd, POLLIN, 0 });

        if (threadShouldExit() || serveQueuedWindowEvents())
            return;

        // Without an eventfd nothing could wake the thread to end: it polls as the framework did.
        const auto timeoutMs = wakeUpFd >= 0 ? -1 : 1;

        if (::poll (pollFds.data(), (nfds_t) pollFds.size(), timeoutMs) > 0 && pollFds.front().revents != 0)
        {
            uint64_t count = 0;
            [[maybe_unused]] const auto numRead = ::read (wakeUpFd, &count, sizeof (count));
        }
    }

    // Before the thread sleeps: requests still in Xlib's output buffer (a window made, mapped or
    // painted) go to the server, which would otherwise never act on them; and events that wait in
    // Xlib's own queue are served. Xlib reads what the server sent whenever a call waits for a
    // reply (a paint's sync, a property read), and what it read no longer wakes the poll.
    bool serveQueuedWindowEvents()
    {
        auto* windowSystem = XWindowSystem::getInstanceWithoutCreating();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        if (display == nullptr)
            return false;
        auto* x11 = X11Symbols::getInstance();
        {
            XWindowSystemUtilities::ScopedXLock xLock;
            if (x11->xPending (display) <= 0)
                return false;
        }
        LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x11->xConnectionNumber (display));
        return true;
    }

    const int wakeUpFd = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::vector<pollfd> pollFds;
")
    grw_write_fixed_source("${header}" "${text}" fixed_header)

    set(internal "juce_events/native/juce_linux_EventLoopInternal.h")
    grw_read_juce_source("${internal}" text)
    grw_write_fixed_source("${internal}" "#pragma once\n${text}" fixed_internal)
    target_include_directories(${target} BEFORE PRIVATE "${CMAKE_BINARY_DIR}/juce_fixed")
endfunction()

# JUCE 7.0.5's VST3 wrapper has faults we fix in copies of its sources:
# - it copies each input bus's channel mapping (a std::vector) by value at the top of every
#   process call, before it checks whether the bus is active: one heap allocation per declared
#   input bus per audio block. We keep the declared buses; in the copy of juce_VST3Common.h the
#   copy becomes a reference;
# - its edit controller keeps whatever normalised value the host sets, also between the steps of a
#   toggle or an integer, and reports it back, while the plug-in uses (and saves) the step. In the
#   copy of the wrapper the controller keeps what the plug-in's parameter took of the value (its
#   step, when the host sends it during playback) and, where that differs from what the host set,
#   asks the host to read the values again, at once on the host's thread that set it (the
#   wrapper's own restarter would ask from the plug-in's message thread, later; JUCE 7.0.5's own
#   host then reads the values of an instance it may have deleted meanwhile).
function(grw_fix_vst3_wrapper target)
    set(header "juce_audio_processors/format_types/juce_VST3Common.h")
    grw_read_juce_source("${header}" text)
    grw_replace_or_fail(text "const auto mapping = map[busIndex];" "const auto& mapping = map[busIndex];")
    grw_write_fixed_source("${header}" "${text}" fixed)
    target_include_directories(${target} BEFORE PRIVATE "${CMAKE_BINARY_DIR}/juce_fixed")

    set(wrapper "juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
    grw_read_juce_source("${wrapper}" text)
    grw_juce_module_dir(juce_audio_plugin_client client_dir)
    # The message thread from the include path, where grw_fix_message_thread puts its copy.
    grw_replace_or_fail(text "#include \"../utility/juce_LinuxMessageThread.h\""
        "#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>")
    # The copy lives elsewhere: its own includes name the installed files by their full path.
    string(REPLACE "#include \"../utility/" "#include \"${client_dir}/utility/" text "${text}")
    grw_replace_or_fail(text
        "                if (! owner.vst3IsPlaying)
                    setValueAndNotifyIfChanged (param, (float) v);
"
        "                if (! owner.vst3IsPlaying)
                    setValueAndNotifyIfChanged (param, (float) v);

                if (const auto kept = keptValue (v); std::abs (kept - v) > 1.0e-6)
                {
                    valueNormalized = kept;
                    // Asked at once on this thread, the host's user-interface thread where it set
                    // the value, as the host's interfaces must be: the wrapper's restarter would
                    // ask later from the plug-in's own message thread, where a host may already
                    // have let the instance go.
                    if (param.isBoolean() || dynamic_cast<const AudioParameterInt*> (&param) != nullptr)
                        if (auto* handler = owner.getComponentHandler())
                            handler->restartComponent (Vst::kParamValuesChanged);
                }
")
    grw_replace_or_fail(text
        "        bool setNormalized (Vst::ParamValue v) override
        {
            v = jlimit (0.0, 1.0, v);

            if (v != valueNormalized)
            {
                valueNormalized = v;

                // Only update the AudioProcessor here if we're not playing,"
        "        // What the plug-in's parameter keeps of a normalised value the host set: the value it
        // took (when it took it here), or the step of a toggle or an integer.
        Vst::ParamValue keptValue (Vst::ParamValue v) const
        {
            if (! owner.vst3IsPlaying)
                return (Vst::ParamValue) param.getValue();
            if (auto* ranged = dynamic_cast<const RangedAudioParameter*> (&param))
                if (param.isBoolean() || dynamic_cast<const AudioParameterInt*> (&param) != nullptr)
                    return (Vst::ParamValue) ranged->convertTo0to1 (ranged->convertFrom0to1 ((float) v));
            return v;
        }

        bool setNormalized (Vst::ParamValue v) override
        {
            v = jlimit (0.0, 1.0, v);

            if (v != valueNormalized)
            {
                valueNormalized = v;

                // Only update the AudioProcessor here if we're not playing,")
    grw_write_fixed_source("${wrapper}" "${text}" fixed_wrapper)
    set(original_unit "${client_dir}/juce_audio_plugin_client_VST3.cpp")
    set_source_files_properties("${original_unit}" TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY TRUE)
    target_sources(${target} PRIVATE "${fixed_wrapper}")
endfunction()
