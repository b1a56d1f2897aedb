// Tells whether a text is one script expression and nothing else, for texts that other code
// pastes into a script (a breakpoint's condition or log expression): anything more would change
// the program around it.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

/** Parses the text as an expression with the script parser: fails with the parser's message
    ("Line 1, column C: ...") when it does not parse or when anything follows the expression.
    An empty text is no expression. Message thread or any other; it runs no code. */
juce::Result checkSingleExpression (const juce::String& text);

} // namespace vezu
