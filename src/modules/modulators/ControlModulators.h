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

/** The block computation the three modulators share. */
struct SmoothedTarget
{
    /** Within 0.001 of the target the whole block is the target; otherwise each sample is one
        smoother step towards it. */
    static void calculateBlock (float* values, int numSamples, float target, float& current, Smoother& s) noexcept;
};

class ControlModulator final : public TimeVariantModulator,
                               public LookupTableProcessor,
                               public MidiControllerAutomationHandler::MPEData::Listener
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
    ~ControlModulator() override;

    static juce::Identifier getClassType() { return "MidiController"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Midi Controller"; }
    juce::String getDescription() const override { return "Creates a modulation signal from MIDI-CC messages."; }

    float getAttribute (int index) const override;

    void prepareToPlay (double sampleRate, int blockSize) override;

    /** Audio thread. */
    void handleVezuEvent (const VezuEvent& e) override;
    void calculateBlock (int startSample, int numSamples) override;

    float getTargetValue() const noexcept { return targetValue.load (std::memory_order_relaxed); }

    void externalDataLinked (DataType t, int index) override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    void mpeModeChanged (bool isEnabled) override { mpeEnabled.store (isEnabled); }
    void mpeModulatorAssigned (Processor*, bool) override {}
    void mpeDataReloaded() override {}

protected:
    void applyAttribute (int index, float value) override;

private:
    SampleLookupTable* getControlTable() noexcept;
    MidiControllerAutomationHandler::MPEData* getMPEData() noexcept;

    std::atomic<int> controllerNumber{ 1 };
    float defaultValue = 0.0f;
    std::atomic<bool> inverted{ false }, useTable{ false }, mpeEnabled{ false };
    float smoothTime = 200.0f;
    float inputValue = 0.0f;
    std::atomic<float> targetValue{ 1.0f };
    float currentValue = 1.0f;
    Smoother smoother;
};

class PitchwheelModulator final : public TimeVariantModulator,
                                  public LookupTableProcessor,
                                  public MidiControllerAutomationHandler::MPEData::Listener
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
    ~PitchwheelModulator() override;

    static juce::Identifier getClassType() { return "PitchWheel"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Pitch Wheel Modulator"; }
    juce::String getDescription() const override
    {
        return "Creates a monophonic modulation signal from the pitch-wheel";
    }

    float getAttribute (int index) const override;

    void prepareToPlay (double sampleRate, int blockSize) override;

    /** Audio thread. */
    void handleVezuEvent (const VezuEvent& e) override;
    void calculateBlock (int startSample, int numSamples) override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    void mpeModeChanged (bool isEnabled) override { mpeEnabled.store (isEnabled); }
    void mpeModulatorAssigned (Processor*, bool) override {}
    void mpeDataReloaded() override {}

protected:
    void applyAttribute (int index, float value) override;

private:
    MidiControllerAutomationHandler::MPEData* getMPEData() noexcept;

    std::atomic<bool> inverted{ false }, useTable{ false }, mpeEnabled{ false };
    float smoothTime = 200.0f;
    float inputValue = 0.5f;
    std::atomic<float> targetValue{ 0.5f };
    float currentValue = 0.5f;
    Smoother smoother;
};

/** Connects its "MacroValue" attribute to one macro control of the root chain, so every move of
    that macro sets the target. Ignores MIDI. */
class MacroModulator final : public TimeVariantModulator, public LookupTableProcessor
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

    void prepareToPlay (double sampleRate, int blockSize) override;

    void handleVezuEvent (const VezuEvent&) override {}
    void calculateBlock (int startSample, int numSamples) override;

    /** Takes the module off every macro and connects it to macro n; -1, or an index that names
        no macro control, leaves it unconnected. The same index again changes nothing. */
    void addToMacroController (int n);

    /** The range a macro sweeps "MacroValue" over. */
    static juce::NormalisableRange<double> getMacroRange() { return { 0.0, 1.0 }; }

    float getTargetValue() const noexcept { return targetValue.load (std::memory_order_relaxed); }

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override;

private:
    MacroControlBroadcaster* getBroadcaster() const;

    int macroIndex = -1;
    float smoothTime = 200.0f;
    std::atomic<bool> useTable{ false };
    float inputValue = 0.0f;
    std::atomic<float> targetValue{ 1.0f };
    float currentValue = 1.0f;
    Smoother smoother;
    juce::WeakReference<MacroControlBroadcaster> connectedBroadcaster;
};

} // namespace vezu
