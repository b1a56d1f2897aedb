// The MIDI processor chain of a synth: its processors in processing order, the buffer of future
// events that wait for their block, and the table of notes attached to other notes.
//
// Threads: processEventBuffer, processEvent, addFutureEvent and setFutureEventTimestamp run on
// the audio thread while the main controller holds the audio lock for the block. Adding and
// removing processors and the fix-note-on-after-note-off switch run on other threads.
#pragma once

#include "processors/chains/ChainModule.h"
#include "processors/midi/MidiProcessor.h"

#include <array>
#include <atomic>
#include <memory>

namespace vezu
{

class MidiProcessorChain : public ChainModule<MidiProcessor, ChainTypeRecords::midiProcessorChain>
{
public:
    /** 256 entries of 15 attached event ids plus the main note's id (the key, slot 15). */
    struct AttachedNoteTable
    {
        static constexpr int numEntries = 256;
        static constexpr int numAttached = 15;

        std::array<std::array<juce::uint16, numAttached + 1>, numEntries> entries{};
        int numUsed = 0;
    };

    MidiProcessorChain (ModuleHost* mc, const juce::String& id, Processor* parentProcessor);
    ~MidiProcessorChain() override;

    float getAttribute (int) const override { return 1.0f; }

    /** The synth that owns the chain. */
    Processor* getOwnerProcessor() const noexcept { return parentProcessor; }

    void prepareToPlay (double sampleRate, int blockSize) override;

    // Audio thread ------------------------------------------------------------------------------

    void processEvent (VezuEvent& e) override;
    void processEventBuffer (VezuEventList& buffer, int numSamples);
    void addFutureEvent (const VezuEvent& e);
    bool setFutureEventTimestamp (juce::uint16 eventId, int timestamp);
    const VezuEventList& getFutureEvents() const noexcept { return futureEvents; }
    VezuEventList& getFutureEvents() noexcept { return futureEvents; }

    /** Audio thread (the scripts' note callbacks run there): attaches a note to a main note;
        false when the switch is off, the table is full or the entry holds 15 notes already. */
    bool attachNote (juce::uint16 mainEventId, juce::uint16 attachedEventId);

    // Other threads -----------------------------------------------------------------------------

    /** Not the audio thread. The table is built and freed here, outside the audio lock, and
        exchanged under it, so a running block never sees it change or go away. */
    void setFixNoteOnAfterNoteOff (bool shouldFix);
    bool isFixingNoteOnAfterNoteOff() const noexcept { return fixNoteOnAfterNoteOff.load(); }

    /** The entries in use; only meaningful while no block runs. */
    int getNumAttachedEntries() const noexcept;

    class MidiProcessorChainHandler : public Chain::Handler
    {
    public:
        explicit MidiProcessorChainHandler (MidiProcessorChain& c) : chain (c) {}
        ~MidiProcessorChainHandler() override;

        void add (Processor* newProcessor, Processor* siblingToInsertBefore) override;
        void remove (Processor* processorToBeRemoved, bool deleteProcessor = true) override;
        Processor* getProcessor (int processorIndex) override;
        const Processor* getProcessor (int processorIndex) const override;
        int getNumProcessors() const override { return chain.processors.size(); }
        void clear() override;

    private:
        MidiProcessorChain& chain;
    };

protected:
    void applyAttribute (int, float) override {}

private:
    friend class MidiProcessorChainHandler;

    void addWholeBufferProcessor (MidiProcessor* p);
    void releaseAttachedNotes (VezuEventList& buffer, AttachedNoteTable& table);
    void cancelNoteOnsWaitingFor (VezuEventList& buffer);
    bool cancelWaitingNoteOn (const VezuEvent& noteOff);

    Processor* const parentProcessor;
    MidiProcessorChainHandler handler{ *this };
    juce::Array<MidiProcessor*> processors;
    juce::Array<juce::WeakReference<MidiProcessor>> wholeBufferProcessors;
    VezuEventList futureEvents;
    std::atomic<bool> fixNoteOnAfterNoteOff{ false };
    std::atomic<AttachedNoteTable*> attachedNotes{ nullptr };

    // Kept alive when a switch could not take the audio lock; freed by the next switch.
    std::unique_ptr<AttachedNoteTable> retiredTable;

    JUCE_DECLARE_NON_COPYABLE (MidiProcessorChain)
};

} // namespace vezu
