// The modulators that compute one value per note at its note-on and hold it for the voice's
// life: a constant, the velocity, the note number, a random value, a per-note array and a slot
// of the event data the global routing writes.
//
// Threads: calculateVoiceStartValue runs on the audio thread while the owning module handles
// its events; attributes and state are set from the message or loading thread.
#pragma once

#include "processors/data/ProcessorWithExternalData.h"
#include "processors/modulators/Modulator.h"
#include "control/EventDataStorage.h"

#include <array>

namespace vezu
{

/** 0 in the gain mode (so it adds nothing to a gain chain), 1 in every other mode. */
class ConstantModulator final : public VoiceStartModulator
{
public:
    ConstantModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode);

    static juce::Identifier getClassType() { return "Constant"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Constant"; }
    juce::String getDescription() const override { return "creates a constant modulation signal (1.0)."; }

    float getAttribute (int) const override { return 0.0f; }
    float calculateVoiceStartValue (const VezuEvent& e) override;

protected:
    void applyAttribute (int, float) override {}
};

class VelocityModulator final : public VoiceStartModulator, public LookupTableProcessor
{
public:
    enum Parameters
    {
        Inverted = 0,
        UseTable,
        DecibelMode,
        numParameters
    };

    VelocityModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode);
    ~VelocityModulator() override;

    static juce::Identifier getClassType() { return "Velocity"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Velocity Modulator"; }
    juce::String getDescription() const override
    {
        return "Creates a modulation value from the velocity of a incoming message.";
    }

    float getAttribute (int index) const override;

    /** velocity / 127, inverted, through the table, then as a level of -100 ... 0 dB. */
    float calculateVoiceStartValue (const VezuEvent& e) override;

    void externalDataLinked (DataType t, int index) override;

    /** The table is stored only while it is used, and read back only then. */
    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override;

private:
    void updateTable();

    bool useTable = false, inverted = false, decibelMode = false;
    SampleLookupTable* table = nullptr;
};

/** The note number through the table (always used); the table's input axis shows note names. */
class KeyModulator final : public VoiceStartModulator, public LookupTableProcessor
{
public:
    KeyModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode);
    ~KeyModulator() override;

    static juce::Identifier getClassType() { return "KeyNumber"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Notenumber Modulator"; }
    juce::String getDescription() const override { return "Creates a modulation value based on the note-number."; }

    float getAttribute (int) const override { return 0.0f; }
    float calculateVoiceStartValue (const VezuEvent& e) override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int, float) override {}
};

/** A uniform value in [0, 1), optionally through the table. Seeded once with the wall-clock
    milliseconds: no seed is stored. */
class RandomModulator final : public VoiceStartModulator, public LookupTableProcessor
{
public:
    enum Parameters
    {
        UseTable = 0,
        numParameters
    };

    RandomModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode);
    ~RandomModulator() override;

    static juce::Identifier getClassType() { return "Random"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Random Modulator"; }
    juce::String getDescription() const override { return "Creates a random modulation value at voice start."; }

    float getAttribute (int index) const override;
    float calculateVoiceStartValue (const VezuEvent& e) override;

    /** Replaces the wall-clock seed, for a sequence that repeats. Not while voices start. */
    void setSeed (juce::int64 seed) noexcept { randomGenerator.setSeed (seed); }

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override;

private:
    bool useTable = false;
    juce::Random randomGenerator;
};

/** One slider per note number; attribute n addresses slider n (no parameter names). */
class ArrayModulator final : public VoiceStartModulator, public SliderPackProcessor
{
public:
    static constexpr int numSliders = 128;

    ArrayModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode);
    ~ArrayModulator() override;

    static juce::Identifier getClassType() { return "ArrayModulator"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Array Modulator"; }
    juce::String getDescription() const override
    {
        return "Creates a modulation signal from an array (note-number based).";
    }

    float getAttribute (int index) const override;
    float calculateVoiceStartValue (const VezuEvent& e) override;

    void externalDataLinked (DataType t, int index) override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override;

private:
    void updateSliderPack();

    SliderPackData* sliderPack = nullptr;
    std::array<float, numSliders> lastValues{};
    int numLastValues = 0;
};

/** The value the global routing stored for the note's event id in one of 16 slots, clamped to
    0 ... 1; the default value for a note without id or without a stored value. */
class EventDataModulator final : public VoiceStartModulator
{
public:
    enum Parameters
    {
        SlotIndex = 0,
        DefaultValue,
        numParameters
    };

    EventDataModulator (ModuleHost* mc, const juce::String& id, int numVoices, int mode);

    static juce::Identifier getClassType() { return "EventDataModulator"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Event Data Modulator"; }
    juce::String getDescription() const override
    {
        return "Creates a modulation value based on the event data written through the global routing manager.";
    }

    float getAttribute (int index) const override;
    float calculateVoiceStartValue (const VezuEvent& e) override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override;

private:
    juce::uint8 slotIndex = 0;
    float defaultValue = 0.0f;
    EventDataStorage* storage = nullptr;
};

} // namespace vezu
