/*
 * Registers the effect nodes when the family's factory is constructed, pairing a 256-voice and a
 * one-voice creator wherever the type has both.
 */
#include "radedodade/factory/LibraryFamilies.h"

#include "radedodade/core/InterpretedNode.h"
#include "radedodade/factory/IllegalPoly.h"
#include "radedodade/nodes/fx/FxNodes.h"
#include "radedodade/nodes/fx/PitchShift.h"

namespace radedodade::fx
{

Factory::Factory (DspNetwork* network) : NodeFactory (network)
{
    // The reverb has no polyphonic form: poly networks get a placeholder that refuses them.
    addPolyPair ("reverb", createIllegalPoly<InterpretedNode, reverb>, InterpretedNode::create<reverb>);
    // From here on the types are templates over the voice count, so the real class can fill both
    // places of the pair. The two names must denote the same template, or a node would change its
    // behaviour with the kind of network.
    addPolyPair ("sampleandhold", InterpretedNode::create<sampleandhold<256>>,
                 InterpretedNode::create<sampleandhold<1>>);
    addPolyPair ("bitcrush", InterpretedNode::create<bitcrush<256>>, InterpretedNode::create<bitcrush<1>>);
    addPolyPair ("haas", InterpretedNode::create<haas<256>>, InterpretedNode::create<haas<1>>);
    addPolyPair ("pitch_shift", InterpretedNode::create<pitch_shift<256>>, InterpretedNode::create<pitch_shift<1>>);
    addPolyPair ("phase_delay", InterpretedNode::create<phase_delay<256>>, InterpretedNode::create<phase_delay<1>>);
}

juce::Identifier Factory::getId() const
{
    static const juce::Identifier id ("fx");
    return id;
}

} // namespace radedodade::fx
