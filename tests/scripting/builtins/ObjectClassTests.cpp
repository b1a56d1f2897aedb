/*
 * Checks the class objects behind the methods of plain values: number parsing, cloning, method
 * lookup and the JSON text of the classes. findMethod first asks the object or the class of the
 * value and then Object, which is why texts and numbers both answer to clone. Several tests hold a
 * raw pointer beside a var, and the var's counted reference is what keeps that pointer valid.
 */
#include "BuiltinTestSupport.h"
#include "scripting/builtins/ArrayClass.h"
#include "scripting/builtins/MathClass.h"
#include "scripting/builtins/ObjectClass.h"
#include "scripting/builtins/StringClass.h"
#include "scripting/completion/TokenProvider.h"
#include "scripting/interpreter/VezuJavascriptEngine.h"

#include <type_traits>

namespace vezu::test
{

// Scripts' tools and the debugger name the classes by the engine's root object.
TEST (BuiltinClasses, TheClassesAndTheTokenProviderAreNamedByTheEngine)
{
    using Root = VezuJavascriptEngine::RootObject;
    // Checked when the test is compiled: an alias that names another type stops the build, so no
    // test has to run.
    static_assert (std::is_same_v<Root::ArrayClass, builtins::ArrayClass>);
    static_assert (std::is_same_v<Root::StringClass, builtins::StringClass>);
    static_assert (std::is_same_v<Root::MathClass, builtins::MathClass>);
    static_assert (std::is_same_v<Root::ObjectClass, builtins::ObjectClass>);
    static_assert (std::is_same_v<Root::IntegerClass, builtins::IntegerClass>);
    static_assert (std::is_same_v<VezuJavascriptEngine::TokenProvider, completion::TokenProvider>);

    Root::IntegerClass integers;
    EXPECT_EQ (describe (callMethod (integers, "parseInt", {}, { "017" })), "int64 15");
}

TEST (IntegerClass, ParsesNumbersOutOfText)
{
    // Doubles are cut towards zero and give an int, with 1e12 held at 2147483647; the other kinds
    // give an int64. A leading 0 means octal, so 017 is 8 + 7 = 15, and 08 gives 0. The hex prefix
    // counts in lower case only: 0x1F gives 31, 0X1F gives 1.
    const std::pair<juce::var, const char*> parseIntCases[] = {
        { 3.9, "int 3" },        { -3.9, "int -3" },    { 1e12, "int 2147483647" }, { "  42  ", "int64 42" },
        { "12abc", "int64 12" }, { "abc", "int64 0" },  { "-15", "int64 -15" },     { "0x1F", "int64 31" },
        { "0X1F", "int64 1" },   { "017", "int64 15" }, { "08", "int64 0" },        { "0", "int64 0" },
        { "", "int64 0" },       { true, "int64 1" },   { 7, "int64 7" },           { juce::var(), "int64 0" },
    };

    for (const auto& [value, expected] : parseIntCases)
        EXPECT_EQ (describe (builtins::IntegerClass::parseInt (value)), expected) << describe (value);

    const std::pair<juce::var, const char*> parseFloatCases[] = {
        { "2.5e3", "double 2500" },
        { 7, "double 7" },
        { (juce::int64) 1 << 40, "double 1099511627776" },
        { "abc", "double 0" },
        { " -1.25 ", "double -1.25" },
        { true, "double 1" },
    };

    for (const auto& [value, expected] : parseFloatCases)
        EXPECT_EQ (describe (builtins::IntegerClass::parseFloat (value)), expected) << describe (value);

    builtins::IntegerClass integers;
    EXPECT_EQ (describe (callMethod (integers, "parseInt", {}, { "0x10" })), "int64 16");
    EXPECT_EQ (describe (callMethod (integers, "parseFloat", {}, { "0.5" })), "double 0.5");
}

TEST (ObjectClass, CloneCopiesDeeplyAndDumpGivesUndefined)
{
    builtins::ObjectClass objects;
    auto* original = new juce::DynamicObject();
    original->setProperty ("list", array ({ 1, 2 }));
    const juce::var value (original);

    const auto copy = callMethod (objects, "clone", value);
    // The copy's list is changed in place; if the clone shared the array, the 3 would show up in
    // the original as well.
    copy.getDynamicObject()->getProperty ("list").getArray()->add (3);

    EXPECT_NE (copy.getDynamicObject(), original);
    EXPECT_EQ (describe (original->getProperty ("list")), "[int 1, int 2]");
    EXPECT_EQ (describe (copy.getDynamicObject()->getProperty ("list")), "[int 1, int 2, int 3]");
    // A value that is no object comes back as it is.
    EXPECT_EQ (describe (callMethod (objects, "clone", 5)), "int 5");
    EXPECT_EQ (describe (callMethod (objects, "dump", value)), "undefined");
}

TEST (BuiltinClasses, MethodsOfPlainValuesAreLookedUpInTheirClassThenInObject)
{
    builtins::BuiltinClasses classes;
    auto* withOwn = new juce::DynamicObject();
    withOwn->setProperty ("answer", 42);
    withOwn->setMethod ("own", [] (const juce::var::NativeFunctionArgs&) { return juce::var (1); });

    auto* base = new juce::DynamicObject();
    base->setProperty ("inherited", "yes");
    auto* derived = new juce::DynamicObject();
    derived->setProperty ("prototype", base);

    const juce::var own (withOwn), child (derived);

    EXPECT_EQ (classes.findMethod (own, "answer"), juce::var (42));
    EXPECT_TRUE (classes.findMethod (own, "own").isVoid()) << "the object's own method is invoked on it";
    EXPECT_EQ (classes.findMethod (child, "inherited"), juce::var ("yes"));
    // Neither derived nor its prototype has clone, so the search ends at Object.
    EXPECT_TRUE (classes.findMethod (child, "clone").isMethod());
    EXPECT_TRUE (classes.findMethod ("text", "toUpperCase").isMethod());
    EXPECT_TRUE (classes.findMethod ("text", "clone").isMethod());
    EXPECT_TRUE (classes.findMethod (array ({}), "push").isMethod());
    // A class is not searched for the methods of another: an array does not find what belongs to
    // String.
    EXPECT_TRUE (classes.findMethod (array ({}), "toUpperCase").isVoid());
    EXPECT_TRUE (classes.findMethod (5, "clone").isMethod());
    EXPECT_TRUE (classes.findMethod (5, "nothing").isVoid());

    // A prototype cycle ends the search.
    base->setProperty ("prototype", derived);
    // base now names derived as its prototype and derived names base, so a search without a stop
    // would go round for good.
    EXPECT_TRUE (classes.findMethod (child, "missing").isVoid());
    // The two objects hold counted references to each other, so without this line neither would be
    // freed.
    base->removeProperty ("prototype");

    juce::DynamicObject root;
    classes.installInto (root);
    const auto& properties = root.getProperties();
    // The names are read by index next, so the count has to be right first; their order is the
    // order of installation.
    ASSERT_EQ (properties.size(), 4);
    EXPECT_EQ (properties.getName (0).toString(), "Object");
    EXPECT_EQ (properties.getName (1).toString(), "Array");
    EXPECT_EQ (properties.getName (2).toString(), "String");
    EXPECT_EQ (properties.getName (3).toString(), "Integer");
}

TEST (BuiltinClasses, EachClassObjectWritesItsMethodNamesAsJSON)
{
    struct Case
    {
        // The counted pointer owns the class object for as long as its case lives.
        juce::DynamicObject::Ptr classObject;
        int numMethods;
        const char* first;
        const char* another;
    };

    const Case cases[] = { { new builtins::ArrayClass(), 16, "contains", "push" },
                           { new builtins::StringClass(), 25, "substring", "replace" },
                           { new builtins::ObjectClass(), 2, "dump", "clone" },
                           { new builtins::IntegerClass(), 2, "parseInt", "parseFloat" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.first);
        EXPECT_NE (dynamic_cast<ObjectWithJSONConverter*> (c.classObject.get()), nullptr);
        EXPECT_EQ (c.classObject->getProperties().size(), c.numMethods);

        // Inside an array too, on one line and indented: one entry per method, none asserted on.
        const juce::var value (c.classObject.get());
        const auto oneLine = ObjectWithJSONConverter::toJSONString (value, true);
        const auto nested = ObjectWithJSONConverter::toJSONString (juce::var (juce::Array<juce::var>{ value }), false);
        EXPECT_TRUE (oneLine.startsWith ("{") && oneLine.endsWith ("}")) << oneLine;
        EXPECT_TRUE (oneLine.contains ("\"" + juce::String (c.first) + "\": ")) << oneLine;
        EXPECT_TRUE (nested.contains ("\"" + juce::String (c.another) + "\": ")) << nested;
        // Commas inside quotes do not split, so the pieces are the entries: two methods have one
        // comma between them and give two pieces.
        EXPECT_EQ (juce::StringArray::fromTokens (oneLine, ",", "\"").size(), c.numMethods) << oneLine;
    }
}

} // namespace vezu::test
