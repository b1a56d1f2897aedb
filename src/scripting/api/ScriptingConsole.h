// The "Console" API class: script output for whoever shows it (the code editor's console, or
// standard output in the command-line runner).

#pragma once

#include "runtime/scripting/ApiClass.h"

#include <functional>

namespace vezu
{

class ScriptingConsole final : public ApiClass
{
public:
    /** Receives one text per Console.print call, on the thread that runs the script. */
    using Output = std::function<void (const juce::String& text)>;

    explicit ScriptingConsole (Output output);

    juce::Identifier getObjectTypeName() const override;

    /** The text print writes for a value: strings as they are, objects and arrays as JSON.
        Throws the reason as a text (a located error in a script) for a value that refers to
        itself or is too large or deep to write. */
    static juce::String toPrintedText (const juce::var& value);

private:
    Output output;
};

} // namespace vezu
