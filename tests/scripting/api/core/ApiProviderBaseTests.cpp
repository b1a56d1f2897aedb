// The code that code completion inserts for an API method: the callback setters get an empty
// function to fill in, every other method its argument list.

#include "scripting/api/core/ApiProviderBase.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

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

} // namespace
} // namespace vezu
