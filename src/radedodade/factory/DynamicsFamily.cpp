#include "radedodade/factory/LibraryFamilies.h"

namespace radedodade::dynamics
{

Factory::Factory (DspNetwork* network) : NodeFactory (network)
{
    // Types kept out of poly networks get createIllegalPoly<Wrapper, Type> as their poly entry.
    addPolyPair ("gate", createNothing, createNothing);
    addPolyPair ("comp", createNothing, createNothing);
    addPolyPair ("limiter", createNothing, createNothing);
    addPolyPair ("updown_comp", createNothing, createNothing);
    addPolyPair ("envelope_follower", createNothing, createNothing);
}

juce::Identifier Factory::getId() const
{
    static const juce::Identifier id ("dynamics");
    return id;
}

} // namespace radedodade::dynamics
