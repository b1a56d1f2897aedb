# Fixes to JUCE carried in our build: the distribution's files that the patches touch are copied
# into the build tree, the patches in cmake/juce-patches/ (NNNN-what.patch, a comment above the
# diff, paths as a/<module>/...) are applied to the copy in name order, and the targets compile
# the copy. The system files are never touched. A patch that no longer applies stops the
# configuration.
#
# - The plug-in client module is copied whole, with the VST3 wrapper's shared header from the
#   processors module (a/juce_audio_processors/format_types/juce_VST3Common.h) beside it; the
#   wrapper targets compile the copy and the wrapper includes that copy of the header.
# - Of juce_gui_basics only its translation unit (juce_gui_basics.cpp) and the .cpp files it
#   includes that a patch changes are copied. The copy of juce_gui_basics.cpp includes the
#   patched files from the copy and everything else, its module header first, from the system
#   module by absolute path, so every header is read through one path only and no header is
#   patched; vezu_juce compiles that copy.

find_program(VEZU_PATCH_PROGRAM patch REQUIRED)

set(vezu_juce_patch_dir "${CMAKE_CURRENT_LIST_DIR}/juce-patches")
set(vezu_juce_patched_root "${CMAKE_BINARY_DIR}/juce-patched")
set(vezu_juce_client_module "juce_audio_plugin_client")
set(vezu_juce_vst3_common "juce_audio_processors/format_types/juce_VST3Common.h")
set(vezu_juce_gui_unit "juce_gui_basics/juce_gui_basics.cpp")
set(vezu_juce_gui_patched_files
    "juce_gui_basics/mouse/juce_MouseInputSource.cpp"
    "juce_gui_basics/native/x11/juce_linux_XWindowSystem.cpp")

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
    foreach(copied IN ITEMS ${vezu_juce_vst3_common} ${vezu_juce_gui_unit} ${vezu_juce_gui_patched_files})
        get_filename_component(copied_dir "${vezu_juce_patched_root}/${copied}" DIRECTORY)
        file(COPY "${JUCE_MODULES_DIR}/${copied}" DESTINATION "${copied_dir}" NO_SOURCE_PERMISSIONS)
    endforeach()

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

    # The GUI unit's relative includes: the patched copies where there are some, else the system
    # module's files.
    set(gui_unit "${vezu_juce_patched_root}/${vezu_juce_gui_unit}")
    file(READ "${gui_unit}" content)
    string(REGEX MATCHALL "#include \"[^\"]+\"" relative_includes "${content}")
    list(REMOVE_DUPLICATES relative_includes)
    foreach(line IN LISTS relative_includes)
        string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" included "${line}")
        if("juce_gui_basics/${included}" IN_LIST vezu_juce_gui_patched_files)
            set(target_file "${vezu_juce_patched_root}/juce_gui_basics/${included}")
        else()
            set(target_file "${JUCE_MODULES_DIR}/juce_gui_basics/${included}")
        endif()
        string(REPLACE "${line}" "#include \"${target_file}\"" content "${content}")
    endforeach()
    file(WRITE "${gui_unit}" "${content}")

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

# And the GUI module's target at the copy of its translation unit.
get_target_property(gui_sources juce_gui_basics INTERFACE_SOURCES)
list(TRANSFORM gui_sources REPLACE "^${JUCE_MODULES_DIR}/${vezu_juce_gui_unit}$"
    "${vezu_juce_patched_root}/${vezu_juce_gui_unit}")
set_property(TARGET juce_gui_basics PROPERTY INTERFACE_SOURCES "${gui_sources}")
