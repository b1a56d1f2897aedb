// The "Colours" object: 139 named ARGB constants (stored as non-negative 64-bit numbers) and
// methods that derive one colour from another (returned as 32-bit signed numbers, so opaque
// colours come back negative). Colour arguments go through VarConversions::toColour. No state.
#pragma once

#include "runtime/scripting/ApiClass.h"

namespace vezu::ScriptingApi
{

class Colours final : public ApiClass
{
public:
    static constexpr int numConstants = 139;

    Colours();

    juce::Identifier getObjectTypeName() const override { return "Colours"; }
};

} // namespace vezu::ScriptingApi
