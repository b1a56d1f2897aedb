// The node families of the node library. Each family's registration table is its own file
// (CoreFamily.cpp, MathFamily.cpp ...), in the order the family's paths are listed, each with the
// creation routine of its wrapper kind (InterpretedNode/InterpretedModNode/InterpretedCableNode::create).

#pragma once

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodeFactory.h"

#include <utility>
#include <vector>

namespace radedodade
{

/** The built-in families (the container family's class comes with the containers), in network
    order, each with its builder. */
std::vector<std::pair<juce::String, NodeFactory::Builder>> getLibraryFamilyBuilders();

#define VEZU_DECLARE_NODE_FAMILY(familyNamespace)                                                                      \
    namespace familyNamespace                                                                                          \
    {                                                                                                                  \
    class Factory : public NodeFactory                                                                                 \
    {                                                                                                                  \
    public:                                                                                                            \
        explicit Factory (DspNetwork* network);                                                                        \
        juce::Identifier getId() const override;                                                                       \
    };                                                                                                                 \
    }

VEZU_DECLARE_NODE_FAMILY (core)
VEZU_DECLARE_NODE_FAMILY (math)
VEZU_DECLARE_NODE_FAMILY (envelope)
VEZU_DECLARE_NODE_FAMILY (routing)
VEZU_DECLARE_NODE_FAMILY (analyse)
VEZU_DECLARE_NODE_FAMILY (fx)
VEZU_DECLARE_NODE_FAMILY (control)
VEZU_DECLARE_NODE_FAMILY (dynamics)
VEZU_DECLARE_NODE_FAMILY (filters)
VEZU_DECLARE_NODE_FAMILY (jdsp)

#undef VEZU_DECLARE_NODE_FAMILY

} // namespace radedodade
