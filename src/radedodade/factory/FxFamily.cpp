#include "radedodade/factory/LibraryFamilies.h"

namespace radedodade::fx
{

Factory::Factory (DspNetwork* network) : NodeFactory (network)
{
    // Types kept out of poly networks get createIllegalPoly<Wrapper, Type> as their poly entry.
    addPolyPair ("reverb", createNothing, createNothing);
    addPolyPair ("sampleandhold", createNothing, createNothing);
    addPolyPair ("bitcrush", createNothing, createNothing);
    addPolyPair ("haas", createNothing, createNothing);
    addPolyPair ("pitch_shift", createNothing, createNothing);
    addPolyPair ("phase_delay", createNothing, createNothing);
}

juce::Identifier Factory::getId() const
{
    static const juce::Identifier id ("fx");
    return id;
}

} // namespace radedodade::fx
