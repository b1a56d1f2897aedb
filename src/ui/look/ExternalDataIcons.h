// The icons of the complex data editors, one per data kind, asked for by the kind's singular
// name ("Table", "SliderPack", "AudioFile", "Filter", "DisplayBuffer"). The data record lives
// below the interface, so its icon source lives here.
#pragma once

#include "runtime/gui/PathFactory.h"

namespace diza
{

class ExternalDataIconFactory : public vezu::PathFactory
{
public:
    juce::String getId() const override { return "ExternalData"; }

    /** Drawn in a unit square, for the five type ids in any case; any other name gives an empty
        path. */
    juce::Path createPath (const juce::String& name) const override;
};

} // namespace diza
