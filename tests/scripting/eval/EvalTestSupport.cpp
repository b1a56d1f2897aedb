/*
 * Turns script results into text that names the kind as well as the value, so int 2 and int64 2
 * never compare equal. A fixture's run performs a program on its root and describes root variable
 * r, giving parse failures and the caught script errors as text. The root lasts between runs, so
 * later programs see earlier variables and added buffers.
 */
#include "scripting/eval/EvalTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vezu::test
{

juce::String describeValue (const juce::var& v)
{
    if (v.isVoid())
        return "void";

    if (v.isUndefined())
        return "undefined";

    if (v.isBool())
        return (bool) v ? "bool true" : "bool false";

    if (v.isInt())
        return "int " + juce::String ((int) v);

    if (v.isInt64())
        return "int64 " + juce::String ((juce::int64) v);

    if (v.isDouble())
    {
        const auto d = (double) v;

        if (std::isnan (d))
            return "double nan";

        if (std::isinf (d))
            return d > 0 ? "double inf" : "double -inf";

        return "double " + juce::String (d);
    }

    if (v.isString())
        return "string " + v.toString();

    if (auto* a = v.getArray())
    {
        juce::StringArray items;

        for (const auto& item : *a)
            items.add (describeValue (item));

        return "array [" + items.joinIntoString (", ") + "]";
    }

    // Must precede the isObject test, because a buffer held in a var is an object too.
    if (VariantBuffer::fromVar (v) != nullptr)
        return "buffer";

    if (v.isObject())
        return "object";

    return "other";
}

EvalFixture::EvalFixture()
{
    builtins::BuiltinClasses().installInto (*root);
}

juce::String EvalFixture::run (const juce::String& code)
{
    auto tree = parseTree (code);

    if (tree == nullptr)
        return "error: parse";

    try
    {
        juce::var result;
        const RootObject::Scope scope (nullptr, root, root.get());
        tree->perform (scope, &result);
        // Reads r, not perform's result; a program that never sets r would show an earlier run's
        // value.
        return describeValue (root->getProperty ("r"));
    }
    catch (const RootObject::Error& e)
    {
        return "error: " + locatedErrorText (e);
    }
    catch (const juce::String& s)
    {
        return "error: " + s;
    }
}

VariantBuffer& EvalFixture::addBuffer (const juce::Identifier& name, int numSamples, float value)
{
    VariantBuffer::Ptr b (new VariantBuffer (numSamples));

    // A buffer filled with zeros stays marked clear, as a new one is.
    if (value != 0.0f)
        b->fillUnsanitised (value);

    // The root's reference keeps the buffer alive after b is gone, so the returned reference holds
    // while the variable does.
    root->setProperty (name, b.get());
    return *b;
}

} // namespace vezu::test
