#include "radedodade/factory/LibraryFamilies.h"

#include "radedodade/core/InterpretedNode.h"
#include "radedodade/nodes/core/CoreDataNodes.h"
#include "radedodade/nodes/core/FixDelay.h"
#include "radedodade/nodes/core/Gain.h"
#include "radedodade/nodes/core/Mono2Stereo.h"
#include "radedodade/nodes/core/SmootherNode.h"

namespace radedodade::core
{

Factory::Factory (DspNetwork* network) : NodeFactory (network)
{
    addMonoEntry ("fix_delay", InterpretedNode::createNode<fix_delay>);
    addMonoEntry ("fm", createNothing);
    addMonoEntry ("table", InterpretedModNode::createNode<table_node>);
    addPolyPair ("file_player", createNothing, createNothing);
    addSharedEntry ("stretch_player", createNothing);
    addMonoEntry ("recorder", createNothing);
    addPolyPair ("gain", InterpretedNode::createNode<gain<256>>, InterpretedNode::createNode<gain<1>>);
    addPolyPair ("smoother", InterpretedNode::createNode<smoother<256>>, InterpretedNode::createNode<smoother<1>>);
    addMonoEntry ("faust", createNothing);
    addPolyPair ("global_mod", createNothing, createNothing);
    addPolyPair ("pitch_mod", createNothing, createNothing);
    addPolyPair ("extra_mod", createNothing, createNothing);
    addPolyPair ("matrix_mod", createNothing, createNothing);
    addMonoEntry ("peak", InterpretedModNode::createNode<peak_node>);
    addMonoEntry ("peak_unscaled", InterpretedModNode::createNode<peak_unscaled_node>);
    addPolyPair ("ramp", createNothing, createNothing);
    addPolyPair ("clock_ramp", createNothing, createNothing);
    addMonoEntry ("mono2stereo", InterpretedNode::createNode<mono2stereo>);
    addPolyPair ("oscillator", createNothing, createNothing);
    addPolyPair ("phasor", createNothing, createNothing);
    addPolyPair ("phasor_fm", createNothing, createNothing);
    addMonoEntry ("granulator", createNothing);
}

juce::Identifier Factory::getId() const
{
    static const juce::Identifier id ("core");
    return id;
}

} // namespace radedodade::core
