// The debugger interface of script-visible native objects, as far as the parser needs it.

#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

class DebugableObjectBase
{
public:
    virtual ~DebugableObjectBase() = default;

    /** The type name scripts and the debugger show, for example "Math". */
    virtual juce::Identifier getObjectTypeName() const = 0;
};

} // namespace vezu
