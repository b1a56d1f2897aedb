// The number text sliders, value displays and the script object writer show: a number the way
// source code writes it ("100." for a near-whole double, "0.25f" for a float).

#pragma once

#include "runtime/containers/VariableStorage.h"

#include <juce_core/juce_core.h>

namespace radedodade
{

/** Floats (tag Float, with an "f") and doubles: whole and near-whole values (above 10, within
    0.001 above a whole number) as the integer and ".", others as the double's text without
    trailing zeros. Any other tag: the value as a 32-bit integer. */
juce::String valueToCodeString (const juce::var& value, diza::Types::ID tag);

} // namespace radedodade
