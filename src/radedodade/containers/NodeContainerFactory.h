// The "container" node family: every container type, in a fixed registration order.

#pragma once

#include "radedodade/core/NodeFactory.h"

namespace radedodade
{

class NodeContainerFactory : public NodeFactory
{
public:
    explicit NodeContainerFactory (DspNetwork* network);

    juce::Identifier getId() const override;

    /** The 28 type names in registration order. */
    static juce::StringArray getTypeNames();
};

} // namespace radedodade
