// The road of a report that names a script's mistake (a misspelt module, a preset that is not
// there): the plug-in shows none, a development reader installed on the console (a command-line
// runner) gets each one as an error line. The text is built only for such a reader, and never
// on the audio thread.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

class JavascriptProcessor;

namespace ScriptReports
{

/** Whether a report made now is shown: the processor's console has a development reader and the
    calling thread is not the audio thread. */
bool isShown (const JavascriptProcessor* p) noexcept;

/** Writes the text to the processor's console as an error line. */
void show (const JavascriptProcessor* p, const juce::String& text);

inline juce::String toText (const juce::String& s)
{
    return s;
}
inline juce::String toText (const char* s)
{
    return juce::String (s);
}
inline juce::String toText (const juce::Identifier& id)
{
    return id.toString();
}
inline juce::String toText (const juce::var& v)
{
    return v.toString();
}
inline juce::String toText (const juce::File& f)
{
    return f.getFullPathName();
}
inline juce::String toText (bool b)
{
    return b ? "true" : "false";
}
inline juce::String toText (const juce::StringRef& s)
{
    return juce::String (s);
}
template <typename T> juce::String toText (const T& value)
{
    return juce::String (value);
}

/** The parts joined, only when a report is shown. */
template <typename... Parts> void report (const JavascriptProcessor* p, const Parts&... parts)
{
    if (!isShown (p))
        return;

    juce::String text;
    ((text += toText (parts)), ...);
    show (p, text);
}

} // namespace ScriptReports
} // namespace vezu
