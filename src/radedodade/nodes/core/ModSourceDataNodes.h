// The ramp and modulation-source node types as a network creates them: the node followed by its
// display buffer slot.
#pragma once

#include "radedodade/data/DataWrapper.h"
#include "radedodade/data/DynamicSlotTypes.h"
#include "radedodade/nodes/core/ModSourceNodes.h"
#include "radedodade/nodes/core/RampNodes.h"

namespace radedodade::core
{

template <class NodeType> using ModSourceDataNode = wrap::data<NodeType, data::dynamic::displaybuffer>;

} // namespace radedodade::core
