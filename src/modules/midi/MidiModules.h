// Two small modules of a synth's MIDI processor chain: the choke group processor, through which
// synths of one group silence each other's notes (hi-hat style) and which limits its synth to a
// key range, and the transposer, which shifts every note-on by a fixed number of semitones.
//
// Threads: events and chokes on the audio thread; attributes from any thread.
#pragma once

#include "processors/midi/MidiProcessor.h"
#include "runtime/events/EventIdHandler.h"
#include "runtime/events/FixedEventStack.h"

#include <array>
#include <atomic>

namespace vezu
{

class ChokeGroupProcessor final : public MidiProcessor, public EventIdHandler::ChokeListener
{
public:
    enum SpecialParameters
    {
        ChokeGroup = 0,
        LoKey,
        HiKey,
        KillVoice,
        numSpecialParameters
    };

    ChokeGroupProcessor (ModuleHost* mc, const juce::String& id);
    ~ChokeGroupProcessor() override;

    static juce::Identifier getClassType()
    {
        static const juce::Identifier id ("ChokeGroupProcessor");
        return id;
    }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Choke Group Processor"; }
    juce::String getDescription() const override
    {
        return "Kills notes when another choke group processor receives a note on.";
    }

    float getAttribute (int index) const override;
    float getDefaultValue (int index) const override;

    void processEvent (VezuEvent& e) override;
    void chokeMessageSent() override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    int getNumActiveNotes() const noexcept { return activeNoteOns.size(); }
    int getNumReleasedNotes() const noexcept { return heldNoteOffs.size(); }

protected:
    void applyAttribute (int index, float value) override;

private:
    EventIdHandler* getEventIdHandler() noexcept;

    std::atomic<bool> killVoice{ true };
    // A new processor lets every note through (the reported default range).
    std::atomic<int> loKey{ 0 }, hiKey{ 127 };
    bool sustainPedalDown = false;
    // Named as the choke group's own description of its event handling names them; the
    // modulators' summary of the module calls them activeNotes and releasedNotes.
    FixedEventStack activeNoteOns, heldNoteOffs;
};

class Transposer final : public MidiProcessor
{
public:
    enum SpecialParameters
    {
        TransposeAmount = 0,
        numSpecialParameters
    };

    Transposer (ModuleHost* mc, const juce::String& id);

    static juce::Identifier getClassType()
    {
        static const juce::Identifier id ("Transposer");
        return id;
    }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Transposer"; }
    juce::String getDescription() const override
    {
        return "Transposes all midi note messages by the specified amount.";
    }

    float getAttribute (int index) const override;

    /** Note-ons only: the event id handler pairs each note-off with its note-on. */
    void processEvent (VezuEvent& e) override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override;

private:
    std::atomic<int> transposeAmount{ 0 };
};

/** Registers "ChokeGroupProcessor" and "Transposer". Any thread. */
void registerMidiModuleTypes();

} // namespace vezu
