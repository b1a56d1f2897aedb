// The icons of a processor editor's chain bar, and of the modulator kinds.
#pragma once

#include "runtime/gui/PathFactory.h"

namespace vezu
{

class ChainBarPathFactory : public PathFactory
{
public:
    juce::String getId() const override { return "Processor Icons"; }

    /** Names are compared by their sanitised key; every call registers all icon names. */
    juce::Path createPath (const juce::String& name) const override;
};

} // namespace vezu
