#include "radedodade/factory/LibraryFamilies.h"

#include "radedodade/core/InterpretedNode.h"
#include "radedodade/nodes/core/CoreDataNodes.h"
#include "radedodade/nodes/core/FixDelay.h"
#include "radedodade/nodes/core/Gain.h"
#include "radedodade/nodes/core/ModSourceDataNodes.h"
#include "radedodade/nodes/core/Mono2Stereo.h"
#include "radedodade/nodes/core/Oscillators.h"
#include "radedodade/nodes/core/SmootherNode.h"
#include "radedodade/nodes/envelope/EnvelopeNodes.h"

namespace radedodade::core
{

Factory::Factory (DspNetwork* network) : NodeFactory (network)
{
    addMonoEntry ("fix_delay", InterpretedNode::createNode<fix_delay>);
    addMonoEntry ("fm", InterpretedNode::createNode<fm>);
    addMonoEntry ("table", InterpretedModNode::createNode<table_node>);
    addPolyPair ("file_player", InterpretedNode::createNode<file_player_node<256>>,
                 InterpretedNode::createNode<file_player_node<1>>);
    addSharedEntry ("stretch_player", InterpretedNode::createNode<stretch_player_node>);
    addMonoEntry ("recorder", InterpretedNode::createNode<recorder_node>);
    addPolyPair ("gain", InterpretedNode::createNode<gain<256>>, InterpretedNode::createNode<gain<1>>);
    addPolyPair ("smoother", InterpretedNode::createNode<smoother<256>>, InterpretedNode::createNode<smoother<1>>);
    addMonoEntry ("faust", InterpretedNode::createNode<faust>);
    addPolyPair ("global_mod", InterpretedModNode::createNode<ModSourceDataNode<global_mod<256>>>,
                 InterpretedModNode::createNode<ModSourceDataNode<global_mod<1>>>);
    addPolyPair ("pitch_mod", InterpretedModNode::createNode<ModSourceDataNode<pitch_mod<256>>>,
                 InterpretedModNode::createNode<ModSourceDataNode<pitch_mod<1>>>);
    addPolyPair ("extra_mod", InterpretedModNode::createNode<ModSourceDataNode<extra_mod<256>>>,
                 InterpretedModNode::createNode<ModSourceDataNode<extra_mod<1>>>);
    addPolyPair ("matrix_mod", InterpretedModNode::createNode<ModSourceDataNode<matrix_mod<256>>>,
                 InterpretedModNode::createNode<ModSourceDataNode<matrix_mod<1>>>);
    addMonoEntry ("peak", InterpretedModNode::createNode<peak_node>);
    addMonoEntry ("peak_unscaled", InterpretedModNode::createNode<peak_unscaled_node>);
    addPolyPair ("ramp", InterpretedModNode::createNode<ModSourceDataNode<ramp<256>>>,
                 InterpretedModNode::createNode<ModSourceDataNode<ramp<1>>>);
    addPolyPair ("clock_ramp", InterpretedModNode::createNode<ModSourceDataNode<clock_ramp<256>>>,
                 InterpretedModNode::createNode<ModSourceDataNode<clock_ramp<1>>>);
    addMonoEntry ("mono2stereo", InterpretedNode::createNode<mono2stereo>);
    addPolyPair ("oscillator", InterpretedNode::createNode<oscillator_node<256>>,
                 InterpretedNode::createNode<oscillator_node<1>>);
    addPolyPair ("phasor", InterpretedNode::createNode<phasor<256>>, InterpretedNode::createNode<phasor<1>>);
    addPolyPair ("phasor_fm", InterpretedNode::createNode<phasor_fm<256>>, InterpretedNode::createNode<phasor_fm<1>>);
    addMonoEntry ("granulator", InterpretedNode::createNode<granulator_node>);
}

juce::Identifier Factory::getId() const
{
    static const juce::Identifier id ("core");
    return id;
}

} // namespace radedodade::core
