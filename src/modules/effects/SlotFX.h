// The effect slot ("SlotFX"): a master effect that hosts one other master effect and exchanges
// it by name while the plug-in runs.
//
// The slot always hosts an effect: an EmptyFX named "<slot id>_Empty" while nothing is loaded.
// An exchange builds and prepares the new effect first, swaps it in under the iterator lock and
// the audio lock, and hands the old one to the main controller, which deletes it on the message
// thread: the audio thread renders the hosted effect under the audio lock, so it never sees one
// that is being deleted, and never deletes one itself.
#pragma once

#include "processors/effects/EffectProcessor.h"
#include "processors/effects/HotswappableProcessor.h"
#include "processors/factory/Constrainers.h"

#include <atomic>
#include <memory>

namespace vezu
{

class SlotFX final : public MasterEffectProcessor, public HotswappableProcessor
{
public:
    using Constrainer = SlotFXConstrainer;

    SlotFX (ModuleHost* mc, const juce::String& id);
    ~SlotFX() override;

    static juce::Identifier getClassType() { return "SlotFX"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Effect Slot"; }
    juce::String getDescription() const override
    {
        return "A placeholder for another effect that can be swapped dynamically.";
    }

    float getAttribute (int) const override { return -1.0f; }
    float getDefaultValue (int) const override { return 1.0f; }

    /** The hosted effect, whatever the index: the slot's only child. */
    Processor* getChildProcessor (int) override { return wrapped.get(); }
    const Processor* getChildProcessor (int) const override { return wrapped.get(); }
    int getNumChildProcessors() const override { return 1; }
    int getNumInternalChains() const override { return 0; }

    /** Under the audio lock: the slot, then the hosted effect, which gets the slot's shared
        buffers. */
    void prepareToPlay (double sampleRate, int blockSize) override;

    void clearAudioState() noexcept override;
    bool hasTail() const override;

    // Audio thread: forwarded unless the slot is empty or the hosted effect is bypassed.
    void receiveEvent (const VezuEvent& e) override;
    void startMonophonicVoice (const VezuEvent& e) override;
    void stopMonophonicVoice() override;
    void resetMonophonicVoice() override;

    bool isFadingOut() const override;

    /** The slot's bypass (or the hosted effect's own) soft-bypasses the hosted effect. */
    void updateSoftBypass() override;

    /** Forwarded to the hosted effect unless it is the empty one. */
    void setSoftBypass (bool shouldBeSoftBypassed, bool useFade) override;

    void processEffectRange (juce::AudioSampleBuffer&, int, int) override {}

    /** Audio thread: the hosted effect's chains for the block, then its own master render, on
        a two-channel view of the slot's channels when the block has more than two and the slot
        does not take 0 and 1. */
    void renderMasterBlock (juce::AudioSampleBuffer& chainBuffer) override;

    /** The master effect's state, then the effect named by the "Type" of the first
        "ChildProcessors" entry, restored from that entry. */
    void restoreFromValueTree (const juce::ValueTree& v) override;

    // HotswappableProcessor (never on the audio thread) -----------------------------------------

    /** Loads the effect list's type of that name with the id "<slot id>_<name>"; the name that
        is already loaded changes nothing. A name outside the list, a type that cannot be built
        or is no master effect clears the slot and gives false. */
    bool setEffect (const juce::String& name, bool synchronously) override;

    /** Only with another slot: the two exchange their hosted effects, which keep their ids. */
    bool swap (HotswappableProcessor* other) override;

    /** Hosts a new empty effect. */
    void clearEffect() override;

    juce::StringArray getModuleList() const override { return effectList; }
    Processor* getAsProcessor() override { return this; }
    const Processor* getAsProcessor() const override { return this; }
    Processor* getCurrentEffect() override { return wrapped.get(); }
    const Processor* getCurrentEffect() const override { return wrapped.get(); }

    /** The loaded type, or "No Effect". */
    juce::String getCurrentEffectId() const override;
    juce::var getParameterProperties() const override { return {}; }

    bool isEmpty() const noexcept { return empty.load(); }

    /** Whether a script-driven effect was loaded at some point. */
    bool hasScriptEffect() const noexcept { return scriptLoaded; }

protected:
    void applyAttribute (int, float) override {}

private:
    /** Prepares and names the new effect, swaps it in under the locks and retires the old
        one; false (the new one deleted, nothing changed) when the locks were refused. */
    bool install (std::unique_ptr<MasterEffectProcessor> incoming, int newIndex);

    /** Hands a removed effect to the main controller for deletion off the audio thread. */
    void retire (std::unique_ptr<MasterEffectProcessor> old);

    /** The type id of every effect the slot's constrained factory offers, in its order. */
    void createEffectList();

    juce::StringArray effectList;
    std::unique_ptr<MasterEffectProcessor> wrapped;
    std::atomic<int> currentIndex{ -1 };
    std::atomic<bool> empty{ true };
    bool scriptLoaded = false;

    JUCE_DECLARE_NON_COPYABLE (SlotFX)
};

} // namespace vezu
