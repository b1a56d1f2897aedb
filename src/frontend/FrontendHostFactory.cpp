#include "frontend/FrontendHostFactory.h"

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"

namespace vezu
{

FrontendHostFactory::FrontendHostFactory (radedodade::DspNetwork* network)
    : NodeFactory (network), library (std::make_unique<project::Factory>())
{
    for (int i = 0; i < library->getNumNodes(); ++i)
        addMonoEntry (juce::Identifier (library->getId (i)), [this, i] (radedodade::DspNetwork* n, juce::ValueTree d)
                      { return createCompiledNode (i, n, d); });
}

FrontendHostFactory::~FrontendHostFactory()
{
    // The library goes before the base lets its lists go.
    library.reset();
}

juce::Identifier FrontendHostFactory::getId() const
{
    static const juce::Identifier id ("project");
    return id;
}

namespace
{
template <typename Wrapper>
radedodade::NodeBase* bind (radedodade::dll::FactoryBase& library, int index, radedodade::DspNetwork* n,
                            juce::ValueTree d)
{
    // Nothing is left behind when the library or the parameters throw.
    std::unique_ptr<Wrapper> node (new Wrapper (n, d));
    node->bindToLibrary (library, index);
    return node.release();
}
} // namespace

radedodade::NodeBase* FrontendHostFactory::createCompiledNode (int index, radedodade::DspNetwork* n, juce::ValueTree d)
{
    if (library->getNetworkData (index).isNotEmpty())
        return nullptr;

    if (library->getWrapperType (index) == 1)
        return bind<radedodade::InterpretedModNode> (*library, index, n, d);

    return bind<radedodade::InterpretedNode> (*library, index, n, d);
}

void FrontendHostFactory::registerFamily()
{
    radedodade::NodeFactory::registerBuiltInFamily ("project", [] (radedodade::DspNetwork* n)
                                                    { return std::make_unique<FrontendHostFactory> (n); });
}

} // namespace vezu
