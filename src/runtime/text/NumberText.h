// Numbers read from untrusted text.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

/** juce::String::getDoubleValue without its overflow: JUCE sums an exponent's digits in an int,
    so a long exponent ("1e99999999999") overflows it, which is undefined behaviour. Every
    exponent of more than five digits lies far outside a double's range, so it is read as the
    five-digit one of its sign: the result is the infinity or zero that JUCE means to give. All
    other text reads exactly as getDoubleValue reads it. */
double readDoubleValue (const juce::String& text);

} // namespace vezu
