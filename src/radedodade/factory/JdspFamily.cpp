#include "radedodade/factory/LibraryFamilies.h"

namespace radedodade::jdsp
{

Factory::Factory (DspNetwork* network) : NodeFactory (network)
{
    // Types kept out of poly networks get createIllegalPoly<Wrapper, Type> as their poly entry.
    addPolyPair ("jchorus", createNothing, createNothing);
    addMonoEntry ("jlinkwitzriley", createNothing);
    addPolyPair ("jdelay", createNothing, createNothing);
    addPolyPair ("jdelay_thiran", createNothing, createNothing);
    addPolyPair ("jdelay_cubic", createNothing, createNothing);
    addPolyPair ("jcompressor", createNothing, createNothing);
    addPolyPair ("jpanner", createNothing, createNothing);
}

juce::Identifier Factory::getId() const
{
    static const juce::Identifier id ("jdsp");
    return id;
}

} // namespace radedodade::jdsp
