#include "radedodade/factory/LibraryFamilies.h"

#include "radedodade/core/InterpretedNode.h"
#include "radedodade/nodes/analyse/AnalyserNodes.h"
#include "radedodade/nodes/analyse/SpecNode.h"

namespace radedodade::analyse
{

Factory::Factory (DspNetwork* network) : NodeFactory (network)
{
    Helpers::registerPropertyObjectTypes();

    addMonoEntry ("fft", InterpretedNode::createNode<fft>);
    addMonoEntry ("oscilloscope", InterpretedNode::createNode<oscilloscope>);
    addMonoEntry ("goniometer", InterpretedNode::createNode<goniometer>);
    addSharedEntry ("specs", SpecNode::createNode);
}

juce::Identifier Factory::getId() const
{
    static const juce::Identifier id ("analyse");
    return id;
}

} // namespace radedodade::analyse
