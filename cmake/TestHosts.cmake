# The main controllers that tests and benchmarks run modules under, seen through the module host
# alone (tests/support/ModuleHostFixtures.h): compiled once, so that their users need no engine
# header. Both the tests and the benchmarks call vezu_add_test_hosts(); the first call defines it.

function(vezu_add_test_hosts)
    if(TARGET vezu_test_hosts)
        return()
    endif()
    add_library(vezu_test_hosts STATIC "${CMAKE_SOURCE_DIR}/tests/support/ModuleHostFixtures.cpp"
        "${CMAKE_SOURCE_DIR}/tests/support/PlayHeadHost.cpp" "${CMAKE_SOURCE_DIR}/tests/support/StandInAudioDevices.cpp")
    target_link_libraries(vezu_test_hosts PUBLIC vezu_engine PRIVATE vezu_warnings)
    # The fixtures' shared header includes GoogleTest's; a benchmark-only build finds it on the
    # system include path.
    if(TARGET GTest::gtest)
        target_link_libraries(vezu_test_hosts PRIVATE GTest::gtest)
    endif()
    target_include_directories(vezu_test_hosts PUBLIC "${CMAKE_SOURCE_DIR}/tests")
endfunction()
