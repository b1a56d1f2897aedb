# Unity builds: each of our targets compiles its sources in batches, one translation unit per
# batch, so the headers they share are parsed and their inline code generated once per batch
# instead of once per file. Helpers local to a file (anonymous namespaces, statics) therefore
# need names unique within their target.
#
#   vezu_apply_unity_builds()   (at the end of the top-level list file)
#
# hands it to every target of ours (those that link vezu_warnings), so a new target needs no
# edit. Files that keep their own parse for the precompiled header (other instruction sets,
# macros set before JUCE's headers) keep it here too; CMake leaves out by itself the files with
# compile options or definitions of their own.

option(VEZU_UNITY_BUILD "Compile each target's sources in batches (unity build)" OFF)
set(VEZU_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per unity batch")
# OFF batches the test programs and tools only: the ThreadSanitizer build compiles the libraries
# file by file, so that CI builds every library both ways without paying for it twice.
option(VEZU_UNITY_LIBRARIES "With VEZU_UNITY_BUILD, batch the libraries too" ON)

# Targets that stay file by file: the plug-in target also compiles JUCE's wrapper sources, which
# set macros before they include JUCE.
set(vezu_unity_excluded Orvallis)

function(vezu_apply_unity_builds)
    if(NOT VEZU_UNITY_BUILD)
        return()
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
                    OR target MATCHES "^vezu_(test_)?pch$" OR target IN_LIST vezu_unity_excluded)
                continue()
            endif()
            if(NOT VEZU_UNITY_LIBRARIES AND type MATCHES "LIBRARY$")
                continue()
            endif()
            get_target_property(links ${target} LINK_LIBRARIES)
            if(NOT "vezu_warnings" IN_LIST links)
                continue()
            endif()
            get_target_property(sources ${target} SOURCES)
            get_target_property(target_dir ${target} SOURCE_DIR)
            foreach(source IN LISTS sources)
                if(source MATCHES "^\\$<")
                    continue()
                endif()
                cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${target_dir}")
                get_source_file_property(skip "${source}" TARGET_DIRECTORY ${target} SKIP_PRECOMPILE_HEADERS)
                if(skip)
                    set_source_files_properties("${source}" TARGET_DIRECTORY ${target}
                        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
                endif()
            endforeach()
            set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VEZU_UNITY_BATCH_SIZE})
            # gcc leaves a main file's own anonymous-namespace bases alone but warns about them in
            # an included file, which every file of a batch is.
            target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
        endforeach()
    endwhile()
endfunction()
