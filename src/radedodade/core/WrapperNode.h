// The node a network sees for a node object it drives through plain functions: the object's
// address for editors, an optional inline display built by a stored factory and measured once,
// and connections from the outputs of multi-output nodes (one "SwitchTargets" child each).

#pragma once

#include "radedodade/core/NodeBase.h"

#include <functional>

namespace vezu
{
class PooledUIUpdater;
}

namespace radedodade
{

class WrapperNode : public NodeBase
{
public:
    /** Builds the node type's inline display for the object, or null. */
    using ExtraComponentFunction = std::function<juce::Component*(void* object, vezu::PooledUIUpdater* updater)>;

    WrapperNode (DspNetwork* network, juce::ValueTree data);
    ~WrapperNode() override;

    /** The object that implements the node, as editors see it. */
    virtual void* getWrappedObject() const = 0;

    /** A new inline display (the caller owns it), or null without a factory. Message thread. */
    juce::Component* createExtraComponent() const;

    /** The display's size measured once (its height plus 10); empty without a display. */
    juce::Rectangle<int> getExtraComponentBounds() const override;

    /** The display is measured again on the next getExtraComponentBounds. */
    void resetExtraComponentSize() const noexcept
    {
        extraComponentWidth = -1;
        extraComponentHeight = -1;
    }

    /** The default node size with its display, then the help and error room. */
    juce::Rectangle<int> getPositionInCanvas (juce::Point<int> topLeft) const override;

    /** With a "SwitchTargets" child the source is the output index: the record goes into that
        output's "Connections". Otherwise no connection (undefined), also for an index without
        an output or "Connections": appending the record to the invalid tree there would keep
        it nowhere, and the connection object handed back would report a failure as success. */
    juce::var addModulationConnection (juce::var source, Parameter* target) override;

    ExtraComponentFunction extraComponentFunction;

    /** Added to the object's address before the display factory gets it. */
    int64_t extraComponentOffset = 0;

protected:
    /** The wrapper form of addModulationConnection, for kinds whose base answers otherwise. */
    juce::var addSwitchTargetConnection (juce::var source, Parameter* target);

private:
    // The wrapper's own description keeps the size as two fields; node creation's calls it
    // extraComponentSize.
    mutable int extraComponentWidth = -1;
    mutable int extraComponentHeight = -1;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WrapperNode)
};

} // namespace radedodade
