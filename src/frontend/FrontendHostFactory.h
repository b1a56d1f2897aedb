// The "project" node family: one entry per entry of the product's compiled-node library
// (project::Factory). An entry carried as network data is listed but creates no node: it is a
// whole network, which its owner loads.

#pragma once

#include "frontend/ProjectFactory.h"
#include "radedodade/core/NodeFactory.h"

#include <memory>

namespace vezu
{

class FrontendHostFactory : public radedodade::NodeFactory
{
public:
    explicit FrontendHostFactory (radedodade::DspNetwork* network);
    ~FrontendHostFactory() override;

    juce::Identifier getId() const override;

    /** The node of the library's entry, or null for an entry carried as network data. */
    radedodade::NodeBase* createCompiledNode (int index, radedodade::DspNetwork* network, juce::ValueTree data);

    /** Makes "project" a family of every network a module holds (message thread, at start-up). */
    static void registerFamily();

    radedodade::dll::StaticLibraryHostFactory* getLibrary() const noexcept { return library.get(); }

private:
    std::unique_ptr<radedodade::dll::StaticLibraryHostFactory> library;
};

} // namespace vezu
