/*
 * Holds the root of the module tree and the effect chain below it, and rebuilds both from a saved
 * tree. A restore sets the root's own state, passes the "EffectChain" entry to the chain, then
 * compares the saved entries with the modules that now exist to learn which were not built. The
 * chain's handler owns the effect modules and changes its list under the iterator and audio locks,
 * telling its listeners about each change.
 */
#include "frontend/RootChain.h"

#include "engine/LockHelpers.h"
#include "engine/MainController.h"
#include "processors/chains/ChainTypeRecords.h"
#include "processors/factory/FactoryTypes.h"
#include "processors/state/ModuleStateTree.h"

namespace vezu
{

class RootChain::EffectChain final : public Processor,
                                     public Chain
{
public:
    EffectChain (MainController* mc, int numVoices)
        : Processor (mc, "FX", numVoices),
          handler (*this),
          factory (std::make_unique<EffectProcessorChainFactoryType> (numVoices, this))
    {
    }

    // Clears the modules while the chain is still a complete object, since the Cleared listeners
    // and the modules' destructors may still reach it.
    ~EffectChain() override { handler.clear(); }

    juce::Identifier getType() const override { return "EffectChain"; }
    juce::String getDescription() const override { return "The effect chain"; }
    float getAttribute (int) const override { return 0.0f; }

    Processor* getChildProcessor (int index) override { return handler.children[index]; }
    const Processor* getChildProcessor (int index) const override { return handler.children[index]; }
    int getNumChildProcessors() const override { return handler.children.size(); }

    // Returns the chain itself, the processor its modules are added under, and not the root that
    // was given to setParentProcessor.
    Processor* getParentProcessor() override { return this; }
    const Processor* getParentProcessor() const override { return this; }
    Chain::Handler* getHandler() override { return &handler; }
    const Chain::Handler* getHandler() const override { return &handler; }
    // Takes ownership of f and deletes the previous factory, so pointers from getFactoryType() end
    // here.
    void setFactoryType (FactoryType* f) override { factory.reset (f); }
    FactoryType* getFactoryType() const override { return factory.get(); }

protected:
    void applyAttribute (int, float) override {}

private:
    struct OwnedHandler final : public Chain::Handler
    {
        explicit OwnedHandler (EffectChain& c) : chain (c) {}

        void add (Processor* p, Processor* sibling) override
        {
            // Iterator lock first, audio lock second, as in remove(). Taking them in the opposite
            // order elsewhere could deadlock.
            LockHelper itLock (chain.getMainController(), LockHelpers::Type::IteratorLock, chain.isAudioActive());
            LockHelper audioLock (chain.getMainController(), LockHelpers::Type::AudioLock, chain.isAudioActive());

            // The new module goes in front of the sibling: with children A, B and sibling B the
            // result is A, p, B. Without a sibling, or with one that is not in this chain, the
            // index is -1 and p goes to the end.
            children.insert (sibling != nullptr ? children.indexOf (sibling) : -1, p);
            p->setParentProcessor (&chain);
            p->setAudioActiveRecursive (chain.isAudioActive());
            notifyListeners (ProcessorAdded, p);
        }

        void remove (Processor* p, bool deleteProcessor) override
        {
            // Listeners hear of it first, while p is alive and still in the list; afterwards the
            // pointer may dangle. Without deleteProcessor the caller becomes the owner of p.
            notifyListeners (ProcessorDeleted, p);
            LockHelper itLock (chain.getMainController(), LockHelpers::Type::IteratorLock, chain.isAudioActive());
            LockHelper audioLock (chain.getMainController(), LockHelpers::Type::AudioLock, chain.isAudioActive());
            children.removeObject (p, deleteProcessor);
        }

        Processor* getProcessor (int i) override { return children[i]; }
        const Processor* getProcessor (int i) const override { return children[i]; }
        int getNumProcessors() const override { return children.size(); }

        void clear() override
        {
            notifyListeners (Cleared, nullptr);
            children.clear();
        }

        EffectChain& chain;
        juce::OwnedArray<Processor> children;
    };

    OwnedHandler handler;
    std::unique_ptr<FactoryType> factory;
};

RootChain::RootChain (MainController* mc, int numVoices)
    : Processor (mc, "Master Chain", numVoices),
      effectChain (std::make_unique<EffectChain> (mc, numVoices))
{
    effectChain->setParentProcessor (this);
}

RootChain::~RootChain()
{
    // Deletes the chain while its parent is still whole, ahead of the other members.
    effectChain = nullptr;
}

Processor* RootChain::getChildProcessor (int index) { return index == 0 ? effectChain.get() : nullptr; }
const Processor* RootChain::getChildProcessor (int index) const { return index == 0 ? effectChain.get() : nullptr; }
Processor& RootChain::getEffectChain() noexcept { return *effectChain; }

void RootChain::restoreFromValueTree (const juce::ValueTree& v)
{
    ModuleStateTree::restoreBase (*this, v);
    // Both lists describe the last restore only. If the tree has no child entries, the loop below
    // does not run and they stay empty.
    unbuilt.clear();
    effectSlots.clear();

    const auto children = v.getChildWithName (ModuleStateTree::Ids::ChildProcessors);

    for (const auto& entry : children)
    {
        const auto type = entry[ModuleStateTree::Ids::Type].toString();

        if (type == "EffectChain")
        {
            effectChain->restoreFromValueTree (entry);

            // Every effect entry that did not become a module.
            const auto effects = entry.getChildWithName (ModuleStateTree::Ids::ChildProcessors);
            // Index of the next module not yet matched to an entry. It relies on the chain holding
            // its modules in the order of the entries.
            int built = 0;

            for (const auto& fx : effects)
            {
                effectSlots.add (fx[ModuleStateTree::Ids::ID].toString());

                const auto* child = effectChain->getChildProcessor (built);

                // With entries A, B, C and no creator for B, the chain holds A, C. A matches index
                // 0, B is compared with C and listed as unbuilt, then C matches index 1. Past the
                // last module the child is null, so the remaining entries are listed too.
                if (child != nullptr && child->getId() == fx[ModuleStateTree::Ids::ID].toString())
                    ++built;
                else
                    unbuilt.add (fx[ModuleStateTree::Ids::Type].toString() + " \"" + fx[ModuleStateTree::Ids::ID].toString() + "\"");
            }
        }
        else
        {
            unbuilt.add (type + " \"" + entry[ModuleStateTree::Ids::ID].toString() + "\"");
        }
    }
}

} // namespace vezu
