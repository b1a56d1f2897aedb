# One static library per source area. Sources are globbed so that adding a file to an area
# needs no edit here; CONFIGURE_DEPENDS re-runs the glob when files appear.
#
#   vezu_add_area(runtime DEPENDS <lower areas and libraries>)
#
# creates vezu_<name> from src/<name>/**/*.cpp with src/ as the include root.

set(VEZU_SOURCE_ROOT "${CMAKE_SOURCE_DIR}/src")

function(vezu_add_area name)
    cmake_parse_arguments(AREA "" "" "DEPENDS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${VEZU_SOURCE_ROOT}/${name}/*.cpp"
        "${VEZU_SOURCE_ROOT}/${name}/*.h")

    set(target vezu_${name})
    list(FILTER sources EXCLUDE REGEX "/CMakeLists.txt$")
    set(cpp_sources ${sources})
    list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
    if(NOT cpp_sources)
        # An area with no code yet still links, so dependants need not know.
        set(stub "${CMAKE_BINARY_DIR}/area_stubs/${name}.cpp")
        file(WRITE "${stub}" "// ${name} has no sources yet\n")
        list(APPEND sources "${stub}")
    endif()

    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${VEZU_SOURCE_ROOT}")
    target_link_libraries(${target} PUBLIC vezu_juce ${AREA_DEPENDS} PRIVATE vezu_warnings)
    target_compile_features(${target} PUBLIC cxx_std_17)
endfunction()
