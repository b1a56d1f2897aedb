// The code that code completion inserts for an API method: the callback setters get an empty
// function to fill in, every other method its argument list.

#include "scripting/api/core/ApiProviderBase.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

// Builds small value trees that stand for documented API methods and checks the text made from
// them, both the code to insert and the help text. Each tree has the four properties name,
// arguments, description and returnType, and a test changes one where it needs to. Hover text
// takes another path: a provider with a single object is searched for the token, and the text is
// put together from what that object reports.
juce::ValueTree method (const char* name, const char* arguments)
{
    juce::ValueTree m ("method");
    m.setProperty ("name", name, nullptr);
    m.setProperty ("arguments", arguments, nullptr);
    m.setProperty ("description", "What it does.", nullptr);
    m.setProperty ("returnType", "", nullptr);
    return m;
}

TEST (ApiProviderBase, TheCodeToInsertOpensAnEmptyFunctionForTheCallbackSetters)
{
    struct Case
    {
        const char* name;
        const char* arguments;
        const char* expected;
    };

    // The four setters swap their argument list for a function whose parameters suit the callback:
    // none for the timer, event for the mouse. The others get the arguments property as it is,
    // brackets included, so "repaint" and "()" give "Panel1.repaint()". The last row shows that
    // the whole name has to match, not just its beginning.
    for (const auto& c :
         { Case{ "setTimerCallback", "(timerCallback)", "Panel1.setTimerCallback(function()\n{\n\t\n});\n" },
           Case{ "setMouseCallback", "(mouseCallbackFunction)",
                 "Panel1.setMouseCallback(function(event)\n{\n\t\n});\n" },
           Case{ "setLoadingCallback", "(loadingCallback)",
                 "Panel1.setLoadingCallback(function(isPreloading)\n{\n\t\n});\n" },
           Case{ "setPaintRoutine", "(paintFunction)", "Panel1.setPaintRoutine(function(g)\n{\n\t\n});\n" },
           Case{ "startTimer", "(milliseconds)", "Panel1.startTimer(milliseconds)" },
           Case{ "repaint", "()", "Panel1.repaint()" },
           Case{ "setTimerCallbacks", "(x)", "Panel1.setTimerCallbacks(x)" } })
        EXPECT_EQ (createCodeToInsert (method (c.name, c.arguments), "Panel1"), juce::String (c.expected)) << c.name;
}

TEST (ApiProviderBase, HelpTextHoldsTheDescriptionAndTheReturnTypeWhenThereIsOne)
{
    auto m = method ("repaint", "()");
    EXPECT_EQ (createApiHelpText (m, juce::Colours::black).getText(), "What it does.");

    // The same tree is used again with a return type; while that was empty, the text had no second
    // line.
    m.setProperty ("returnType", "int", nullptr);
    const auto text = createApiHelpText (m, juce::Colours::black);
    EXPECT_EQ (text.getText(), "What it does.\nReturn Type: int");
    ASSERT_EQ (text.getNumAttributes(), 3);
    EXPECT_EQ (text.getAttribute (0).colour, juce::Colours::black.withAlpha (0.8f));
    EXPECT_EQ (text.getAttribute (1).colour, juce::Colours::black);
}

TEST (ApiProviderBase, HoverTextDescribesTheObjectTheTokenFinds)
{
    struct NamedObject : DebugableObjectBase
    {
        juce::Identifier getObjectTypeName() const override { return "Knob"; }
        juce::String getInstanceName() const override { return "Knob1"; }
        juce::String getDebugValue() const override { return "0.5"; }
        juce::String getDebugDataType() const override { return "ScriptSlider"; }
    };

    struct OneObjectProvider : ApiProviderBase
    {
        NamedObject object;
        int getNumEntries() override { return 1; }
        // Makes a new entry per call, which the returned pointer owns. It points at the provider's
        // own object, so the provider has to outlive it.
        DebugInformationBase::Ptr getEntry (int) override { return new ObjectDebugInformation (&object); }
    };

    OneObjectProvider p;
    // The text is the data type, the instance name and the value. The type name "Knob" does not
    // appear in it.
    EXPECT_EQ (p.getHoverText ("Knob1"), "ScriptSlider Knob1: 0.5");
    // A token that matches nothing gives an empty text, and so does an empty token.
    EXPECT_EQ (p.getHoverText ("Knob2"), "");
    EXPECT_EQ (p.getHoverText (""), "");
}

} // namespace
} // namespace vezu
