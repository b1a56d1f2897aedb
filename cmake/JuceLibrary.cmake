# JUCE's modules, compiled once into vezu_juce. Every other target links this library and
# gets the module include paths and configuration through it, instead of compiling the
# modules again. The VST3 wrapper is the one exception: it needs the plug-in's own
# definitions and is compiled into the plug-in target (src/frontend).

add_library(vezu_juce STATIC)

target_link_libraries(vezu_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_devices
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_opengl
        juce::juce_osc
        juce::juce_cryptography
    PUBLIC
        PkgConfig::VEZU_CODECS
        PkgConfig::VEZU_SYSTEM
        Threads::Threads
        ${CMAKE_DL_LIBS})

target_compile_definitions(vezu_juce
    PUBLIC
        JUCE_USE_CURL=1
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=1
        JUCE_WEB_BROWSER=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_USE_WINDOWS_MEDIA_FORMAT=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0)

# JUCE's recommended flags are left out: for gcc and clang they only repeat CMake's optimisation
# levels, and coming last on the command line they would undo our own (cmake/Toolchain.cmake).

# Not re-exported: the plug-in target defines it itself. Third-party code: no warnings.
target_compile_options(vezu_juce PRIVATE -DJUCE_STANDALONE_APPLICATION=0 -w)

# JUCE's FLAC reader shifts negative samples left, and its GIF decoder indexes its code table
# below zero while it unpacks the built-in dragging-hand cursor (which style sheets ask for with
# "cursor: grab"); the sanitizer builds would stop on either. That code is not ours: its shifts
# and indexes go unchecked, ours stay checked.
if(VEZU_SANITIZE)
    target_compile_options(vezu_juce PRIVATE -fno-sanitize=shift-base,bounds)
endif()

# Re-export what the modules need so that dependants see the same headers and configuration.
target_compile_definitions(vezu_juce INTERFACE $<TARGET_PROPERTY:vezu_juce,COMPILE_DEFINITIONS>)
target_include_directories(vezu_juce SYSTEM INTERFACE $<TARGET_PROPERTY:vezu_juce,INCLUDE_DIRECTORIES>)

set_target_properties(vezu_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
