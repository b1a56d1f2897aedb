// The Console's value type names, its number assertion, and its breakpoint: stop(true) on the
// scripting thread pauses the callback until the pool wakes it, then the callback goes on.

#include "scripting/processor/ScriptTestModule.h"
#include "engine/CodeHandler.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"

#include "scripting/api/content/ScriptUserInteraction.h"
#include "scripting/api/engine/ScriptingApiEngine.h"
#include "scripting/api/engine/ScriptingConsole.h"

#include <array>
#include <atomic>
#include <limits>

namespace vezu::test
{
namespace
{
/** Answers every question with OK, so that its callback runs on the scripting thread. */
struct OkDesktop final : public ScriptUserInteraction::Desktop
{
    void askOkCancel (const juce::String&, const juce::String&, std::function<void (bool)> respond) override
    {
        // The answer is given before this method returns, so no question stays open and the test
        // needs no window.
        respond (true);
    }

    void showMessageBox (const juce::String&, const juce::String&, int) override {}
    void openUrl (const juce::URL&) override {}
    juce::String getClipboardText() override { return {}; }
    void copyToClipboard (const juce::String&) override {}
};

/** Marks reached by the script, readable from the test's thread while the script runs:
    Marks.set(n) for n in 0 ... 3. */
struct Marks final : public ApiClass
{
    Marks() : ApiClass (0)
    {
        // The lambda captures nothing: the object it belongs to arrives as its first argument,
        // hence the cast back to Marks.
        addFunction1 ("set",
                      [] (ApiClass* o, const juce::var& n)
                      {
                          auto& flags = static_cast<Marks*> (o)->flags;
                          // A number outside the array, such as 4 or -1, is ignored instead of
                          // being written past its end.
                          if (juce::isPositiveAndBelow ((int) n, (int) flags.size()))
                              flags[(size_t) (int) n].store (true);
                          return juce::var();
                      });
    }

    juce::Identifier getObjectTypeName() const override { return "Marks"; }
    // Atomic because the scripting thread sets a flag while the test's thread polls it through
    // reached().
    std::array<std::atomic<bool>, 4> flags{};
};
} // namespace

TEST (ScriptingConsole, TypeNamesOfValues)
{
    // Integers of both widths, doubles and booleans all count as numbers, and an array is an
    // object. Binary data has no name of its own and reads as undefined.
    const std::pair<juce::var, const char*> cases[] = {
        { juce::var(), "void" },
        { juce::var::undefined(), "undefined" },
        { "text", "string" },
        { 3, "number" },
        { (juce::int64) 3, "number" },
        { 0.5, "number" },
        { true, "number" },
        { juce::var (juce::Array<juce::var>()), "object" },
        { new juce::DynamicObject(), "object" },
        { juce::var (juce::var::NativeFunction ([] (const juce::var::NativeFunctionArgs&) { return juce::var(); })),
          "function" },
        { juce::var (juce::MemoryBlock (4)), "undefined" },
    };

    for (const auto& [value, name] : cases)
        EXPECT_EQ (ScriptingConsole::getVarTypeName (value), name);
}

TEST (ScriptingConsole, LegalNumbersAreZeroOrNormalFloats)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // The second value is the number of failures reported. 1e-40 lies below the smallest normal
    // float (about 1.2e-38) and 1e39 above the largest (about 3.4e38). The text "abc" fails once,
    // while "1e39" fails both for being text and for its value.
    const std::pair<juce::var, int> cases[] = { { 0, 0 },    { 1.5, 0 }, { -3, 0 },    { true, 0 },  { 1e-40, 1 },
                                                { 1e39, 1 }, { nan, 1 }, { "abc", 1 }, { "1e39", 2 } };

    for (const auto& [value, failures] : cases)
        EXPECT_EQ (ScriptingConsole::checkLegalNumber (value).size(), failures) << value.toString();
}

class ScriptingConsoleTest : public ::testing::Test
{
protected:
    // The desktop and the registration hook must be in place before the script is compiled,
    // because the engine gets its classes through the hook. A failed ASSERT in here keeps the test
    // body from running.
    void SetUp() override
    {
        ScriptUserInteraction::setDesktop (std::make_unique<OkDesktop>());
        module.onRegister = [this] (VezuJavascriptEngine& e)
        {
            e.setKeepConsoleCalls (true); // the plug-in's parser drops them
            e.registerApiClass (new ScriptingConsole ({}, &module));
            e.registerApiClass (new ScriptingApi::Engine (&module));
            // The fixture holds its own counted reference, so reached() can read the flags
            // whatever the engine does with its copy. Every registration starts with four cleared
            // marks.
            marks = new Marks();
            e.registerApiClass (marks.get());
        };
        // A compilation through the pool, as the plug-in does, allows breakpoints again.
        bool compiled = false;
        module.compileScript ([&compiled] (const auto&) { compiled = true; });
        ASSERT_TRUE (runMessageLoopUntil ([&compiled] { return compiled; }));
    }

    // The desktop is set through a static function, so without this reset the fake would go on
    // answering in later tests.
    void TearDown() override { ScriptUserInteraction::setDesktop (nullptr); }

    // False as long as no engine has registered the marks. The index is not checked here and must
    // lie in 0 ... 3.
    bool reached (int mark) const { return marks != nullptr && marks->flags[(size_t) mark].load(); }

    // Declared before the module, which is built from its controller, and so destroyed after it.
    HeadlessModuleHost mc;
    ScriptTestModule module{ mc.controller() };
    juce::ReferenceCountedObjectPtr<Marks> marks;
};

/** Counts the rebuild notices its processor sends to the tools that show its values. */
struct RebuildCounter final : public ApiProviderBase::ApiComponentBase
{
    using ApiComponentBase::ApiComponentBase;
    void providerWasRebuilt() override { ++numRebuilds; }
    int numRebuilds = 0;
};

TEST_F (ScriptingConsoleTest, StopPausesTheScriptingThreadUntilThePoolWakesIt)
{
    // Listens from before the first line of script, so the count checked below covers all three
    // calls of stop.
    const RebuildCounter watcher (&module);

    const auto r = module.getScriptEngine()->execute (
        "Console.stop(true);" // initialisation runs on the message thread: only reported
        "Engine.showYesNoWindow('T', 'M', function(ok) {"
        "  Marks.set(0); Console.stop(false); Console.stop(true); Marks.set(1); });",
        true);
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();

    // Mark 0 is set right before the two stops, so from here on the callback is known to have
    // begun.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return reached (0); }));
    // A callback that did not pause would set mark 1 within this time. Without the wait, the check
    // below could pass merely by being early.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    EXPECT_FALSE (reached (1));
    EXPECT_EQ (watcher.numRebuilds, 1) << "the paused script's values are shown";

    // Nothing else in the test ends the pause. Mark 1 follows the stop in the script, so it proves
    // that the callback resumed where it was.
    mc.getJavascriptThreadPool().wakeUpSleeper();
    EXPECT_TRUE (runMessageLoopUntil ([this] { return reached (1); }));
}

// A module's console goes the road of script reports: without a development reader (the
// plug-in) nothing is written, with one prints and failures arrive; no call stops the script.
TEST (ScriptingConsoleOfAModule, WritesOnlyForADevelopmentReaderAndNeverStopsTheScript)
{
    struct Case
    {
        bool reader;
        const char* code;
        std::vector<std::pair<int, juce::String>> expected; // warning level, text
    };

    // An object that holds itself is a reference cycle, which counting alone never frees. The
    // scripts end with o.self = 0 to break it, so that no object is left over after the case.
    const Case cases[] = {
        { false, "Console.print('x'); Console.print([1]);", {} },
        { false, "var o = {}; o.self = o; Console.print(o); o.self = 0;", {} },
        { false, "Console.assertTrue(false); Console.assertNoString('s');", {} },
        { true,
          "Console.print('x'); Console.print([1]);",
          { { CodeHandler::Normal, "x" }, { CodeHandler::Normal, "[1]" } } },
        { true,
          "var o = {}; o.self = o; Console.print(o); Console.print('after'); o.self = 0;",
          { { CodeHandler::Error, "Console.print: the value cannot be printed (Reference: value.self -> value)" },
            { CodeHandler::Normal, "after" } } },
        { true, "Console.assertTrue(false);", { { CodeHandler::Error, "Assertion failure: condition is false" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.code);
        // Each case gets a host, module and console of its own, so no message of one case can show
        // up in the next.
        HeadlessModuleHost mc;
        ScriptTestModule module{ mc.controller() };
        module.onRegister = [&module] (VezuJavascriptEngine& e)
        {
            e.setKeepConsoleCalls (true);
            e.registerApiClass (ScriptingConsole::createForModule (module, module));
        };
        bool compiled = false;
        module.compileScript ([&compiled] (const auto&) { compiled = true; });
        ASSERT_TRUE (runMessageLoopUntil ([&compiled] { return compiled; }));

        std::vector<std::pair<int, juce::String>> written;
        // Empties the queue before the handler is set, so that messages from the compilation do
        // not count as written by the case.
        mc.getConsoleHandler().drainMessages();
        mc.getConsoleHandler().setMessageHandler ([&written] (int level, EngineModule*, const juce::String& text)
                                                  { written.emplace_back (level, text); });
        mc.getConsoleHandler().setShowsScriptReports (c.reader);

        const auto r = module.getScriptEngine()->execute (c.code);
        // Holds for the failed assertions and the unprintable object too: they are reported, but
        // the run still ends well.
        EXPECT_TRUE (r.wasOk()) << r.getErrorMessage();
        mc.getConsoleHandler().drainMessages();
        EXPECT_EQ (written, c.expected);
    }
}

} // namespace vezu::test
