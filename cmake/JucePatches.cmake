# Fixes to JUCE's plug-in client module, carried in our build: the distribution's module is copied
# into the build tree, the patches in cmake/juce-patches/ (NNNN-what.patch, a comment above the
# diff, paths as a/juce_audio_plugin_client/...) are applied to the copy in name order, and the
# plug-in wrapper targets compile the copy. The VST3 wrapper's shared header from the processors
# module (a/juce_audio_processors/format_types/juce_VST3Common.h) is copied beside it, and the
# wrapper includes that copy. The system files are never touched. A patch that no longer
# applies stops the configuration.

find_program(VEZU_PATCH_PROGRAM patch REQUIRED)

set(vezu_juce_patch_dir "${CMAKE_CURRENT_LIST_DIR}/juce-patches")
set(vezu_juce_patched_root "${CMAKE_BINARY_DIR}/juce-patched")
set(vezu_juce_client_module "juce_audio_plugin_client")
set(vezu_juce_vst3_common "juce_audio_processors/format_types/juce_VST3Common.h")

file(GLOB vezu_juce_patches CONFIGURE_DEPENDS "${vezu_juce_patch_dir}/*.patch")
list(SORT vezu_juce_patches)
set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${vezu_juce_patches})

# The copy is remade only when the patches, this file or the module's origin change, so that a
# plain reconfigure does not rebuild the wrapper.
file(SHA256 "${CMAKE_CURRENT_LIST_FILE}" mechanism_hash)
set(vezu_juce_patch_stamp "${JUCE_MODULES_DIR};${JUCE_VERSION};${mechanism_hash}")
foreach(patch_file IN LISTS vezu_juce_patches)
    file(SHA256 "${patch_file}" patch_hash)
    get_filename_component(patch_name "${patch_file}" NAME)
    string(APPEND vezu_juce_patch_stamp ";${patch_name}=${patch_hash}")
endforeach()

set(vezu_juce_stamp_file "${vezu_juce_patched_root}/applied.txt")
set(previous_stamp "")
if(EXISTS "${vezu_juce_stamp_file}")
    file(READ "${vezu_juce_stamp_file}" previous_stamp)
endif()

if(NOT previous_stamp STREQUAL vezu_juce_patch_stamp)
    file(REMOVE_RECURSE "${vezu_juce_patched_root}")
    file(MAKE_DIRECTORY "${vezu_juce_patched_root}")

    file(COPY "${JUCE_MODULES_DIR}/${vezu_juce_client_module}" DESTINATION "${vezu_juce_patched_root}"
        NO_SOURCE_PERMISSIONS)
    file(COPY "${JUCE_MODULES_DIR}/${vezu_juce_vst3_common}"
        DESTINATION "${vezu_juce_patched_root}/juce_audio_processors/format_types" NO_SOURCE_PERMISSIONS)

    foreach(patch_file IN LISTS vezu_juce_patches)
        execute_process(
            COMMAND "${VEZU_PATCH_PROGRAM}" --batch --forward --silent -p1 -d "${vezu_juce_patched_root}" -i "${patch_file}"
            RESULT_VARIABLE patch_result
            OUTPUT_VARIABLE patch_output
            ERROR_VARIABLE patch_output)
        if(NOT patch_result EQUAL 0)
            file(REMOVE_RECURSE "${vezu_juce_patched_root}")
            message(FATAL_ERROR "JUCE patch ${patch_file} does not apply to ${JUCE_MODULES_DIR}:\n${patch_output}")
        endif()
        message(STATUS "JUCE patch applied: ${patch_file}")
    endforeach()

    # Once patched, the copy's own includes of the module (<juce_audio_plugin_client/...>) and of
    # the shared VST3 header are pointed at the copy, so that no header is reached through both
    # paths: clang's #pragma once goes by file, not content, and would define it twice.
    file(GLOB_RECURSE copied_files LIST_DIRECTORIES FALSE "${vezu_juce_patched_root}/*")
    foreach(copied_file IN LISTS copied_files)
        file(READ "${copied_file}" content)
        set(redirected "${content}")
        string(REGEX REPLACE "#include <(${vezu_juce_client_module}/[^>]+)>"
            "#include \"${vezu_juce_patched_root}/\\1\"" redirected "${redirected}")
        string(REPLACE "#include <${vezu_juce_vst3_common}>"
            "#include \"${vezu_juce_patched_root}/${vezu_juce_vst3_common}\"" redirected "${redirected}")
        if(NOT redirected STREQUAL content)
            file(WRITE "${copied_file}" "${redirected}")
        endif()
    endforeach()

    file(WRITE "${vezu_juce_stamp_file}" "${vezu_juce_patch_stamp}")
endif()

# Point the wrapper targets JUCE created at the copy's sources.
foreach(wrapper_target IN ITEMS juce_audio_plugin_client_VST3 juce_audio_plugin_client_utils)
    if(TARGET ${wrapper_target})
        get_target_property(wrapper_sources ${wrapper_target} INTERFACE_SOURCES)
        list(TRANSFORM wrapper_sources REPLACE "^${JUCE_MODULES_DIR}/${vezu_juce_client_module}/"
            "${vezu_juce_patched_root}/${vezu_juce_client_module}/")
        set_property(TARGET ${wrapper_target} PROPERTY INTERFACE_SOURCES "${wrapper_sources}")
    endif()
endforeach()
