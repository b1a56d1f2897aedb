/*
 * Carries out the shared work of the built-in class tests: it prints values with their kind, runs
 * methods by name, and stands in for the script engine when a method wants to call a function.
 * makeFunction wraps a lambda in an object that TestCaller recognises by its type and runs, noting
 * the details of each call for the test to check.
 */
#include "BuiltinTestSupport.h"

namespace vezu::test
{

juce::String describe (const juce::var& v)
{
    if (v.isUndefined())
        return "undefined";
    if (v.isVoid())
        return "void";
    if (v.isBool())
        return juce::String ("bool ") + ((bool) v ? "true" : "false");
    if (v.isInt())
        return "int " + v.toString();
    if (v.isInt64())
        return "int64 " + v.toString();
    if (v.isDouble() && std::isnan ((double) v))
        return "double nan";
    // Six decimals are printed, then trailing zeros and a bare point are cut: 2.5 goes from
    // 2.500000 to 2.5, and 2.0 ends as 2.
    if (v.isDouble())
        return "double " + juce::String ((double) v, 6, false).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    if (v.isString())
        return "string '" + v.toString() + "'";
    if (v.isMethod())
        return "method";

    if (auto* a = v.getArray())
    {
        juce::StringArray items;

        for (const auto& e : *a)
            items.add (describe (e));

        return "[" + items.joinIntoString (", ") + "]";
    }

    return "object";
}

juce::var callMethod (juce::DynamicObject& classObject, const juce::String& name, const juce::var& thisObject,
                      const juce::Array<juce::var>& arguments)
{
    const auto method = classObject.getProperty (name);

    if (!method.isMethod())
    {
        ADD_FAILURE() << "no method " << name;
        return {};
    }

    return method.getNativeFunction() (juce::var::NativeFunctionArgs (thisObject, arguments.begin(), arguments.size()));
}

juce::var callApi (ApiClass& api, const juce::String& name, const juce::Array<juce::var>& arguments)
{
    int slot = -1, numArguments = -1;

    if (!api.findFunction (name, slot, numArguments))
    {
        ADD_FAILURE() << "no API method " << name;
        return {};
    }

    juce::Array<juce::var> padded (arguments);

    // callFunction is told numArguments whatever was given, so short lists are filled up with void
    // values.
    while (padded.size() < numArguments)
        padded.add ({});

    return api.callFunction (slot, padded.begin(), numArguments);
}

juce::var array (std::initializer_list<juce::var> values)
{
    juce::Array<juce::var> a;

    for (const auto& v : values)
        a.add (v);

    return a;
}

juce::var makeFunction (int numParameters, TestFunction::Body body)
{
    return new TestFunction (numParameters, std::move (body));
}

int TestCaller::getNumParameters (const juce::var& f) const
{
    auto* t = dynamic_cast<TestFunction*> (f.getObject());
    // Values that are not a TestFunction, native functions included, give -1.
    return t != nullptr ? t->numParameters : -1;
}

juce::var TestCaller::call (const juce::var& f, juce::DynamicObject& scopeObject, const juce::var& thisObject,
                            const juce::var* arguments, int numArguments)
{
    scopeObjects.add (&scopeObject);
    // Read now because the scope object may be gone once the tested method returns.
    scopeThisValues.add (scopeObject.getProperty ("this"));
    argumentCounts.add (numArguments);
    thisObjects.add (thisObject);
    // The cast to a reference throws std::bad_cast for other objects.
    return dynamic_cast<TestFunction&> (*f.getObject()).body (arguments, numArguments);
}

} // namespace vezu::test
