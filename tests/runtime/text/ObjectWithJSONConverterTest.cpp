// The engine's JSON writer: what it writes for values JSON has no form for.

#include "runtime/text/JSONReader.h"
#include "runtime/text/ObjectWithJSONConverter.h"

#include <gtest/gtest.h>

using namespace vezu;

namespace
{
// Sets the members in the order listed; the expected strings rely on it, as with "list" before
// "inner".
juce::var objectOf (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    juce::DynamicObject::Ptr o (new juce::DynamicObject());

    for (const auto& [name, value] : members)
        o->setProperty (name, value);

    // The var takes its own reference to the object, which keeps it alive once o goes out of
    // scope.
    return juce::var (o.get());
}
} // namespace

TEST (ObjectWithJSONConverter, AnUndefinedMemberIsLeftOutAndAnUndefinedElementWrittenAsNull)
{
    const auto undefined = juce::var::undefined();
    const juce::var list (juce::Array<juce::var>{ 1, undefined, 2 });

    // The undefined member comes first, last, alone and on both sides of a kept one, so a comma
    // written for a skipped member would show in the text.
    const struct
    {
        juce::var value;
        bool allOnOneLine;
        const char* expected;
    } cases[] = {
        { objectOf ({ { "volume", 0.5 }, { "last", undefined } }), true, "{\"volume\": 0.5}" },
        { objectOf ({ { "last", undefined }, { "volume", 0.5 } }), true, "{\"volume\": 0.5}" },
        { objectOf ({ { "last", undefined } }), true, "{}" },
        { list, true, "[1, null, 2]" },
        { objectOf ({ { "list", list }, { "inner", objectOf ({ { "x", undefined } }) } }), true,
          "{\"list\": [1, null, 2], \"inner\": {}}" },
        { objectOf ({ { "a", undefined }, { "b", 2 }, { "c", undefined } }), false, "{\r\n  \"b\": 2\r\n}" },
        { undefined, true, "null" },
    };

    for (const auto& c : cases)
    {
        const auto text = ObjectWithJSONConverter::toJSONString (c.value, c.allOnOneLine);
        EXPECT_EQ (text, juce::String (c.expected));

        // Reading the text back shows that leaving members out still yields valid JSON, a bare
        // null included.
        juce::var back;
        EXPECT_TRUE (JSONReader::parseAnyValue (text, back).wasOk()) << text;
    }
}
