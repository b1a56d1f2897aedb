// Monophonic modulators that follow one control: a MIDI controller (or aftertouch, or the pitch
// wheel), the pitch wheel alone, or a macro control of the root chain. Each message or macro
// move sets a target; every block the output moves towards it through a one-pole smoother.
//
// Threads: events and blocks run on the audio thread; attributes, the MPE mode and macro
// values may arrive from other threads. The target is a single float handed over between them.
#pragma once

#include "runtime/realtime/Smoother.h"
#include "processors/data/ProcessorWithExternalData.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "processors/modulators/Modulator.h"
#include "processors/synth/MacroControlBroadcaster.h"

#include <atomic>

namespace vezu
{

/** What the three modulators share: a target that their control sets, and blocks that move
    towards it through a one-pole smoother. */
class SmoothedTargetModulator : public TimeVariantModulator, public LookupTableProcessor
{
public:
    void prepareToPlay (double sampleRate, int blockSize) override;

    /** Within 0.001 of the target the whole block is the target; otherwise each sample is one
        smoother step towards it. */
    void calculateBlock (int startSample, int numSamples) override;

    float getTargetValue() const noexcept { return targetValue.load (std::memory_order_relaxed); }

protected:
    SmoothedTargetModulator (ModuleHost* mc, const juce::String& id, int mode, float initialInput, float initialTarget,
                             int useTableIndex, int smoothTimeIndex);

    /** The attributes every kind has: the table switch and the smoothing time (and, of the MIDI
        followers, the inversion); -1 for the others. */
    virtual float getSharedAttribute (int index) const;

    /** False for an index of none of them. */
    virtual bool applySharedAttribute (int index, float value);

    void setSmoothTime (float milliseconds);

    /** The input through the table when it is on (posting the position to its editors). */
    float lookUpInput() noexcept;

    float smoothTime = 200.0f;
    std::atomic<bool> useTable{ false };
    float inputValue;
    std::atomic<float> targetValue;

private:
    float currentValue;
    Smoother smoother;
    const int useTableAttribute, smoothTimeAttribute;
};

/** The two that follow MIDI: both listen to the MPE mode (in which they only read channel 1) and
    may invert their output. */
class MidiFollowingModulator : public SmoothedTargetModulator, public MidiControllerAutomationHandler::MPEData::Listener
{
public:
    ~MidiFollowingModulator() override;

    void mpeModeChanged (bool isEnabled) override { mpeEnabled.store (isEnabled); }
    void mpeModulatorAssigned (Processor*, bool) override {}
    void mpeDataReloaded() override {}

protected:
    /** Attribute 0 is "Inverted" in both. */
    MidiFollowingModulator (ModuleHost* mc, const juce::String& id, int mode, float initialInput, float initialTarget,
                            int useTableIndex, int smoothTimeIndex);

    float getSharedAttribute (int index) const override;
    bool applySharedAttribute (int index, float value) override;

    /** Audio thread: a new input in 0...1 sets the target. */
    void follow (float input) noexcept;

    std::atomic<bool> inverted{ false }, mpeEnabled{ false };

private:
    MidiControllerAutomationHandler::MPEData* getMPEData() noexcept;
};

class ControlModulator final : public MidiFollowingModulator
{
public:
    enum Parameters
    {
        Inverted = 0,
        UseTable,
        ControllerNumber,
        SmoothTime,
        DefaultValue,
        numParameters
    };

    static constexpr int aftertouchNumber = 128;
    static constexpr int pitchWheelNumber = 129;

    ControlModulator (ModuleHost* mc, const juce::String& id, int mode);

    static juce::Identifier getClassType() { return "MidiController"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Midi Controller"; }
    juce::String getDescription() const override { return "Creates a modulation signal from MIDI-CC messages."; }

    float getAttribute (int index) const override;

    /** Audio thread. */
    void handleVezuEvent (const VezuEvent& e) override;

    void externalDataLinked (DataType t, int index) override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override;

private:
    SampleLookupTable* getControlTable() noexcept;

    std::atomic<int> controllerNumber{ 1 };
    float defaultValue = 0.0f;
};

class PitchwheelModulator final : public MidiFollowingModulator
{
public:
    enum Parameters
    {
        Inverted = 0,
        UseTable,
        SmoothTime,
        numParameters
    };

    PitchwheelModulator (ModuleHost* mc, const juce::String& id, int mode);

    static juce::Identifier getClassType() { return "PitchWheel"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Pitch Wheel Modulator"; }
    juce::String getDescription() const override
    {
        return "Creates a monophonic modulation signal from the pitch-wheel";
    }

    float getAttribute (int index) const override;

    /** Audio thread. */
    void handleVezuEvent (const VezuEvent& e) override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override;
};

/** Connects its "MacroValue" attribute to one macro control of the root chain, so every move of
    that macro sets the target. Ignores MIDI. */
class MacroModulator final : public SmoothedTargetModulator
{
public:
    enum Parameters
    {
        MacroIndex = 0,
        SmoothTime,
        UseTable,
        MacroValue,
        numParameters
    };

    MacroModulator (ModuleHost* mc, const juce::String& id, int mode);
    ~MacroModulator() override;

    static juce::Identifier getClassType() { return "MacroModulator"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Macro Control Modulator"; }
    juce::String getDescription() const override { return "A Modulator that enhances the macro control system."; }

    float getAttribute (int index) const override;

    void handleVezuEvent (const VezuEvent&) override {}

    /** Takes the module off every macro and connects it to macro n; -1, or an index that names
        no macro control, leaves it unconnected. The same index again changes nothing. */
    void addToMacroController (int n);

    /** The range a macro sweeps "MacroValue" over. */
    static juce::NormalisableRange<double> getMacroRange() { return { 0.0, 1.0 }; }

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override;

private:
    MacroControlBroadcaster* getBroadcaster() const;

    int macroIndex = -1;
    juce::WeakReference<MacroControlBroadcaster> connectedBroadcaster;
};

} // namespace vezu
