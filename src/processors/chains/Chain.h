// A module that holds an ordered, editable list of child modules of one kind, and the handler
// that edits that list and tells listeners about each change.
//
// Structural changes of a chain the audio thread renders hold the main controller's iterator
// lock and audio lock; the concrete handlers take them in add and remove.
#pragma once

#include "processors/factory/FactoryType.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace vezu
{

class Processor;

class Chain
{
public:
    class Handler
    {
    public:
        enum EventType
        {
            ProcessorAdded = 0,
            ProcessorDeleted,
            ProcessorStateChanged,
            Cleared
        };

        class Listener
        {
        public:
            virtual ~Listener() { masterReference.clear(); }

            /** Called on the thread that changed the chain, with the listener list locked. */
            virtual void processorChanged (EventType t, Processor* p) = 0;

        private:
            JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
        };

        Handler() = default;
        virtual ~Handler() = default;

        /** Inserts before the sibling, or at the end when it is null; takes ownership. */
        virtual void add (Processor* newProcessor, Processor* siblingToInsertBefore) = 0;

        /** Takes the child out; with deleteProcessor the handler deletes it, otherwise the caller
            owns it from then on. */
        virtual void remove (Processor* processorToBeRemoved, bool deleteProcessor = true) = 0;

        virtual Processor* getProcessor (int processorIndex) = 0;
        virtual const Processor* getProcessor (int processorIndex) const = 0;

        /** Only the effect chain moves its children. */
        virtual void moveProcessor (Processor* /*p*/, int /*delta*/) {}

        virtual int getNumProcessors() const = 0;

        /** Removes and deletes every child. */
        virtual void clear() = 0;

        void addListener (Listener* l);
        void removeListener (Listener* l);
        void addPostEventListener (Listener* l);
        void removePostEventListener (Listener* l);

        void notifyListeners (EventType t, Processor* p);
        void notifyPostEventListeners (EventType t, Processor* p);

        /** Empties the chain at once and hands every child to the main controller for deletion
            on the message thread (at once while it shuts down). With a module, its subtree leaves
            the audio path first, under the iterator and audio locks when it was active. */
        void clearAsync (Processor* chainModule);

    private:
        using ListenerArray = juce::Array<juce::WeakReference<Listener>, juce::CriticalSection>;

        static void addTo (ListenerArray& a, Listener* l);
        static void removeFrom (ListenerArray& a, Listener* l);
        static void notify (ListenerArray& a, EventType t, Processor* p);

        ListenerArray listeners;
        ListenerArray postEventListeners;

        JUCE_DECLARE_NON_COPYABLE (Handler)
    };

    virtual ~Chain() = default;

    /** The chain's own module, as the module tree's chain restore expects. A chain class also
        derives from Processor, whose getParentProcessor is the parent link: it names this one
        with a using-declaration. */
    Processor* getParentProcessor() noexcept { return &chainModule; }
    const Processor* getParentProcessor() const noexcept { return &chainModule; }

    Handler* getHandler() noexcept { return &chainHandler; }
    const Handler* getHandler() const noexcept { return &chainHandler; }

    /** Replaces the factory; the chain owns it and deletes the previous one. */
    void setFactoryType (FactoryType* newFactoryType);
    FactoryType* getFactoryType() const noexcept { return factoryType.get(); }

    /** The owner synth tells its chains while a voice's start waits for a time-stretch pre-roll on
        the loading thread (true) and when it is done (false). Any thread; never waits. */
    void setVoiceStartDeferred (int voiceIndex, bool deferred) noexcept
    {
        if (!juce::isPositiveAndBelow (voiceIndex, maxTrackedVoices))
            return;

        const auto bit = std::uint64_t (1) << (voiceIndex % 64);
        auto& word = deferredVoiceStarts[(size_t) (voiceIndex / 64)];

        if (deferred)
            word.fetch_or (bit, std::memory_order_relaxed);
        else
            word.fetch_and (~bit, std::memory_order_relaxed);
    }

    bool isVoiceStartDeferred (int voiceIndex) const noexcept
    {
        return juce::isPositiveAndBelow (voiceIndex, maxTrackedVoices) &&
               (deferredVoiceStarts[(size_t) (voiceIndex / 64)].load (std::memory_order_relaxed) >> (voiceIndex % 64)) &
                   1;
    }

    static constexpr int maxTrackedVoices = 256;

protected:
    /** The handler is a member of the chain class, not built yet here: only its address is kept. */
    Chain (Processor& module, Handler& handler, std::unique_ptr<FactoryType> factory) noexcept
        : chainModule (module), chainHandler (handler), factoryType (std::move (factory))
    {
    }

private:
    Processor& chainModule;
    Handler& chainHandler;
    std::unique_ptr<FactoryType> factoryType;
    std::array<std::atomic<std::uint64_t>, maxTrackedVoices / 64> deferredVoiceStarts{};

    JUCE_DECLARE_NON_COPYABLE (Chain)
};

} // namespace vezu
