// The icon sources of the network graph editor: the node box icons (power, close, parameter and
// the container kinds) and the toolbar icons. Shapes are simple geometric paths on a 100 x 100
// grid; look-and-feels scale them into their buttons.

#pragma once

#include "runtime/gui/PathFactory.h"

namespace radedodade
{

class NodeComponentFactory : public vezu::PathFactory
{
public:
    juce::String getId() const override { return "Radedodade"; }

    /** "on", "soft_bypass" and "branch" share one shape, as do "goto" and "drag"; ids starting
        with "fix" add the fixed-block mark and ids containing "frame" the frame mark. */
    juce::Path createPath (const juce::String& id) const override;
    juce::Array<Description> getDescriptionList() const override;
};

class DspNetworkPathFactory : public vezu::PathFactory
{
public:
    juce::String getId() const override { return "Radedodade Toolbar"; }

    /** A shape for each listed id (and for "lock" and "comment", which the toolbar uses too);
        an empty path for any other id. */
    juce::Path createPath (const juce::String& id) const override;

    /** 31 entries; "export" is listed twice. */
    juce::Array<Description> getDescriptionList() const override;
};

} // namespace radedodade
