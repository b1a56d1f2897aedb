/*
 * Raises the configuration errors and turns their records into the text shown to the user. A
 * record holds a code and two integers, and the code decides how the integers are read: as a
 * wanted and a found value, a limit and a count, a line and a column, or packed numbers. The error
 * handler asks for this text when an entry has no custom text of its own, so code that throws must
 * fill the integers the way the matching case reads them.
 */
#include "radedodade/core/NetworkError.h"

namespace radedodade
{

// The argument order is expected before actual, the same as the fields. Both default to 0, which
// suits codes whose text shows no number, such as NoMatchingParent.
void Error::throwError (int code, int expected, int actual)
{
    throw Error{ code, expected, actual };
}

juce::String Error::getSubtypeText (int subtype)
{
    switch (subtype)
    {
    case 1:
        return "The OpType is not SetValue\n(use control.pma instead)";
    case 2:
        return "The Converter is not identity\n(use the control.xfader instead)";
    default:
        return {};
    }
}

namespace
{

// Puts the found value before the wanted one: title "Blocksize mismatch" with expected 64 and
// actual 512 gives 512 first, then "(expected: 64)". The two spaces before the newline are
// Markdown's forced line break.
juce::String valueForm (const juce::String& title, const Error& e)
{
    return "**" + title + "**:  \n`" + juce::String (e.actual) + "` (expected: `" + juce::String (e.expected) + "`)";
}

// Unpacks a version stored as major * 1000000 + minor * 1000 + patch: 2054003 becomes "2.54.3".
// Parts are not padded with zeros.
juce::String versionText (int v)
{
    return juce::String (v / 1000000) + "." + juce::String ((v % 1000000) / 1000) + "." + juce::String (v % 1000);
}

} // namespace

juce::String Error::getErrorMessage (const Error& e)
{
    const juce::String actual (e.actual);
    const juce::String expected (e.expected);

    switch (e.code)
    {
    case NoMatchingParent:
        return "Can't find suitable parent node";
    case ChannelMismatch:
        return valueForm ("Channel amount mismatch", e);
    case BlockSizeMismatch:
        return valueForm ("Blocksize mismatch", e);
    case IllegalFrameCall:
        return "**Can't be used in frame processing context";
    case IllegalBlockSize:
        return "**Illegal block size: " + actual;
    case SampleRateMismatch:
        return valueForm ("Samplerate mismatch", e);
    case InitialisationError:
        return "Initialisation error";
    case TooManyChildNodes:
        return "**Number of child nodes (" + actual + ") exceed channels (" + expected + ").";
    case TooManyModulationSources:
        return "**Number of modulation sources (" + actual + ") exceed limit (" + expected + ").";
    case CompileFail:
        return "**Compilation error** at Line " + expected + ", Column " + actual;
    case NodeDebuggerEnabled:
        return "Node is being debugged";
    case BufferUsedMultipleTimes:
        return "Buffer used multiple times";
    // The subtype travels in actual; a value other than 1 or 2 gives an empty text.
    case IllegalMode:
        return getSubtypeText (e.actual);
    case IllegalPolyphony:
        return "Can't use this node in a polyphonic network";
    case IllegalMonophony:
        return "Can't use this node in a monophonic network";
    case IllegalBypassConnection:
        return "Use a `container.soft_bypass` node";
    case CompilationRequired:
        return "You need to compile networks with this node. Check the `AllowCompilation` flag in the network "
               "properties to remove the error.";
    case CompilationForbidden:
        return "Can't compile networks with this node. Uncheck the `AllowCompilation` flag to remove the error.";
    case FaustDisabled:
        return "Faust is disabled. Enable faust and recompile VEZU.";
    // Two counts share actual as inputs * 1000 + outputs: 2001 reads as 2 inputs and 1 output.
    case FaustChannelMismatch:
        return "**Faust node channel mismatch. Expected channels: `" + expected + "`  \nActual input channels: `" +
               juce::String (e.actual / 1000) + "`  \nActual output channels: `" + juce::String (e.actual % 1000) + "`";
    case FaustVersionTooOld:
        return "**Your Faust version is too old (" + versionText (e.actual) +
               "). Min required version: " + versionText (e.expected) + ". ";
    case CloneMismatch:
        return "Clone container must have equal child nodes";
    case UnscaledModRangeMismatch:
        return "**Unscaled mod range mismatch.  \n> Copy range to source";
    case UncompiledThirdPartyNode:
        return "**Uncompiled Third Party Node. Export the DLL and restart VEZU to load this node.";
    case NoGlobalRoutingManager:
        return "No global routing manager present.";
    default:
        // Codes 2 and 24 and every unknown code: the bare value text.
        return valueForm ({}, e);
    }
}

} // namespace radedodade
