// The base of every module in a synth's MIDI processor chain: it sees each event of its synth
// before the voices do and may add future events through the chain.
#pragma once

#include "processors/core/Processor.h"
#include "runtime/events/VezuEvent.h"
#include "runtime/events/VezuEventList.h"

namespace vezu
{

class ModulatorSynth;

class MidiProcessor : public Processor
{
public:
    MidiProcessor (ModuleHost* mc, const juce::String& id);
    ~MidiProcessor() override;

    juce::Colour getColour() const override { return juce::Colour (0xffc65638); }
    juce::Path getSpecialSymbol() const override;

    Processor* getChildProcessor (int) override { return nullptr; }
    const Processor* getChildProcessor (int) const override { return nullptr; }
    int getNumChildProcessors() const override { return 0; }

    /** Only processors that rewrite the whole event buffer answer true (the MIDI player). */
    virtual bool isProcessingWholeBuffer() const { return false; }

    /** Audio thread. */
    virtual void processEvent (VezuEvent& e) = 0;

    /** Audio thread: may rewrite the synth's buffer before the events are processed. */
    virtual void preprocessBuffer (VezuEventList& /*buffer*/, int /*numSamples*/) {}

    /** Audio thread, at the start of each block of the chain: the events other threads queued
        for the chain through this processor go into its future events. */
    virtual void addEventsQueuedElsewhere() noexcept {}

    virtual void setOwnerSynth (ModulatorSynth* s) { ownerSynth = s; }
    ModulatorSynth* getOwnerSynth() const noexcept { return ownerSynth; }

    /** The number under which this processor's timer events travel. */
    int getIndex() const noexcept { return index; }
    void setIndex (int newIndex) noexcept { index = newIndex; }

    /** Audio thread: schedules the event in the owner synth's MIDI processor chain. */
    void addVezuEventToBuffer (const VezuEvent& e);

    /** Audio thread: moves a pending future event; false when no event has the id. */
    bool setArtificialTimestamp (juce::uint16 eventId, int timestamp);

private:
    ModulatorSynth* ownerSynth = nullptr;
    int index = -1;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiProcessor)
};

} // namespace vezu
