# Compiler cache, sanitizers and the warning set for our own code.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    # Paths relative to the source tree, so that every build directory shares one cache.
    set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

if(VEZU_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

if(VEZU_TSAN)
    # The lock-free queue's header uses fences, which ThreadSanitizer does not model; the compiler
    # says so at every inlined use (-Wtsan). The runs themselves stay the check.
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
    add_link_options(-fsanitize=thread)
endif()

# Warnings apply to our targets only; JUCE and other third-party headers come in as system headers.
add_library(vezu_warnings INTERFACE)
target_compile_options(vezu_warnings INTERFACE -Wall -Wextra)
