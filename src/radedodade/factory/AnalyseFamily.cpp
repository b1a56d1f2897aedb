/*
 * Fills the analyse family with three nodes built through InterpretedNode and one, specs, that
 * brings its own creator.
 */
#include "radedodade/factory/LibraryFamilies.h"

#include "radedodade/core/InterpretedNode.h"
#include "radedodade/nodes/analyse/AnalyserNodes.h"
#include "radedodade/nodes/analyse/SpecNode.h"

namespace radedodade::analyse
{

Factory::Factory (DspNetwork* network) : NodeFactory (network)
{
    // Runs again for every factory that is constructed, so the registration has to bear repeated
    // calls.
    Helpers::registerPropertyObjectTypes();

    addMonoEntry ("fft", InterpretedNode::create<fft>);
    addMonoEntry ("oscilloscope", InterpretedNode::create<oscilloscope>);
    addMonoEntry ("goniometer", InterpretedNode::create<goniometer>);
    addSharedEntry ("specs", SpecNode::createNode);
}

juce::Identifier Factory::getId() const
{
    static const juce::Identifier id ("analyse");
    return id;
}

} // namespace radedodade::analyse
