# Precompiled headers: nearly all of what a source file compiles is JUCE and the standard library
# (well over 100k lines each), so these are parsed once per configuration instead of once per
# file. Two headers are built, each by a target of its own whose flags match the targets that
# reuse it: one for the code and one that adds GoogleTest for the tests. The JUCE library cannot
# take them itself: its module files set macros before they include the module headers.
#
#   vezu_apply_precompiled_headers()   (at the end of the top-level list file)
#
# hands them to every target of ours (those that link vezu_warnings), so a new target needs no
# edit. Sources built with other instruction sets or definitions that reach JUCE keep their
# own parse: SKIP_PRECOMPILE_HEADERS on the file, or the target in the list below.

# VEZU_PRECOMPILED_HEADERS is declared in cmake/Toolchain.cmake, which sets up ccache for it.

# Only what nearly every file includes anyway: a header that a file does not include can change
# its meaning (juce_dsp's SIMD overloads of jmax break explicit calls such as jmax<int64>), so
# the modules few files use stay out. The x86 intrinsics (a third of what juce_dsp and xsimd
# bring in) are declarations only.
set(vezu_pch_headers
    <algorithm> <array> <atomic> <cmath> <cstdint> <cstring> <functional> <limits> <map>
    <memory> <mutex> <optional> <set> <string> <thread> <unordered_map> <utility> <vector>
    <juce_gui_basics/juce_gui_basics.h>
    <juce_audio_basics/juce_audio_basics.h>)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
    list(APPEND vezu_pch_headers <immintrin.h>)
endif()

# The plug-in target compiles JUCE's wrapper with the plug-in's own definitions; the fuzz
# targets (fuzz_*) compile with -fsanitize=fuzzer, which clang refuses to mix with a header built
# without it; the hosting benchmark builds JUCE with definitions of its own (bench/host).
set(vezu_pch_excluded Orvallis vezu_host_bench)

function(vezu_add_pch_target name)
    set(source "${CMAKE_BINARY_DIR}/pch/${name}.cpp")
    if(NOT EXISTS "${source}")
        file(WRITE "${source}" "// Carries the precompiled header of ${name}.\n")
    endif()
    add_library(${name} OBJECT "${source}")
    target_link_libraries(${name} PRIVATE ${ARGN} vezu_warnings)
    target_precompile_headers(${name} PRIVATE ${vezu_pch_headers})
endfunction()

function(vezu_apply_precompiled_headers)
    if(NOT VEZU_PRECOMPILED_HEADERS)
        return()
    endif()

    vezu_add_pch_target(vezu_pch vezu_juce)
    if(TARGET vezu_test_support)
        vezu_add_pch_target(vezu_test_pch vezu_juce GTest::gtest GTest::gmock)
        target_precompile_headers(vezu_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
    endif()

    set(directories "${CMAKE_SOURCE_DIR}")
    while(directories)
        list(POP_FRONT directories directory)
        get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
        list(APPEND directories ${subdirectories})

        get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
                    OR target MATCHES "^vezu_(test_)?pch$" OR target MATCHES "^fuzz_"
                    OR target IN_LIST vezu_pch_excluded)
                continue()
            endif()
            get_target_property(links ${target} LINK_LIBRARIES)
            if(NOT "vezu_warnings" IN_LIST links)
                continue()
            endif()
            if(type STREQUAL "EXECUTABLE")
                # A header is used only with the code model it was built with: executables
                # compile as libraries do (-fPIC, still linked as position independent).
                set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
                target_compile_options(${target} PRIVATE -fPIC)
            endif()
            if(target STREQUAL "vezu_test_support" OR "vezu_test_support" IN_LIST links)
                target_precompile_headers(${target} REUSE_FROM vezu_test_pch)
            else()
                target_precompile_headers(${target} REUSE_FROM vezu_pch)
            endif()
        endforeach()
    endwhile()
endfunction()
