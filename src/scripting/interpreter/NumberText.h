// The text of a value as juce::var::toString() gives it, with the doubles scripts print most
// written without the framework's output stream (a stream, its locale and printf per number).

#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

/** v.toString(). A double between 1e-5 and 1e6 in magnitude is written with the same digits
    the framework writes (fixed notation at its precision for that magnitude, trailing zeros
    trimmed); NaN is "nan"; everything else is the framework's own text. */
juce::String textOf (const juce::var& v);

/** textOf (a) + textOf (b), made in one allocation (a number's text is written where the join
    is made, a text read where its var keeps it), as a var holding it; a void var when the
    joined text would pass the script text limit, which the caller reports. */
juce::var joinedText (const juce::var& a, const juce::var& b);

} // namespace vezu
