// A script module compiled for a test: its empty callbacks, a compile that fails the test on an
// error, and reads and writes of the script's state under the script lock.
#pragma once

#include "control/LockHelpers.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

namespace vezu::test
{

/** The callbacks of a MIDI script module after its onInit, all empty. */
inline constexpr const char* emptyScriptCallbacks =
    "function onNoteOn() {}\nfunction onNoteOff() {}\nfunction onController() {}\n"
    "function onTimer() {}\nfunction onControl(c, value) {}\n";

/** The same callbacks with a body for onControl (its arguments are c and value). */
inline juce::String scriptCallbacksWithOnControl (const juce::String& body)
{
    return "function onNoteOn() {}\nfunction onNoteOff() {}\nfunction onController() {}\n"
           "function onTimer() {}\nfunction onControl(c, value) { " +
           body + " }\n";
}

/** The start of an onInit and the callbacks that count the control callbacks per component in
    "runs" and keep each component's last value in "seen". */
inline constexpr const char* countingScriptPrelude = "var runs = {}; var seen = {};\n";

inline juce::String countingScriptCallbacks()
{
    return scriptCallbacksWithOnControl (
        "runs[c.getId()] = (runs[c.getId()] ? runs[c.getId()] : 0) + 1; seen[c.getId()] = value;");
}

/** Splits onInit and the callbacks into the module's callbacks and compiles them; a script that
    does not split or does not compile fails the test. */
inline void compileScript (JavascriptProcessor& module, const juce::String& onInit,
                           const juce::String& callbacks = emptyScriptCallbacks)
{
    ASSERT_TRUE (module.splitScriptIntoCallbacks (onInit + "\n" + callbacks));
    module.compileScript();
    ASSERT_TRUE (module.getLastResult().wasOk()) << module.getLastResult().getErrorMessage();
    ASSERT_TRUE (module.wasLastCompileOk());
}

/** The value of an expression, under the script lock: callbacks queued for the scripting thread
    wait meanwhile. */
inline juce::var evaluateLocked (JavascriptProcessor& module, const juce::String& expression)
{
    LockHelper sl (module.getScriptMainController(), LockHelpers::Type::ScriptLock);
    return module.getScriptEngine()->evaluate (expression);
}

/** Runs statements under the script lock; an error fails the test. */
inline void executeLocked (JavascriptProcessor& module, const juce::String& statements)
{
    LockHelper sl (module.getScriptMainController(), LockHelpers::Type::ScriptLock);
    const auto r = module.getScriptEngine()->execute (statements);
    EXPECT_TRUE (r.wasOk()) << statements << ": " << r.getErrorMessage();
}

} // namespace vezu::test
