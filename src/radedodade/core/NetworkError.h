// The numbered configuration errors that nodes throw while they are prepared, and their
// Markdown texts for the graph editor.

#pragma once

#include <juce_core/juce_core.h>

namespace radedodade
{

/** What a node throws (by value) when it cannot run with the specs or in the place it is in. */
struct Error
{
    enum Code
    {
        OK = 0,
        NoMatchingParent = 1,
        ValueMismatch = 2,
        ChannelMismatch = 3,
        BlockSizeMismatch = 4,
        IllegalFrameCall = 5,
        IllegalBlockSize = 6,
        SampleRateMismatch = 7,
        InitialisationError = 8,
        TooManyChildNodes = 9,
        TooManyModulationSources = 10,
        CompileFail = 11,
        NodeDebuggerEnabled = 12,
        BufferUsedMultipleTimes = 13,
        IllegalMode = 14,
        IllegalPolyphony = 15,
        IllegalMonophony = 16,
        IllegalBypassConnection = 17,
        CompilationRequired = 18,
        CompilationForbidden = 19,
        FaustDisabled = 20,
        FaustChannelMismatch = 21,
        FaustVersionTooOld = 22,
        CloneMismatch = 23,
        UntitledValueMismatch = 24,
        UnscaledModRangeMismatch = 25,
        UncompiledThirdPartyNode = 26,
        NoGlobalRoutingManager = 27,

        /** Only an argument of removal: every code except IllegalMode and IllegalBypassConnection. */
        AllClearable = 28
    };

    [[noreturn]] static void throwError (int code, int expected = 0, int actual = 0);

    /** The Markdown text of the record ("**" for bold, "`" around values). */
    static juce::String getErrorMessage (const Error& e);

    /** The sub-texts of IllegalMode: 1 the OpType text, 2 the Converter text, else empty. */
    static juce::String getSubtypeText (int subtype);

    bool operator== (const Error& other) const noexcept
    {
        return code == other.code && expected == other.expected && actual == other.actual;
    }

    bool operator!= (const Error& other) const noexcept { return !(*this == other); }

    int code = OK;
    int expected = 0;
    int actual = 0;
};

} // namespace radedodade
