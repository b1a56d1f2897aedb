// The "ModuleIds" API class: one constant per module type the owner synth's chains allow, name and
// value alike, so a script writes a type as a constant instead of a string. Taken once, when built.
#pragma once

#include "runtime/scripting/ConstScriptingObject.h"

namespace vezu
{
class ModulatorSynth;
}

namespace vezu::ScriptingApi
{

class ModuleIds final : public ApiClass
{
public:
    /** Without an owner (a runner of bare scripts) the object has no constants. */
    explicit ModuleIds (ModulatorSynth* ownerSynth);

    juce::Identifier getObjectTypeName() const override;

    /** The type ids the owner's chains allow, each once, in code-point order. */
    static juce::Array<juce::Identifier> getTypeList (ModulatorSynth* ownerSynth);
};

} // namespace vezu::ScriptingApi
