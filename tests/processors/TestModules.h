// Small modules for the module-tree tests: a leaf module with two attributes and a chain that
// holds its children in an owned array, with optional fixed internal chains.
#pragma once

#include "control/LockHelpers.h"
#include "processors/chains/Chain.h"
#include "processors/chains/ChainTypeRecords.h"
#include "processors/core/Processor.h"
#include "processors/factory/Constrainers.h"
#include "processors/factory/FactoryTypes.h"
#include "processors/state/ModuleStateTree.h"

#include <juce_events/juce_events.h>

namespace vezu::test
{

/** A leaf module whose attributes "Gain" and "Mix" are stored as doubles in its state. */
class TestModule : public Processor
{
public:
    // The names must be in the list before the dispatcher is sized from it. A subclass that
    // appends names has to call updateNumAttributes() itself.
    TestModule (ModuleHost* mc, const juce::Identifier& t, const juce::String& id, int voices = 1)
        : Processor (mc, id, voices), type (t)
    {
        parameterNames.add ("Gain");
        parameterNames.add ("Mix");
        getDispatcher().setNumAttributes (parameterNames.size());
    }

    juce::Identifier getType() const override { return type; }
    juce::String getDescription() const override { return "test module"; }

    // Storage covers exactly two values. An index outside 0 and 1 reads as 0, even if a subclass
    // has added more names.
    float getAttribute (int index) const override { return juce::isPositiveAndBelow (index, 2) ? values[index] : 0.0f; }
    // These match the initial contents of values. There is no range check: any index but 0 gives
    // 0.5.
    float getDefaultValue (int index) const override { return index == 0 ? 1.0f : 0.5f; }

    Processor* getChildProcessor (int) override { return nullptr; }
    const Processor* getChildProcessor (int) const override { return nullptr; }
    int getNumChildProcessors() const override { return 0; }

    juce::ValueTree exportAsValueTree() const override
    {
        auto v = Processor::exportAsValueTree();

        // Each value is stored under its parameter name, on top of what the base class writes.
        // Widening float to double loses nothing, so the value returns exactly.
        for (int i = 0; i < 2; ++i)
            v.setProperty (getIdentifierForParameterIndex (i), (double) values[i], nullptr);

        return v;
    }

    void restoreFromValueTree (const juce::ValueTree& v) override
    {
        Processor::restoreFromValueTree (v);

        // A property that isn't in the tree falls back to the default, so restoring resets such an
        // attribute and doesn't keep its current value.
        for (int i = 0; i < 2; ++i)
            setAttribute (i, (float) (double) v.getProperty (getIdentifierForParameterIndex (i), getDefaultValue (i)),
                          juce::dontSendNotification);
    }

protected:
    void applyAttribute (int index, float value) override
    {
        // setAttribute() ends up here. With index 40, or 2 in a subclass with four names, nothing
        // is written, which keeps the write inside the array.
        if (juce::isPositiveAndBelow (index, 2))
            values[index] = value;
    }

private:
    juce::Identifier type;
    float values[2] = { 1.0f, 0.5f };
};

/** A chain that owns its children; its type and catalogue are given by the test. */
class TestChain : public Processor, public Chain
{
public:
    // Base classes are set up before members, so Chain is given a handler that isn't constructed
    // yet. The reference may be bound at this point but not used.
    TestChain (ModuleHost* mc, const ChainTypeRecord& r, const juce::String& id, int numInternalChains = 0)
        : Processor (mc, id, 1), Chain (*this, handler, std::make_unique<EffectProcessorChainFactoryType> (1, this)),
          record (r), handler (*this)
    {
        for (int i = 0; i < numInternalChains; ++i)
        {
            auto* c = new TestChain (mc, ChainTypeRecords::modulatorChain, "Internal" + juce::String (i));
            // Internal chains don't pass through the handler's add(), so the parent link has to be
            // set by hand.
            c->setParentProcessor (this);
            internalChains.add (c);
        }
    }

    // Runs in the destructor body, while the handler and its children still exist; members are
    // destroyed only afterwards.
    ~TestChain() override { handler.clearAsync (this); }

    juce::Identifier getType() const override { return record.getType(); }
    juce::String getName() const override { return record.getName(); }
    juce::String getDescription() const override { return record.getDescription(); }

    float getAttribute (int) const override { return 0.0f; }

    Processor* getChildProcessor (int index) override
    {
        // Internal chains come first, then the handler's children. With one internal chain, index
        // 1 becomes children[0]. An index past the end gives null, as OwnedArray does.
        return index < internalChains.size() ? internalChains[index] : handler.children[index - internalChains.size()];
    }

    const Processor* getChildProcessor (int index) const override
    {
        return const_cast<TestChain*> (this)->getChildProcessor (index);
    }

    int getNumChildProcessors() const override { return internalChains.size() + handler.children.size(); }
    int getNumInternalChains() const override { return internalChains.size(); }

    using Chain::getParentProcessor;

    struct OwnedHandler : public Chain::Handler
    {
        explicit OwnedHandler (TestChain& c) : chain (c) {}

        void add (Processor* p, Processor* sibling) override
        {
            // add() and remove() take the iterator lock first and the audio lock second. Keep that
            // order in both, because opposite orders could deadlock.
            LockHelper itLock (chain.getMainController(), LockHelpers::Type::IteratorLock, chain.isAudioActive());
            LockHelper audioLock (chain.getMainController(), LockHelpers::Type::AudioLock, chain.isAudioActive());

            // A null or unknown sibling gives -1, which OwnedArray::insert() treats as "append";
            // otherwise the new module goes in front of the sibling.
            const auto index = sibling != nullptr ? children.indexOf (sibling) : -1;
            children.insert (index, p);
            p->setParentProcessor (&chain);
            // A module added to a chain that is already active must take over that state, or it
            // would stay inactive until the next change from above.
            p->setAudioActiveRecursive (chain.isAudioActive());
            // Listeners are told last, when the child is in the list with its parent and active
            // state set.
            notifyListeners (ProcessorAdded, p);
        }

        void remove (Processor* p, bool deleteProcessor) override
        {
            // Listeners are told while the module is still in the list and alive, since the last
            // step may delete it.
            notifyListeners (ProcessorDeleted, p);

            LockHelper itLock (chain.getMainController(), LockHelpers::Type::IteratorLock, chain.isAudioActive());
            LockHelper audioLock (chain.getMainController(), LockHelpers::Type::AudioLock, chain.isAudioActive());
            // With deleteProcessor false the object is only taken out, and the caller becomes its
            // owner.
            children.removeObject (p, deleteProcessor);
        }

        Processor* getProcessor (int i) override { return children[i]; }
        const Processor* getProcessor (int i) const override { return children[i]; }
        int getNumProcessors() const override { return children.size(); }

        void clear() override
        {
            // Sent before the children are deleted, with null because no single module is meant.
            notifyListeners (Cleared, nullptr);
            children.clear();
        }

        TestChain& chain;
        // Indexes here leave out the internal chains, so child 0 is getChildProcessor
        // (getNumInternalChains()) of the chain.
        juce::OwnedArray<Processor> children;
    };

protected:
    void applyAttribute (int, float) override {}

private:
    // Held by reference, so the record must outlive the chain.
    const ChainTypeRecord& record;
    juce::OwnedArray<Processor> internalChains;
    OwnedHandler handler;
};

} // namespace vezu::test
