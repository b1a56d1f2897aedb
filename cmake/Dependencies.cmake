# Third-party libraries from the distribution (see scripts/install-deps).

find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(VEZU_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)
pkg_check_modules(VEZU_SYSTEM REQUIRED IMPORTED_TARGET freetype2 fontconfig alsa libcurl x11 xext xrandr xinerama xcursor)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
pkg_check_modules(RLOTTIE REQUIRED IMPORTED_TARGET rlottie)
# Checks XML from outside before JUCE's parser sees it (that one loops or recurses without end on
# some damaged documents).
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
# Regular expressions for scripts: its matcher backtracks on the heap under set limits, where the
# standard library's recurses once per character and overflows the stack on long texts.
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-32)

find_package(nlohmann_json CONFIG REQUIRED)
# xsimd is header-only; its CMake package drags in xtl, which we do not use.
find_file(XSIMD_HEADER xsimd/xsimd.hpp REQUIRED)

# concurrentqueue ships headers only: include it as <concurrentqueue/concurrentqueue.h>.
find_file(CONCURRENTQUEUE_HEADER concurrentqueue/concurrentqueue.h REQUIRED)
add_library(vezu_concurrentqueue INTERFACE)

if(VEZU_BUILD_TESTS)
    find_package(GTest REQUIRED)
endif()
if(VEZU_BUILD_BENCHMARKS)
    find_package(benchmark REQUIRED)
endif()
