// One-pole filter children that a container runs inside a loop of its own (the oversampler's
// output loop, a neighbouring one-pole's walk) instead of letting them walk the block alone.
#pragma once

#include "radedodade/nodes/filters/FilterNodes.h"

namespace radedodade
{

class InterpretedNode;
class NodeBase;

namespace one_pole_children
{

using Filter = filters::one_pole<1>;

/** The child as an interpreted "filters::one_pole" of a monophonic network (where its object is a
    one_pole<1>), else nullptr. For prepare. */
InterpretedNode* find (NodeBase* child);

/** Its filter while the node would filter the block: neither the node nor its wrapper is
    bypassed and the filter is on; else nullptr. Audio thread. */
Filter* active (InterpretedNode& node) noexcept;

} // namespace one_pole_children
} // namespace radedodade
