// The help and comment display of one node, as far as the graph editor's sizing needs it: the
// room the help takes beside or below the node.

#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace radedodade
{

class NodeBase;

class HelpManager
{
public:
    HelpManager (NodeBase& node, juce::ValueTree data);

    NodeBase& getNode() const noexcept { return node; }
    juce::ValueTree getValueTree() const { return data; }

    float getHelpWidth() const noexcept { return helpWidth; }

    /** 0 until help text is shown. */
    float getHelpHeight() const noexcept { return helpHeight; }
    bool isCollapsed() const noexcept { return collapsed; }

    void setHelpSize (float width, float height) noexcept;
    void setCollapsed (bool shouldBeCollapsed) noexcept { collapsed = shouldBeCollapsed; }

private:
    NodeBase& node;
    juce::ValueTree data;
    float helpWidth = 300.0f;
    float helpHeight = 0.0f;
    bool collapsed = false;
};

} // namespace radedodade
