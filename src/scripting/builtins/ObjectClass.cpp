/*
 * Registers the script methods that copy a value or read a number from one. The registered lambdas
 * take the receiver or the first argument from the call record and hold no state. Both parsers use
 * numeric input directly where they can and otherwise go through the value's trimmed text.
 */
#include "scripting/builtins/ObjectClass.h"
#include "runtime/text/TextReaders.h"
#include "scripting/builtins/StringClass.h"

namespace vezu::builtins
{

namespace
{
using Args = juce::var::NativeFunctionArgs;

juce::var firstArgument (const Args& a)
{
    // A missing argument becomes void, whose text is empty, so parseInt() without arguments gives
    // 0.
    return a.numArguments > 0 ? a.arguments[0] : juce::var();
}
} // namespace

ObjectClass::ObjectClass()
{
    setMethod ("dump", [] (const Args&) { return juce::var::undefined(); });
    setMethod ("clone", [] (const Args& a) { return a.thisObject.clone(); });
}

juce::Identifier ObjectClass::getClassName()
{
    static const juce::Identifier name ("Object");
    return name;
}

IntegerClass::IntegerClass()
{
    setMethod ("parseInt", [] (const Args& a) { return parseInt (firstArgument (a)); });
    setMethod ("parseFloat", [] (const Args& a) { return parseFloat (firstArgument (a)); });
}

juce::var IntegerClass::parseInt (const juce::var& value)
{
    if (value.isDouble())
    {
        // Truncated toward zero; values beyond the int range are clamped rather than undefined.
        const auto x = (double) value;
        // NaN is tested first because it would pass through the clamp, and casting it to int is
        // undefined. 1e10 gives 2147483647.
        return std::isnan (x) ? 0
                              : (int) juce::jlimit ((double) std::numeric_limits<int>::min(),
                                                    (double) std::numeric_limits<int>::max(), x);
    }

    const auto text = value.toString().trim();

    // A sign hides a following zero, so "-017" is read as decimal -17.
    if (!text.startsWithChar ('0'))
        return StringClass::getLeadingInt64 (text);

    if (text[1] == 'x')
        return text.substring (2).getHexValue64();

    // "017" gives 15, and a lone "0" also ends here as 0.
    juce::BigInteger octal;
    octal.parseString (text, 8);
    return octal.toInt64();
}

juce::var IntegerClass::parseFloat (const juce::var& value)
{
    if (value.isDouble() || value.isInt() || value.isInt64())
        return (double) value;

    return readDoubleValue (value.toString().trim());
}

} // namespace vezu::builtins
