# Shared by scripts/render, scripts/test and scripts/fuzz (sourced, from the repository root).

# Parallel jobs for the build and the tests: all cores unless VEZU_JOBS says otherwise.
jobs=${VEZU_JOBS:-$(nproc)}

# Installs the packages (as root, or through sudo).
install_deps() {
    if [ "$(id -u)" -eq 0 ]; then
        scripts/install-deps
    else
        sudo scripts/install-deps
    fi
}

# The compiler cache holds every configuration CI builds (release, sanitizers, fuzzing,
# ThreadSanitizer: each a GB or more). A smaller limit, such as ccache's default of 5 GB, is
# raised for this run only; a larger one, or one set in CCACHE_MAXSIZE, is kept.
ccache_size_gb=20
raise_ccache_size() {
    command -v ccache >/dev/null || return 0
    [ -z "${CCACHE_MAXSIZE:-}" ] || return 0
    local size gb
    size=$(ccache --get-config max_size 2>/dev/null) || return 0
    # "5.0G", "500M", "1T" or a number of bytes; 0 means no limit.
    gb=$(awk -v s="$size" 'BEGIN {
        n = s + 0; u = substr(s, length(s)); sub(/i$/, "", u)
        if (u == "T") n *= 1024; else if (u == "M") n /= 1024; else if (u == "K") n /= 1048576
        else if (u ~ /[0-9]/) n /= 1073741824
        printf "%d", n }')
    if [ "$gb" -ne 0 ] && [ "$gb" -lt "$ccache_size_gb" ]; then
        export CCACHE_MAXSIZE="${ccache_size_gb}G"
    fi
}

# The builds these scripts make compile each target in unity batches (cmake/UnityBuilds.cmake):
# a first build takes half the time. VEZU_UNITY_BUILD=OFF builds file by file; CI parses each
# batched file on its own too (scripts/check-plain).
unity_cmake_args=(-DVEZU_UNITY_BUILD="${VEZU_UNITY_BUILD:-ON}")

# The sanitizer build in build-asan/: clang with AddressSanitizer and UndefinedBehaviorSanitizer,
# JUCE's assertions on (Debug), every library with libFuzzer's coverage. It serves the tests
# (scripts/test --asan) and the fuzz targets (scripts/fuzz) alike, so both configure it the same.
asan_build_dir=build-asan
asan_cmake_args=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug
    -DVEZU_SANITIZE=ON -DVEZU_BUILD_FUZZERS=ON -DVEZU_BUILD_TESTS=ON -DVEZU_BUILD_BENCHMARKS=OFF
    "${unity_cmake_args[@]}")

# A build folder configured by gcc before cannot switch compilers in place: it is made anew.
prepare_asan_build_dir() {
    local cache="$asan_build_dir/CMakeCache.txt"
    if [ -f "$cache" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$cache"; then
        echo "The sanitizer build now uses clang: $asan_build_dir/ is configured anew."
        rm -rf "$asan_build_dir"
    fi
}

# A local that a callback still reaches after its function has returned is reported too
# (detect_stack_use_after_return): without it the write lands on whatever the stack holds then,
# which one build shrugs off and another crashes on.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:${LSAN_OPTIONS:-}"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp:${TSAN_OPTIONS:-}"
