// The script's error handler: overlay messages posted by the main controller make states active,
// the most urgent state goes to the script callback with its text, and the states a script
// gives are bounded.

#include "scripting/processor/JavascriptMidiProcessor.h"
#include "engine/CodeHandler.h"
#include "engine/OverlayMessageBroadcaster.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
struct ErrorHandlerTest : ::testing::Test
{
    ErrorHandlerTest()
    {
        mc.getConsoleHandler().setMessageHandler ([this] (int, EngineModule*, const juce::String& text)
                                                  { console.add (text); });
    }

    ~ErrorHandlerTest() override { mc.getConsoleHandler().setMessageHandler ({}); }

    void compile (const juce::String& onInit) { compileScript (module, onInit); }

    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }
    juce::String json (const juce::String& code) { return juce::JSON::toString (eval (code), true); }

    /** Posts the state as the engine does and lets the message thread deliver it. */
    void post (int state, const juce::String& text)
    {
        mc.host()->getOverlayMessageBroadcaster().postOverlayMessage (state, text);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    juce::String reports()
    {
        mc.getConsoleHandler().drainMessages();
        auto text = console.joinIntoString ("|");
        console.clear();
        return text;
    }

    RootChainHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    juce::StringArray console;
};

const juce::String samplesNotFound = "The sample directory could not be located. \nClick below to choose the sample "
                                     "folder.";
} // namespace

TEST_F (ErrorHandlerTest, TheMostUrgentStateReachesTheCallbackWithItsText)
{
    mc.host()->getOverlayMessageBroadcaster().setUseDefaultOverlay (true);
    compile ("const var eh = Engine.createErrorHandler();\n"
             "var heard = [];\n"
             "eh.setErrorCallback(function(state, message) { heard.push([state, message]); });\n");

    EXPECT_FALSE (mc.host()->getOverlayMessageBroadcaster().isUsingDefaultOverlay())
        << "the script shows the states itself";
    EXPECT_EQ ((int) eval ("eh.getCurrentErrorLevel()"), -1);
    EXPECT_EQ (eval ("eh.getErrorMessage()").toString(), "");
    EXPECT_EQ ((int) eval ("eh.SamplesNotFound"), 10);
    EXPECT_EQ ((int) eval ("eh.CustomInformation"), 13);

    post (10, {});
    post (12, "Something custom");

    // 12 came last, but 10 is more urgent.
    ASSERT_EQ ((int) eval ("heard.length"), 2);
    EXPECT_EQ (eval ("heard[1][0]").toString(), "10");
    EXPECT_EQ (eval ("heard[1][1]").toString(), samplesNotFound);
    EXPECT_EQ ((int) eval ("eh.getCurrentErrorLevel()"), 10);
    EXPECT_EQ ((int) eval ("eh.getNumActiveErrors()"), 2);
    EXPECT_EQ (eval ("eh.getErrorMessage()").toString(), samplesNotFound);

    eval ("eh.setCustomMessageToShow(10, 'Where are the samples?')");
    EXPECT_EQ (eval ("eh.getErrorMessage()").toString(), "Where are the samples?");

    // Clearing 10 reports 12 with the text that came with it; clearing the last calls nothing.
    eval ("eh.clearErrorLevel(10)");
    ASSERT_EQ ((int) eval ("heard.length"), 3);
    EXPECT_EQ (json ("heard[2]"), "[12, \"Something custom\"]");
    eval ("eh.clearErrorLevel(12)");
    EXPECT_EQ ((int) eval ("heard.length"), 3);
    EXPECT_EQ ((int) eval ("eh.getCurrentErrorLevel()"), -1);

    // A stored text outlasts the state's own messages (9 brings none of its own).
    eval ("eh.setCustomMessageToShow(9, 'Install them')");
    post (9, "ignored");
    EXPECT_EQ (json ("heard[3]"), "[9, \"Install them\"]");

    eval ("eh.clearAllErrors()");
    EXPECT_EQ ((int) eval ("eh.getNumActiveErrors()"), 0);
    EXPECT_EQ ((int) eval ("eh.getCurrentErrorLevel()"), -1);
    EXPECT_EQ ((int) eval ("heard.length"), 4) << "clearing everything calls nothing";

    // A simulated state goes the engine's way: through the broadcaster, on the message thread.
    eval ("eh.simulateErrorEvent(eh.IllegalBufferSize)");
    EXPECT_EQ ((int) eval ("heard.length"), 4);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    ASSERT_EQ ((int) eval ("heard.length"), 5);
    EXPECT_EQ (json ("heard[4]"),
               "[11, \"The audio buffer size should be a multiple of 1. Please adjust your audio settings\"]");
    EXPECT_EQ (reports(), "");
}

TEST_F (ErrorHandlerTest, StatesWithoutACallbackAreCollectedAndACriticalErrorIsTheLast)
{
    compile ("const var eh = Engine.createErrorHandler();\n"
             "eh.setErrorCallback(5);\n");

    post (13, "Just so you know");
    post (0, {});
    EXPECT_EQ ((int) eval ("eh.getCurrentErrorLevel()"), 0);
    EXPECT_TRUE (eval ("eh.getErrorMessage()").toString().startsWith ("The application directory is not found."));

    // A state the engine does not name is one like the others; a negative one is none.
    post (42, {});
    post (-3, {});
    EXPECT_EQ ((int) eval ("eh.getNumActiveErrors()"), 3);

    post (8, "fatal");
    eval ("eh.simulateErrorEvent(10)");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ ((int) eval ("eh.getNumActiveErrors()"), 4);
    EXPECT_EQ (mc.host()->getOverlayMessageBroadcaster().getCurrentOverlayState(), 8);
}

// A state number is an index: a script could make the object keep 2^31 texts or bits.
TEST_F (ErrorHandlerTest, StateNumbersFromOneThousandAndTwentyFourAreRefused)
{
    compile ("const var eh = Engine.createErrorHandler();\n");

    struct Case
    {
        const char* call;
        const char* report;
    };

    const Case cases[] = {
        { "eh.setCustomMessageToShow(2147483647, 'x')", "setCustomMessageToShow: the state must be below 1024" },
        { "eh.setCustomMessageToShow(1024, 'x')", "setCustomMessageToShow: the state must be below 1024" },
        { "eh.simulateErrorEvent(2147483647)", "simulateErrorEvent: the state must be below 1024" },
        { "eh.setCustomMessageToShow(-1, 'x')", "" },
        { "eh.setCustomMessageToShow(1023, 'the last one')", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.call);
        eval (c.call);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (reports(), c.report);
        EXPECT_EQ ((int) eval ("eh.getNumActiveErrors()"), 0);
    }

    // Whatever else sends one is not kept either.
    post (1 << 30, {});
    EXPECT_EQ ((int) eval ("eh.getNumActiveErrors()"), 0);

    post (1023, {});
    EXPECT_EQ (eval ("eh.getErrorMessage()").toString(), "the last one");
}

} // namespace vezu::test
