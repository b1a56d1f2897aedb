/*
 * Fills the core family with sound generators, players, delays and modulation sources. Nodes that
 * only process the signal are built through InterpretedNode, those that also give out a modulation
 * value through InterpretedModNode. The constructor only hands over creators, and where a node
 * comes as a pair, its 256 form precedes its 1 form.
 */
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
    addMonoEntry ("fix_delay", InterpretedNode::create<fix_delay>);
    addMonoEntry ("fm", InterpretedNode::create<fm>);
    // The table node is a modulation source, so it needs the Mod host although the entries around
    // it use the plain one.
    addMonoEntry ("table", InterpretedModNode::create<table_node>);
    addPolyPair ("file_player", InterpretedNode::create<file_player_node<256>>,
                 InterpretedNode::create<file_player_node<1>>);
    // One creator serves this id, unlike file_player above, which has a separate type for each of
    // its two forms.
    addSharedEntry ("stretch_player", InterpretedNode::create<stretch_player_node>);
    addMonoEntry ("recorder", InterpretedNode::create<recorder_node>);
    addPolyPair ("gain", InterpretedNode::create<gain<256>>, InterpretedNode::create<gain<1>>);
    addPolyPair ("smoother", InterpretedNode::create<smoother<256>>, InterpretedNode::create<smoother<1>>);
    addMonoEntry ("faust", InterpretedNode::create<faust>);
    // ModSourceDataNode goes around the node type inside the host, in both halves of the pair. The
    // four modulation inputs here and the two ramps below use it; peak and peak_unscaled do
    // without.
    addPolyPair ("global_mod", InterpretedModNode::create<ModSourceDataNode<global_mod<256>>>,
                 InterpretedModNode::create<ModSourceDataNode<global_mod<1>>>);
    addPolyPair ("pitch_mod", InterpretedModNode::create<ModSourceDataNode<pitch_mod<256>>>,
                 InterpretedModNode::create<ModSourceDataNode<pitch_mod<1>>>);
    addPolyPair ("extra_mod", InterpretedModNode::create<ModSourceDataNode<extra_mod<256>>>,
                 InterpretedModNode::create<ModSourceDataNode<extra_mod<1>>>);
    addPolyPair ("matrix_mod", InterpretedModNode::create<ModSourceDataNode<matrix_mod<256>>>,
                 InterpretedModNode::create<ModSourceDataNode<matrix_mod<1>>>);
    // The scaled and unscaled forms are separate types with separate ids, not one node with a
    // switch.
    addMonoEntry ("peak", InterpretedModNode::create<peak_node>);
    addMonoEntry ("peak_unscaled", InterpretedModNode::create<peak_unscaled_node>);
    addPolyPair ("ramp", InterpretedModNode::create<ModSourceDataNode<ramp<256>>>,
                 InterpretedModNode::create<ModSourceDataNode<ramp<1>>>);
    addPolyPair ("clock_ramp", InterpretedModNode::create<ModSourceDataNode<clock_ramp<256>>>,
                 InterpretedModNode::create<ModSourceDataNode<clock_ramp<1>>>);
    addMonoEntry ("mono2stereo", InterpretedNode::create<mono2stereo>);
    addPolyPair ("oscillator", InterpretedNode::create<oscillator_node<256>>,
                 InterpretedNode::create<oscillator_node<1>>);
    addPolyPair ("phasor", InterpretedNode::create<phasor<256>>, InterpretedNode::create<phasor<1>>);
    addPolyPair ("phasor_fm", InterpretedNode::create<phasor_fm<256>>, InterpretedNode::create<phasor_fm<1>>);
    addMonoEntry ("granulator", InterpretedNode::create<granulator_node>);
}

juce::Identifier Factory::getId() const
{
    static const juce::Identifier id ("core");
    return id;
}

} // namespace radedodade::core
