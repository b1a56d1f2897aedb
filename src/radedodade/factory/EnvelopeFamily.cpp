#include "radedodade/factory/LibraryFamilies.h"

namespace radedodade::envelope
{

Factory::Factory (DspNetwork* network) : NodeFactory (network)
{
    addPolyPair ("simple_ar", createNothing, createNothing);
    addPolyPair ("ahdsr", createNothing, createNothing);
    addPolyPair ("flex_ahdsr", createNothing, createNothing);
    addMonoEntry ("voice_manager", createNothing);
    addPolyPair ("silent_killer", createNothing, createNothing);
}

juce::Identifier Factory::getId() const
{
    static const juce::Identifier id ("envelope");
    return id;
}

} // namespace radedodade::envelope
