// The type name of every script object class, in one table: what the debugger shows as the
// object's type, the component type name of the interface components and the interface type
// of the module references. A class reports its name with one line:
//
//     VEZU_SCRIPT_OBJECT_TYPE (ScriptingSynth)
//
// which gives it getScriptObjectName() and getObjectTypeName(), both from this table.

#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// (entry, type name). Entries are the class names; nested classes go by their own name.
#define VEZU_SCRIPT_OBJECT_TYPE_NAMES(X)                                                                               \
    /* script objects */                                                                                               \
    X (MidiList, "MidiList")                                                                                           \
    X (ScriptFile, "File")                                                                                             \
    X (ScriptErrorHandler, "ErrorHandler")                                                                             \
    X (ScriptBackgroundTask, "BackgroundTask")                                                                         \
    X (ScriptThreadSafeStorage, "ThreadSafeStorage")                                                                   \
    X (ScriptFFT, "FFT")                                                                                               \
    X (ScriptBuilder, "Builder")                                                                                       \
    X (ScriptDownloadObject, "Download")                                                                               \
    X (ScriptAudioFile, "AudioFile")                                                                                   \
    X (ScriptRingBuffer, "DisplayBuffer")                                                                              \
    X (ScriptTableData, "Table")                                                                                       \
    X (ScriptSliderPackData, "SliderPackData")                                                                         \
    X (ScriptingSamplerSound, "Sample")                                                                                \
    X (ScriptingMessageHolder, "MessageHolder")                                                                        \
    X (ScriptNeuralNetwork, "NeuralNetwork")                                                                           \
    X (ScriptUnorderedStack, "UnorderedStack")                                                                         \
    X (ScriptingModulator, "Modulator")                                                                                \
    X (FilterModeObject, "FilterModes")                                                                                \
    X (ScriptingEffect, "Effect")                                                                                      \
    X (ScriptingSlotFX, "SlotFX")                                                                                      \
    X (ScriptRoutingMatrix, "RoutingMatrix")                                                                           \
    X (ScriptingSynth, "ChildSynth")                                                                                   \
    X (ScriptingMidiProcessor, "MidiProcessor")                                                                        \
    X (ScriptingAudioSampleProcessor, "AudioSampleProcessor")                                                          \
    X (ScriptSliderPackProcessor, "SliderPackProcessor")                                                               \
    X (ScriptDisplayBufferSource, "DisplayBufferSource")                                                               \
    X (ScriptingTableProcessor, "TableProcessor")                                                                      \
    X (ScriptWavetableController, "WavetableController")                                                               \
    X (GlobalRoutingManagerReference, "GlobalRoutingManager")                                                          \
    X (GlobalCableReference, "GlobalCable")                                                                            \
    X (TimerObject, "Timer")                                                                                           \
    X (DspInstance, "DspModule")                                                                                       \
    X (ScriptedMacroHandler, "MacroHandler")                                                                           \
    X (ScriptedMidiAutomationHandler, "MidiAutomationHandler")                                                         \
    X (ScriptedMidiPlayer, "MidiPlayer")                                                                               \
    X (ScriptRectangle, "Rectangle")                                                                                   \
    X (SVGObject, "SVG")                                                                                               \
    X (PathObject, "Path")                                                                                             \
    X (MarkdownObject, "MarkdownRenderer")                                                                             \
    X (GraphicsObject, "Graphics")                                                                                     \
    X (ScriptExpansionHandler, "ExpansionHandler")                                                                     \
    X (ScriptExpansionReference, "Expansion")                                                                          \
    X (ScriptTableListModel, "TableModel")                                                                             \
    /* API namespaces */                                                                                               \
    X (Message, "Message")                                                                                             \
    X (Engine, "Engine")                                                                                               \
    X (Date, "Date")                                                                                                   \
    X (Settings, "Settings")                                                                                           \
    X (Sampler, "Sampler")                                                                                             \
    X (Synth, "Synth")                                                                                                 \
    X (Console, "Console")                                                                                             \
    X (ModuleIds, "ModuleIds")                                                                                         \
    X (TransportHandler, "TransportHandler")                                                                           \
    X (Server, "Server")                                                                                               \
    X (FileSystem, "FileSystem")                                                                                       \
    X (Threads, "Threads")                                                                                             \
    X (Colours, "Colours")                                                                                             \
    X (ModulatorApi, "Modulator")                                                                                      \
    /* interface components and their companions */                                                                    \
    X (ScriptSlider, "ScriptSlider")                                                                                   \
    X (ScriptButton, "ScriptButton")                                                                                   \
    X (ScriptComboBox, "ScriptComboBox")                                                                               \
    X (ScriptTable, "ScriptTable")                                                                                     \
    X (ScriptSliderPack, "ScriptSliderPack")                                                                           \
    X (ScriptAudioWaveform, "ScriptAudioWaveform")                                                                     \
    X (ScriptImage, "ScriptImage")                                                                                     \
    X (ScriptedViewport, "ScriptedViewport")                                                                           \
    X (ScriptWebView, "ScriptWebView")                                                                                 \
    X (ScriptDynamicContainer, "ScriptDynamicContainer")                                                               \
    X (ScriptMultipageDialog, "ScriptMultipageDialog")                                                                 \
    X (ChildReference, "ContainerChild")                                                                               \
    X (ModifierObject, "Modifiers")

namespace vezu::ScriptObjectTypeNames
{

// One function per entry, made once per process (thread-safe first use) and pooled.
#define VEZU_SCRIPT_OBJECT_TYPE_FUNCTION(entry, text)                                                                  \
    inline const juce::Identifier& entry()                                                                             \
    {                                                                                                                  \
        static const juce::Identifier id (text);                                                                       \
        return id;                                                                                                     \
    }

// Expands the table into one function per entry: X (ScriptingSynth, "ChildSynth") becomes an
// inline ScriptingSynth() that returns the Identifier "ChildSynth". Each expansion ends with a
// function body, so no semicolon or comma is needed between entries. An entry listed twice fails
// to compile as a redefinition, and a class that uses VEZU_SCRIPT_OBJECT_TYPE with an entry the
// table lacks fails too, because the function it calls does not exist.
VEZU_SCRIPT_OBJECT_TYPE_NAMES (VEZU_SCRIPT_OBJECT_TYPE_FUNCTION)

#undef VEZU_SCRIPT_OBJECT_TYPE_FUNCTION

/** Every (entry, type name) pair of the table, in order. */
inline const std::vector<std::pair<const char*, const char*>>& getAll()
{
// Turns an entry into a braced pair: X (ScriptFile, "File") becomes { "ScriptFile", "File" }, with
// the class name made from the spelling of the entry. The comma at the end separates the pairs,
// and the one left after the last pair is allowed in a braced list. A macro does not end with the
// function it is defined in, so it is removed again once the list is built.
#define VEZU_SCRIPT_OBJECT_TYPE_PAIR(entry, text) { #entry, text },
    // The same table is expanded a second time here, so a new entry shows up both as a function
    // and in this list without further edits. The list is filled on the first call, which the
    // language makes thread-safe, and later calls reuse it. The pairs point at string literals,
    // which live as long as the program, so nobody owns or frees them. Comparing two such pointers
    // with == compares addresses, so a lookup has to compare the text.
    static const std::vector<std::pair<const char*, const char*>> all{ VEZU_SCRIPT_OBJECT_TYPE_NAMES (
        VEZU_SCRIPT_OBJECT_TYPE_PAIR) };
#undef VEZU_SCRIPT_OBJECT_TYPE_PAIR
    // Hands out the one shared list, not a copy; it is const, so several threads may read it at
    // once. Type names are not unique: ScriptingModulator and ModulatorApi both carry "Modulator",
    // so a search by type name that stops at the first match finds ScriptingModulator, which comes
    // earlier in the table. The class names are unique, since a repeated entry would not compile.
    // The order is that of the table, so moving an entry moves its pair for callers that go by
    // position.
    return all;
}

} // namespace vezu::ScriptObjectTypeNames

/** Inside a script object class: its type name from the table, as a class-level and as the
    debugger's answer. */
#define VEZU_SCRIPT_OBJECT_TYPE(entry)                                                                                 \
    static juce::Identifier getScriptObjectName()                                                                      \
    {                                                                                                                  \
        return ::vezu::ScriptObjectTypeNames::entry();                                                                 \
    }                                                                                                                  \
    juce::Identifier getObjectTypeName() const override                                                                \
    {                                                                                                                  \
        return getScriptObjectName();                                                                                  \
    }
