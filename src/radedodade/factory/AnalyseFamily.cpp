#include "radedodade/factory/LibraryFamilies.h"

namespace radedodade::analyse
{

Factory::Factory (DspNetwork* network) : NodeFactory (network)
{
    addMonoEntry ("fft", createNothing);
    addMonoEntry ("oscilloscope", createNothing);
    addMonoEntry ("goniometer", createNothing);
    addSharedEntry ("specs", createNothing);
}

juce::Identifier Factory::getId() const
{
    static const juce::Identifier id ("analyse");
    return id;
}

} // namespace radedodade::analyse
