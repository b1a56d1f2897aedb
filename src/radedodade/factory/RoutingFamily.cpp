#include "radedodade/factory/LibraryFamilies.h"

#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"

namespace radedodade::routing
{

Factory::Factory (DspNetwork* network) : NodeFactory (network)
{
    // Before the first entry: nested networks find their modulation slots by this property.
    NodePropertyRegistry::addNodeToProperty ("public_mod", PropertyIds::IsPublicMod);

    addMonoEntry ("matrix", createNothing);
    addPolyPair ("send", createNothing, createNothing);
    addPolyPair ("receive", createNothing, createNothing);
    addMonoEntry ("ms_encode", createNothing);
    addMonoEntry ("ms_decode", createNothing);
    addMonoEntry ("public_mod", createNothing);
    addPolyPair ("selector", createNothing, createNothing);
    addMonoEntry ("global_send", createNothing);
    addPolyPair ("global_receive", createNothing, createNothing);
    addMonoEntry ("global_cable", createNothing);
    addMonoEntry ("local_cable", createNothing);
    addMonoEntry ("local_cable_unscaled", createNothing);
    addPolyPair ("event_data_reader", createNothing, createNothing);
    addPolyPair ("event_data_writer", createNothing, createNothing);
}

juce::Identifier Factory::getId() const
{
    static const juce::Identifier id ("routing");
    return id;
}

} // namespace radedodade::routing
