// The names the interpreter itself looks up or skips. Made while the program starts, so that
// reading them costs no guard of a function's static: every call compares its scope's first
// name with "this".
#pragma once

#include <juce_core/juce_core.h>

namespace vezu::InterpreterIds
{

inline const juce::Identifier thisObject ("this");
inline const juce::Identifier onInit ("onInit");

} // namespace vezu::InterpreterIds
