// The icons of the expansion tools: the pack kinds and the edit bar's actions.
#pragma once

#include "runtime/gui/PathFactory.h"

namespace vezu
{

class ExpansionPathFactory : public PathFactory
{
public:
    juce::String getId() const override { return "Expansion Pack"; }

    /** A name beginning with "http" is its own key; any other is cleaned like a link name
        ("New" finds "new"). Every call registers all icon keys. */
    juce::Path createPath (const juce::String& name) const override;
};

} // namespace vezu
