// The "Console" API class: script output for whoever shows it (the code editor's console, or
// standard output in the command-line runner), assertions that report a failure and let the
// script go on, and the breakpoint pause of stop(). The benchmark, sampling and clear calls
// have nothing to show here and do nothing.

#pragma once

#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/scripting/ScriptObjectTypeNames.h"

#include <functional>

namespace vezu
{

class Processor;

class ScriptingConsole final : public ScriptingObject, public ApiClass
{
public:
    /** Receives one text per Console.print call, on the thread that runs the script. */
    using Output = std::function<void (const juce::String& text)>;

    /** Reports (failed assertions, breakpoints on the message thread, an unprintable value) go
        the road of every script report: to the processor's console as error lines while a
        development reader is installed and off the audio thread, else they are dropped unbuilt. */
    explicit ScriptingConsole (Output output, JavascriptProcessor* processor = nullptr);
    ~ScriptingConsole() override;

    /** The console of a script module: prints go to the main controller's console, tagged with
        the module, while it lives, and only where reports are shown. The plug-in has no console
        window, and a print in a MIDI callback must not build text on the audio thread. */
    static ScriptingConsole* createForModule (JavascriptProcessor& processor, Processor& module);

    VEZU_SCRIPT_OBJECT_TYPE (Console)

    /** Prints come from any thread: the output queues them without blocking. */
    bool allowsCallsFromAnyThread() const noexcept override { return true; }

    /** The text print writes for a printable value: strings as they are, objects and arrays as
        JSON. */
    static juce::String toPrintedText (const juce::var& value);

    /** Why a value cannot be printed (it refers to itself, or is too large or deep to write), or
        empty. Print then reports the reason and writes nothing. */
    static juce::String getUnprintableReason (const juce::var& value);

    /** "void", "string", "number", "function", "object" or "undefined". */
    static juce::String getVarTypeName (const juce::var& value);

    /** The failure text of an assertion, empty when it holds. */
    static juce::String checkTrue (bool condition);
    static juce::String checkEqual (const juce::var& a, const juce::var& b);
    static juce::String checkIsDefined (const juce::var& value);
    static juce::String checkIsObjectOrArray (const juce::var& value);
    static juce::StringArray checkLegalNumber (const juce::var& value);
    static juce::String checkNoString (const juce::var& value);

    /** Any thread that runs the script. Pauses a scripting, audio or sample-loading thread until
        the pool is resumed (or pausing is withdrawn); on the message thread it only reports. */
    void stop (bool condition);

private:
    bool showsReports() const noexcept;
    void report (const juce::String& message) const;
    bool printsNow() const noexcept { return output != nullptr && (!printsOnlyWithReader || showsReports()); }

    Output output;
    bool printsOnlyWithReader = false;

    // Where stop() says it paused; nothing here changes it.
    juce::String codeFileName;
    int codeCharPosition = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptingConsole)
};

} // namespace vezu
