# One static library per source area. Sources are globbed so that adding a file to an area
# needs no edit here; CONFIGURE_DEPENDS re-runs the glob when files appear.
#
#   vezu_add_area(<name> [AREAS <lower areas>] [LIBS <other libraries>])
#
# creates vezu_<name> from src/<name>/**/*.cpp with src/ as the include root, once the folder
# holds a source file. Until then the area has no library: areas above it link what it would
# have linked instead, so its first file needs no edit anywhere. scripts/check-layering reads
# the AREAS lists of these calls, so they are the only record of the layer order.

set(VEZU_SOURCE_ROOT "${CMAKE_SOURCE_DIR}/src")
set_property(GLOBAL PROPERTY VEZU_AREAS "")

# The libraries that stand for an area: its own, or (while it has no code) what it depends on.
function(vezu_area_links out)
    set(links "")
    foreach(area IN LISTS ARGN)
        get_property(declared GLOBAL PROPERTY VEZU_AREA_LINKS_${area} SET)
        if(NOT declared)
            message(FATAL_ERROR "Area '${area}' is used before it is declared with vezu_add_area")
        endif()
        get_property(area_links GLOBAL PROPERTY VEZU_AREA_LINKS_${area})
        list(APPEND links ${area_links})
    endforeach()
    list(REMOVE_DUPLICATES links)
    set(${out} ${links} PARENT_SCOPE)
endfunction()

function(vezu_add_area name)
    cmake_parse_arguments(AREA "" "" "AREAS;LIBS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${VEZU_SOURCE_ROOT}/${name}/*.cpp"
        "${VEZU_SOURCE_ROOT}/${name}/*.h")

    vezu_area_links(area_links ${AREA_AREAS})

    set(cpp_sources ${sources})
    list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
    if(NOT cpp_sources)
        set_property(GLOBAL PROPERTY VEZU_AREA_LINKS_${name} ${area_links} ${AREA_LIBS})
        return()
    endif()

    set(target vezu_${name})
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${VEZU_SOURCE_ROOT}")
    target_link_libraries(${target} PUBLIC vezu_juce ${area_links} ${AREA_LIBS} PRIVATE vezu_warnings)
    target_compile_features(${target} PUBLIC cxx_std_17)

    set_property(GLOBAL PROPERTY VEZU_AREA_LINKS_${name} ${target})
    set_property(GLOBAL APPEND PROPERTY VEZU_AREAS ${name})
endfunction()
