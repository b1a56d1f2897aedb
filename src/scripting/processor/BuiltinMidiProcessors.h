// Seven small built-in MIDI processors: legato with retrigger, controller-number swapper,
// release trigger, controller-to-note generator, channel filter, channel setter and note-on
// muter. Each builds a small interface in onInit and implements a few callbacks; every other
// event passes unchanged.
#pragma once

#include "processors/midi/MidiControllerAutomationHandler.h"
#include "scripting/api/midi/ScriptingMessageHolder.h"
#include "scripting/processor/HardcodedScriptProcessor.h"

#include <array>
#include <atomic>

namespace vezu
{

/** A built-in processor that follows the MPE mode: it listens from initialise on (being added
    reports the current mode) until it is destroyed. The notifying thread writes the mode while
    the audio thread reads it. */
class MpeFollowingScriptProcessor : public HardcodedScriptProcessor,
                                    public MidiControllerAutomationHandler::MPEData::Listener
{
public:
    using HardcodedScriptProcessor::HardcodedScriptProcessor;
    ~MpeFollowingScriptProcessor() override;

    void initialise() override;

    void mpeModeChanged (bool isEnabled) override { mpeMode.store (isEnabled, std::memory_order_relaxed); }
    void mpeModulatorAssigned (Processor*, bool) override {}
    void mpeDataReloaded() override {}

protected:
    bool isMpeMode() const noexcept { return mpeMode.load (std::memory_order_relaxed); }

private:
    std::atomic<bool> mpeMode{ false };
};

/** Monophonic: a new key ends the sounding one, and releasing it brings the previous key back
    (one key deep) with the new key's velocity. */
class LegatoProcessor final : public HardcodedScriptProcessor
{
public:
    using HardcodedScriptProcessor::HardcodedScriptProcessor;

    static juce::Identifier getClassType() { return "LegatoWithRetrigger"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Legato with Retrigger"; }
    juce::String getDescription() const override
    {
        return "Enables monophonic mode and retriggers the pressed key if there was a key release. ";
    }

protected:
    void onInit() override;
    void onNoteOn() override;
    void onNoteOff() override;

private:
    int lastNote = -1, lastEventId = -1, lastChannel = 0;
    int retriggerNote = -1, retriggerChannel = -1, lastVelocity = 0;
};

/** Swaps the controller numbers FirstCC and SecondCC. */
class CCSwapper final : public HardcodedScriptProcessor
{
public:
    using HardcodedScriptProcessor::HardcodedScriptProcessor;

    static juce::Identifier getClassType() { return "CCSwapper"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "CC Swapper"; }
    juce::String getDescription() const override { return "Swaps two control change numbers."; }

protected:
    void onInit() override;
    void onController() override;

private:
    ScriptingApi::Content::ScriptComponent* firstCC = nullptr;
    ScriptingApi::Content::ScriptComponent* secondCC = nullptr;
};

/** Plays the held note again when its key is released, with a velocity the table can lower
    by the time the key was held. */
class ReleaseTriggerScriptProcessor final : public MpeFollowingScriptProcessor
{
public:
    ReleaseTriggerScriptProcessor (MainController* mc, const juce::String& id, ModulatorSynth* ownerSynth);
    ~ReleaseTriggerScriptProcessor() override;

    static juce::Identifier getClassType() { return "ReleaseTrigger"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Release Trigger"; }
    juce::String getDescription() const override
    {
        return "Allows release trigger functionality with a time variant decrease of the velocity. ";
    }

    /** The message holders made so far (128, however often onInit ran). */
    int getNumMessageHolders() const noexcept { return messageHolders.size(); }

protected:
    void onInit() override;
    void onNoteOn() override;
    void onNoteOff() override;
    void onControl (ScriptComponent* c, const juce::var& value) override;

private:
    juce::ReferenceCountedArray<ScriptingObjects::ScriptingMessageHolder> messageHolders;
    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptingMessageHolder> outgoing;
    juce::var outgoingVar;
    ScriptingApi::Content::ScriptComponent* timeAttenuate = nullptr;
    ScriptingApi::Content::ScriptComponent* time = nullptr;
    ScriptingApi::Content::ScriptTable* timeTable = nullptr;
    float attenuationLevel = 1.0f;
    double timeNormalised = 0.0;
    std::array<double, 128> noteOnTimes{};
};

/** Turns a controller stream into notes of the last pressed key. */
class CCToNoteProcessor final : public HardcodedScriptProcessor
{
public:
    CCToNoteProcessor (MainController* mc, const juce::String& id, ModulatorSynth* ownerSynth);

    static juce::Identifier getClassType() { return "CC2Note"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "MIDI CC to Note Generator"; }
    juce::String getDescription() const override { return "deprecated"; }

    int getCurrentPair() const noexcept { return currentPair; }

protected:
    void onInit() override;
    void onNoteOn() override;
    void onNoteOff() override;
    void onController() override;
    void onControl (ScriptComponent* c, const juce::var& value) override;

private:
    ScriptingApi::Content::ScriptComponent* bypassButton = nullptr;
    ScriptingApi::Content::ScriptComponent* ccSelector = nullptr;
    juce::Random random;
    int selectedNumber = 0, lastNote = -1, groupCount = 1, lastRandomPair = 0, currentPair = 0;
    bool flip = false;
};

/** Lets through only the events of one channel, or of the MPE channels in MPE mode. */
class ChannelFilterScriptProcessor final : public MpeFollowingScriptProcessor
{
public:
    using MpeFollowingScriptProcessor::MpeFollowingScriptProcessor;

    static juce::Identifier getClassType() { return "ChannelFilter"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "MIDI Channel Filter"; }
    juce::String getDescription() const override { return "Filters messages that do not fit the given channel."; }

protected:
    void onInit() override;
    void onNoteOn() override { filter(); }
    void onNoteOff() override { filter(); }
    void onController() override { filter(); }
    void onControl (ScriptComponent* c, const juce::var& value) override;

private:
    void filter();

    ScriptingApi::Content::ScriptComponent* channelNumber = nullptr;
    ScriptingApi::Content::ScriptComponent* mpeStart = nullptr;
    ScriptingApi::Content::ScriptComponent* mpeEnd = nullptr;
    int channel = 1;
    juce::BigInteger mpeChannels;
};

/** Moves every note and controller event to one channel. */
class ChannelSetterScriptProcessor final : public HardcodedScriptProcessor
{
public:
    using HardcodedScriptProcessor::HardcodedScriptProcessor;

    static juce::Identifier getClassType() { return "ChannelSetter"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "MIDI Channel Setter"; }
    juce::String getDescription() const override { return "Changes the MIDI channel of every incoming message."; }

protected:
    void onInit() override;
    void onNoteOn() override { messageObject->setChannel (channel); }
    void onNoteOff() override { messageObject->setChannel (channel); }
    void onController() override { messageObject->setChannel (channel); }
    void onControl (ScriptComponent* c, const juce::var& value) override;

private:
    ScriptingApi::Content::ScriptComponent* channelNumber = nullptr;
    int channel = 1;
};

/** Mutes note-ons, optionally letting the note-offs of keys held before through. */
class MuteAllScriptProcessor final : public HardcodedScriptProcessor
{
public:
    using HardcodedScriptProcessor::HardcodedScriptProcessor;

    static juce::Identifier getClassType() { return "MidiMuter"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "MidiMuter"; }
    juce::String getDescription() const override
    {
        return "Mutes the incoming note-on messages, but leaves everything else through.";
    }

protected:
    void onInit() override;
    void onNoteOn() override;
    void onNoteOff() override;
    void onControl (ScriptComponent* c, const juce::var& value) override;

private:
    ScriptingApi::Content::ScriptComponent* ignoreButton = nullptr;
    ScriptingApi::Content::ScriptComponent* fixStuckNotes = nullptr;
    bool ignoreAll = false, fixStuck = false;
    juce::BigInteger noteOnState;
};

} // namespace vezu
