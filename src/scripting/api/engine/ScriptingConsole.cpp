/*
 * Exposes printing, assertions and a breakpoint pause to scripts. The constructor registers
 * lambdas without captures, which get the console back from the ApiClass pointer they are handed.
 * An assertion runs a static check that returns its failure text, and report() drops an empty text
 * and passes any other on to ScriptReports. Printing takes its own way through the output
 * callback, after a test that the value can be written at all. stop() works on the calling thread:
 * it asks the kill-state handler which thread that is, then either sleeps there or only reports.
 */
#include "scripting/api/engine/ScriptingConsole.h"
#include "control/ModuleHost.h"
#include "engine/CodeHandler.h"
#include "engine/KillStateHandler.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "processors/core/Processor.h"
#include "scripting/api/core/ScriptReports.h"
#include "scripting/engine/ReferenceCheck.h"
#include "scripting/interpreter/FunctionNodes.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <cmath>
#include <cstring>

namespace vezu
{

namespace
{
using Console = ScriptingConsole;

// A bool counts as a number here, so assertLegalNumber (true) passes as 1.0. The string "5" does
// not count, although it would convert to one.
bool isNumber (const juce::var& v)
{
    return v.isInt() || v.isInt64() || v.isDouble() || v.isBool();
}

/** 0 and normal finite floats; not subnormals, infinities or NaN. */
bool isLegalFloat (float x)
{
    // Copying the bytes reads the float's bit pattern without breaking the aliasing rules, as a
    // pointer cast would.
    juce::uint32 bits;
    std::memcpy (&bits, &x, sizeof (bits));
    // The exponent is the eight bits above the 23 mantissa bits: 1.0f is 0x3f800000, which gives
    // 127.
    const auto exponent = (bits >> 23) & 0xffu;
    // Zero shares exponent 0 with the subnormals, so it needs a test of its own, which also lets
    // -0.0f pass. Exponent 255 marks the infinities and NaN.
    return x == 0.0f || (exponent != 0 && exponent != 0xffu);
}

// JUCE formats a double through a cast to int, which NaN makes undefined.
juce::String numberText (const juce::var& v)
{
    return v.isDouble() && std::isnan ((double) v) ? juce::String ("nan") : v.toString();
}
} // namespace

ScriptingConsole::ScriptingConsole (Output o, JavascriptProcessor* p)
    : ScriptingObject (p), ApiClass (0), output (std::move (o))
{
    addFunction1 ("print",
                  [] (ApiClass* c, const juce::var& value) -> juce::var
                  {
                      auto& self = ApiClass::as<Console> (c);

                      // Tested before the value is looked at, so a print that nobody sees builds
                      // no text. An unprintable value goes unreported in that case too.
                      if (!self.printsNow())
                          return juce::var::undefined();

                      // No Console call stops the script: what cannot be printed is reported.
                      if (const auto reason = getUnprintableReason (value); reason.isNotEmpty())
                          self.report ("Console.print: the value cannot be printed (" + reason + ")");
                      else
                          self.output (toPrintedText (value));

                      return juce::var::undefined();
                  });

    // Shared by the calls without arguments that do nothing: they stay callable, and a script that
    // uses them runs on.
    auto none = [] (ApiClass*) { return juce::var::undefined(); };
    addFunction0 ("startBenchmark", none);
    addFunction0 ("stopBenchmark", none);

    addFunction1 ("stop",
                  [] (ApiClass* c, const juce::var& condition)
                  {
                      // The cast follows juce::var's rules: a string is true only for a non-zero
                      // number, "true" or "yes", so stop ("hello") does not pause.
                      ApiClass::as<Console> (c).stop ((bool) condition);
                      return juce::var::undefined();
                  });

    addFunction0 ("clear", none);
    addFunction0 ("blink", none);

    addFunction1 ("assertTrue",
                  [] (ApiClass* c, const juce::var& v)
                  {
                      // Asked before the check runs, so no failure text is built where no one
                      // reads it.
                      if (ApiClass::as<Console> (c).showsReports())
                          ApiClass::as<Console> (c).report (checkTrue ((bool) v));
                      return juce::var::undefined();
                  });

    addFunction2 ("assertEqual",
                  [] (ApiClass* c, const juce::var& a, const juce::var& b)
                  {
                      // juce::var compares across types, so the number 1 equals the string "1".
                      // Two objects are equal only when they are the same object.
                      if (ApiClass::as<Console> (c).showsReports())
                          ApiClass::as<Console> (c).report (checkEqual (a, b));
                      return juce::var::undefined();
                  });

    addFunction1 ("assertIsDefined",
                  [] (ApiClass* c, const juce::var& v)
                  {
                      if (ApiClass::as<Console> (c).showsReports())
                          ApiClass::as<Console> (c).report (checkIsDefined (v));
                      return juce::var::undefined();
                  });

    addFunction1 ("assertIsObjectOrArray",
                  [] (ApiClass* c, const juce::var& v)
                  {
                      if (ApiClass::as<Console> (c).showsReports())
                          ApiClass::as<Console> (c).report (checkIsObjectOrArray (v));
                      return juce::var::undefined();
                  });

    addFunction1 ("assertLegalNumber",
                  [] (ApiClass* c, const juce::var& v)
                  {
                      // One value can fail on two counts, and each failure becomes a report of its
                      // own.
                      if (ApiClass::as<Console> (c).showsReports())
                          for (const auto& failure : checkLegalNumber (v))
                              ApiClass::as<Console> (c).report (failure);

                      return juce::var::undefined();
                  });

    addFunction0 ("breakInDebugger", none);

    addFunction1 ("assertNoString",
                  [] (ApiClass* c, const juce::var& v)
                  {
                      if (ApiClass::as<Console> (c).showsReports())
                          ApiClass::as<Console> (c).report (checkNoString (v));
                      return juce::var::undefined();
                  });

    addFunction1 ("startSampling", [] (ApiClass*, const juce::var&) { return juce::var::undefined(); });
    addFunction2 ("sample", [] (ApiClass*, const juce::var&, const juce::var&) { return juce::var::undefined(); });
}

ScriptingConsole::~ScriptingConsole()
{
    // From here on weak references to this console read null, before its members are destroyed.
    masterReference.clear();
}

ScriptingConsole* ScriptingConsole::createForModule (JavascriptProcessor& processor, Processor& module)
{
    // The output callback can be called after the module is gone. The weak reference then reads
    // null and the text is dropped, and mc is not touched either.
    juce::WeakReference<Processor> safeModule (&module);
    auto* mc = processor.getScriptMainController();

    auto* console = new ScriptingConsole (
        [mc, safeModule] (const juce::String& text)
        {
            if (auto* p = safeModule.get())
                hostOf (mc)->writeToConsole (text, CodeHandler::Normal, p);
        },
        &processor);

    // Set after construction because the constructor leaves it false: a console made directly
    // prints whenever it has an output.
    console->printsOnlyWithReader = true;
    return console;
}

bool ScriptingConsole::showsReports() const noexcept
{
    return ScriptReports::isShown (getScriptProcessor());
}

void ScriptingConsole::report (const juce::String& message) const
{
    // The empty test lets callers pass a check's result straight in. Whether reports are shown is
    // asked again because print and stop() call this without asking first.
    if (message.isNotEmpty() && showsReports())
        ScriptReports::show (getScriptProcessor(), message);
}

juce::String ScriptingConsole::getUnprintableReason (const juce::var& value)
{
    // Only objects and arrays can refer to themselves, so other values need no search.
    if (value.isObject() || value.isArray())
        return ReferenceCheckState::findUnwritableReference (value, "value");

    return {};
}

juce::String ScriptingConsole::toPrintedText (const juce::var& value)
{
    // Call this only for a value without an unprintable reason, because a self-referring one would
    // send the JSON writer round without end. The text is a single line with up to 15 decimal
    // places.
    if (value.isObject() || value.isArray())
        return juce::JSON::toString (value, true, 15);

    if (value.isUndefined())
        return "undefined";

    return value.toString();
}

juce::String ScriptingConsole::getVarTypeName (const juce::var& value)
{
    if (value.isVoid())
        return "void";

    if (value.isString())
        return "string";

    if (isNumber (value))
        return "number";

    // Comes before the object test, so a script function is not named "object".
    if (value.isMethod() || VezuJavascriptEngine::RootObject::FunctionObject::fromVar (value) != nullptr)
        return "function";

    if (value.isObject() || value.isArray())
        return "object";

    return "undefined";
}

juce::String ScriptingConsole::checkTrue (bool condition)
{
    return condition ? juce::String() : "Assertion failure: condition is false";
}

juce::String ScriptingConsole::checkEqual (const juce::var& a, const juce::var& b)
{
    return a == b ? juce::String() : "Assertion failure: values are unequal";
}

juce::String ScriptingConsole::checkIsDefined (const juce::var& value)
{
    return value.isUndefined() || value.isVoid() ? "Assertion failure: value is undefined" : juce::String();
}

juce::String ScriptingConsole::checkIsObjectOrArray (const juce::var& value)
{
    if (value.isObject() || value.isArray())
        return {};

    return "Assertion failure: value is not object or array. Type: " + getVarTypeName (value);
}

juce::StringArray ScriptingConsole::checkLegalNumber (const juce::var& value)
{
    // Both tests run on the same value. A string "abc" fails only the first, since it converts to
    // 0, while the double 1e-40 is a number but subnormal once narrowed to float and fails only
    // the second.
    juce::StringArray failures;

    if (!isNumber (value))
        failures.add ("Assertion failure: value is not a number. Type: " + getVarTypeName (value) +
                      " Value: " + value.toString());

    if (!isLegalFloat ((float) (double) value))
        failures.add ("Assertion failure: value is not a legal number. Value: " + numberText (value));

    return failures;
}

juce::String ScriptingConsole::checkNoString (const juce::var& value)
{
    // An empty string fails as well: the prefix keeps the message from being empty, and report()
    // drops only empty ones.
    return value.isString() ? "Assertion failure: " + value.toString() : juce::String();
}

void ScriptingConsole::stop (bool condition)
{
    if (!condition)
        return;

    auto* p = getScriptProcessor();
    // A console made without a processor has no controller to pause with, so stop() returns
    // without a report.
    auto* mc = p != nullptr ? p->getScriptMainController() : nullptr;

    if (mc == nullptr)
        return;

    const auto thread = hostOf (mc)->getKillStateHandler().getCurrentThread();

    // Every thread but these three only reports and goes on, not the message thread alone.
    if (thread != KillStateTypes::SampleLoadingThread && thread != KillStateTypes::AudioThread &&
        thread != KillStateTypes::ScriptingThread)
    {
        report ("Breakpoint in UI Thread");
        return;
    }

    // Taken before the pause so that the extension below covers all of it. The counter is
    // unsigned, so the difference survives a wrap: from 4294967290 to 10 is 16 ms.
    const auto started = juce::Time::getMillisecondCounter();

    // The watch views show the values the script stopped with while it waits.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        // This thread is about to sleep, so the message thread does the rebuild. The processor may
        // be deleted before the message arrives, hence the weak reference.
        juce::MessageManager::callAsync (
            [safe = juce::WeakReference<JavascriptProcessor> (p)]
            {
                auto* jp = safe.get();

                if (jp == nullptr)
                    return;

                if (auto* engine = jp->getScriptEngine())
                {
                    // The lock ends with this block, so notifyComponentsRebuilt() runs without it.
                    const juce::ScopedReadLock sl (jp->getDebugLock());
                    engine->rebuildDebugInformation();
                }

                jp->notifyComponentsRebuilt();
            });
    }

    {
        // The object's lifetime is the pause, and its own scope ends it before the elapsed time is
        // taken. The fallback name is needed because a juce::Identifier must not be empty.
        const JavascriptThreadPool::BreakpointSleeper pause (
            hostOf (mc)->getJavascriptThreadPool(),
            juce::Identifier (codeFileName.isEmpty() ? "Console" : codeFileName), codeCharPosition);
    }

    // The pause must not count against the script's running time.
    if (auto* engine = p->getScriptEngine())
        engine->extendTimeout ((int) (juce::Time::getMillisecondCounter() - started));
}

} // namespace vezu
