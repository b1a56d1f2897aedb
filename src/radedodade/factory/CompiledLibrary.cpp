/*
 * Keeps the creator of the project's node library and answers for the entries of a static one. A
 * library is made anew on each createProjectLibrary call, and initOpaqueNode then turns one of its
 * entries into a node.
 */
#include "radedodade/factory/CompiledLibrary.h"
#include "runtime/threading/InstalledFunction.h"

#include "radedodade/core/OpaqueNode.h"

namespace radedodade::dll
{

void setProjectLibraryCreator (LibraryCreator creator)
{
    vezu::InstalledFunction<FactoryBase, LibraryCreator>::install (std::move (creator));
}

std::unique_ptr<FactoryBase> createProjectLibrary()
{
    const auto creator = vezu::InstalledFunction<FactoryBase, LibraryCreator>::get();
    return creator ? creator() : nullptr;
}

FactoryBase::~FactoryBase() = default;
StaticLibraryHostFactory::~StaticLibraryHostFactory() = default;

StaticLibraryHostFactory::Entry StaticLibraryHostFactory::getEntry (int index) const
{
    return juce::isPositiveAndBelow (index, entries.size()) ? entries.getReference (index) : Entry();
}

bool StaticLibraryHostFactory::initOpaqueNode (OpaqueNode* node, int index, bool polyphonic)
{
    if (node == nullptr || !juce::isPositiveAndBelow (index, entries.size()))
        return false;

    const auto& e = entries.getReference (index);
    // A missing polyphonic form falls back to the monophonic one, but not the reverse: an entry
    // with only a polyphonic form fails when the monophonic one is asked for.
    const auto& f = (polyphonic && e.polyphonic) ? e.polyphonic : e.monophonic;

    if (!f)
        return false;

    f (node);

    // Marked also when the monophonic form was asked for.
    if (e.polyphonic)
        node->hasPolyVersion = true;

    // Copied after the initialiser has run, so the entry's counts replace any it wrote.
    for (int t = 0; t < numDataTypes; ++t)
        node->numDataObjects[t] = e.numDataObjects[t];

    return true;
}

int StaticLibraryHostFactory::getNumDataObjects (int index, int dataType) const
{
    if (!juce::isPositiveAndBelow (dataType, numDataTypes))
        return 0;

    return getEntry (index).numDataObjects[dataType];
}

} // namespace radedodade::dll
