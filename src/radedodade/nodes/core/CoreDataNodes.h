// The core node types that read a data object, as a network creates them: the node followed by
// its data slot (a table for "table", a display buffer for the peak nodes and the oscillator,
// an audio file for the players and the recorder).
#pragma once

#include "radedodade/core/NodeBase.h"
#include "radedodade/data/DataWrapper.h"
#include "radedodade/data/DynamicSlot.h"
#include "radedodade/data/DynamicSlotTypes.h"
#include "radedodade/nodes/core/FilePlayer.h"
#include "radedodade/nodes/core/Granulator.h"
#include "radedodade/nodes/core/Oscillators.h"
#include "radedodade/nodes/core/Peak.h"
#include "radedodade/nodes/core/StretchPlayer.h"
#include "radedodade/nodes/core/TableNode.h"

namespace radedodade::core
{

template <class NodeType, class SlotType> using DataNode = wrap::data<NodeType, SlotType>;

using peak_node = DataNode<peak, data::dynamic::displaybuffer>;
using peak_unscaled_node = DataNode<peak_unscaled, data::dynamic::displaybuffer>;
using table_node = DataNode<table, data::pimpl::table>;
template <int NV> using oscillator_node = DataNode<oscillator<NV>, data::dynamic::displaybuffer>;
template <int NV> using file_player_node = DataNode<file_player<NV>, data::dynamic::audiofile>;
using recorder_node = DataNode<recorder, data::dynamic::audiofile>;
using stretch_player_node = DataNode<stretch_player<1>, data::dynamic::audiofile>;
using granulator_node = DataNode<granulator, data::dynamic::audiofile>;

} // namespace radedodade::core
