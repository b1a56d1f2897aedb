#include "radedodade/factory/LibraryFamilies.h"

namespace radedodade::filters
{

Factory::Factory (DspNetwork* network) : NodeFactory (network)
{
    addPolyPair ("one_pole", createNothing, createNothing);
    addPolyPair ("svf", createNothing, createNothing);
    addPolyPair ("svf_eq", createNothing, createNothing);
    addPolyPair ("biquad", createNothing, createNothing);
    addPolyPair ("ladder", createNothing, createNothing);
    addPolyPair ("ring_mod", createNothing, createNothing);
    addPolyPair ("moog", createNothing, createNothing);
    addPolyPair ("allpass", createNothing, createNothing);
    addPolyPair ("linkwitzriley", createNothing, createNothing);
    addMonoEntry ("convolution", createNothing);
}

juce::Identifier Factory::getId() const
{
    static const juce::Identifier id ("filters");
    return id;
}

} // namespace radedodade::filters
