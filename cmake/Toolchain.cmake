# Compiler cache, debug information, sanitizers and the warning set for our own code.

# Precompiled headers (cmake/PrecompiledHeaders.cmake) save most of a build's time and change
# nothing in what it makes; -DVEZU_PRECOMPILED_HEADERS=OFF parses every header in every file.
# (With clang, a compiler cache shared by several checkouts then reuses nothing between them:
# its header names the checkout's absolute paths.)
option(VEZU_PRECOMPILED_HEADERS "Precompile JUCE and the standard library headers" ON)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    # Paths relative to the source tree, so that every build directory shares one cache.
    set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1)
    if(VEZU_PRECOMPILED_HEADERS)
        # ccache hashes the precompiled header itself: the macros and time stamps it holds need
        # no check of their own.
        list(APPEND launcher CCACHE_SLOPPINESS=pch_defines,time_macros)
    endif()
    list(APPEND launcher ${CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

# Line tables are all that sanitizer reports and backtraces need; full debug information makes
# every object several times larger and its compile a fifth slower. Builds take lines unless
# configured with -DVEZU_DEBUG_INFO=full (for stepping through variables in a debugger).
set(VEZU_DEBUG_INFO lines CACHE STRING "Debug information: full (-g) or lines (-g1)")
set_property(CACHE VEZU_DEBUG_INFO PROPERTY STRINGS full lines)
if(VEZU_DEBUG_INFO STREQUAL "lines")
    add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
elseif(NOT VEZU_DEBUG_INFO STREQUAL "full")
    message(FATAL_ERROR "VEZU_DEBUG_INFO must be full or lines, not '${VEZU_DEBUG_INFO}'")
endif()

if(VEZU_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    # Debug keeps JUCE's assertions on; -O1 keeps the instrumented code fast enough to fuzz and
    # its reports exact.
    add_compile_options($<$<CONFIG:Debug>:-O1>)
endif()

if(VEZU_BUILD_FUZZERS)
    # Coverage in every library for libFuzzer; the fuzz targets link libFuzzer itself. The same
    # objects serve the tests (the sanitizer runtime answers the coverage callbacks).
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(VEZU_TSAN)
    # The lock-free queue's header uses fences, which ThreadSanitizer does not model; the compiler
    # says so at every inlined use (-Wtsan). The runs themselves stay the check.
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
    add_link_options(-fsanitize=thread)
    # Its reports name lines in every configuration, Release included (CI builds it as Release).
    add_compile_options($<$<CONFIG:Release,MinSizeRel>:-g1>)
endif()

# Warnings apply to our targets only; JUCE and other third-party headers come in as system headers.
add_library(vezu_warnings INTERFACE)
target_compile_options(vezu_warnings INTERFACE -Wall -Wextra)
