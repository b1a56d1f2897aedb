// What the chains that are modules of the tree (modulator, MIDI processor and effect chains)
// answer alike: their kind's type record, and their handler's processors as their children.
#pragma once

#include "processors/chains/Chain.h"
#include "processors/chains/ChainTypeRecords.h"
#include "processors/core/Processor.h"

#include <memory>
#include <utility>

namespace vezu
{

template <class ModuleBase, const ChainTypeRecord& record> class ChainModule : public ModuleBase, public Chain
{
public:
    juce::Identifier getType() const override { return record.getType(); }
    juce::String getName() const override { return record.getName(); }
    juce::String getDescription() const override { return record.getDescription(); }

    Processor* getChildProcessor (int index) override { return getHandler()->getProcessor (index); }
    const Processor* getChildProcessor (int index) const override { return getHandler()->getProcessor (index); }
    int getNumChildProcessors() const override { return getHandler()->getNumProcessors(); }

    /** Chain's: the chain's own module; the module that owns the chain is the subclass's
        getOwnerProcessor(). */
    using Chain::getParentProcessor;

protected:
    /** The handler is the subclass's member, not built yet: only its address is kept. The
        factory is made once the module base is built, as it may be given the chain itself. */
    template <typename MakeFactory, typename... ModuleArgs>
    ChainModule (Handler& handler, MakeFactory&& makeFactory, ModuleArgs&&... moduleArgs)
        : ModuleBase (std::forward<ModuleArgs> (moduleArgs)...), Chain (*this, handler, makeFactory())
    {
    }
};

} // namespace vezu
