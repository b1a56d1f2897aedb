// A low-frequency control signal: one value per sample from one of seven waveforms, at a free
// frequency or a note value of the host tempo, restarted by note-ons, faded in after each
// restart and smoothed. Two internal chains scale its depth and its frequency; its waveform
// goes to waveform displays.
//
// Threads: blocks and events run on the audio thread; attributes are set from the message or
// scripting thread without a lock; tempo and transport calls come from the audio thread (and
// once on registration from the constructing thread).
#pragma once

#include "engine/TempoListener.h"
#include "runtime/realtime/Smoother.h"
#include "processors/data/ProcessorWithExternalData.h"
#include "processors/modulators/Modulator.h"
#include "processors/modulators/ModulatorChain.h"
#include "runtime/updaters/ComplexDataUIUpdaterBase.h"
#include "runtime/updaters/WaveformBroadcaster.h"

#include <array>
#include <atomic>
#include <memory>

namespace vezu
{

class LfoModulator final : public TimeVariantModulator,
                           public TempoListener,
                           public ProcessorWithStaticExternalData,
                           public WaveformBroadcaster
{
public:
    enum Parameters
    {
        Frequency = 0,
        FadeIn,
        WaveFormType,
        Legato,
        TempoSync,
        SmoothingTime,
        NumSteps,
        LoopEnabled,
        PhaseOffset,
        SyncToMasterClock,
        IgnoreNoteOn,
        numParameters
    };

    enum Waveform
    {
        Sine = 1,
        Triangle,
        Saw,
        Square,
        Random,
        Custom,
        Steps,
        numWaveforms
    };

    enum InternalChains
    {
        IntensityChain = 0,
        FrequencyChain,
        numInternalChains
    };

    static constexpr int tableSize = 512;

    /** The shared 512-point shapes, built on first use; the waveform generator reads them too. */
    struct SharedTables
    {
        std::array<float, tableSize> sine, triangle, saw, square, randomDisplay;
    };

    static const SharedTables& getSharedTables();

    LfoModulator (ModuleHost* mc, const juce::String& id, int mode);
    ~LfoModulator() override;

    static juce::Identifier getClassType() { return "LFO"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "LFO Modulator"; }
    juce::String getDescription() const override { return "A LFO Modulator modulates the signal with a low frequency"; }

    float getAttribute (int index) const override;
    float getDefaultValue (int index) const override;

    /** The frequency chain's range for "Frequency"; nothing for the others. */
    juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
    getChainOutputQuery (int index) const override;

    Processor* getChildProcessor (int index) override;
    const Processor* getChildProcessor (int index) const override;
    int getNumChildProcessors() const override { return numInternalChains; }
    int getNumInternalChains() const override { return numInternalChains; }

    ModulatorChain::BufferedChain& getBufferedChain (int index) noexcept { return *chains[(size_t) index]; }

    void setBypassed (bool shouldBeBypassed, juce::NotificationType n = juce::dontSendNotification) override;
    void prepareToPlay (double sampleRate, int blockSize) override;

    /** Audio thread. */
    void handleVezuEvent (const VezuEvent& e) override;
    void calculateBlock (int startSample, int numSamples) override;

    /** Recomputes the table positions per sample from the frequency (or note value and tempo). */
    void updateFrequency();
    void setFadeInTime (float milliseconds);
    void updateWaveformTable();

    /** Back to the start position (the phase offset) with the fade-in from 0. */
    void resetPhase();

    /** Audio thread: one output sample. */
    float calculateNewValue();

    /** The phase that the host position gives, while both tempo sync and the clock sync are on. */
    void syncToMusicalPosition (double ppqPosition);

    /** Table positions per sample and the current position (growing without wrapping). */
    double getAngleDelta() const noexcept { return angleDelta; }
    double getUptime() const noexcept { return uptime; }
    int getTempoIndex() const noexcept { return tempoIndex.load(); }
    float getFadeInValue() const noexcept { return fadeInValue; }
    int getHeldKeyCount() const noexcept { return heldKeyCount; }

    SampleLookupTable* getCustomTable() const noexcept { return customTable; }
    SliderPackData* getStepData() const noexcept { return stepData; }

    juce::String getTimeText (float normalisedValue) const;

    // TempoListener
    void tempoChanged (double newTempo) override;
    void transportChanged (bool isPlaying, double ppqPosition) override;
    void transportJumped (double ppqPosition) override;

    void externalDataLinked (DataType t, int index) override;

    // WaveformBroadcaster: the display index is not used.
    void getWaveformTableValues (int tableIndex, const float*& data, int& numValues, float& normalisation) override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override;

private:
    /** Asks for a display refresh when the table or the steps change. */
    struct DataWatcher : public ComplexDataUIUpdaterBase::EventListener
    {
        explicit DataWatcher (LfoModulator& l) : lfo (l) {}
        void onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var) override;
        LfoModulator& lfo;
    };

    void updateExternalData();
    void watch (bool shouldWatch);

    /** The output that leaves the target unchanged in the current mode. */
    float getNeutralRawValue() const noexcept;
    float calculateStepValue (juce::int64 cycle, juce::int64 previousCycle) noexcept;
    float getQuarterLength() const noexcept;

    std::atomic<float> frequency{ 3.0f };
    std::atomic<int> tempoIndex{ 8 };
    std::atomic<bool> tempoSync{ false };
    float frequencyModulationValue = 1.0f;
    double angleDelta = 0.0;
    double uptime = 0.0;
    std::atomic<double> phaseOffset{ 0.0 };
    std::atomic<int> currentWaveform{ Sine };
    std::atomic<const float*> currentTable{ nullptr };
    SampleLookupTable* customTable = nullptr;
    SliderPackData* stepData = nullptr;

    juce::int64 lastCycleIndex = 0;
    int currentStepIndex = 0;
    float currentStepValue = 0.0f;
    float currentRandomValue = 1.0f;
    juce::Random randomGenerator;
    float lastValue = -1.0f;

    float fadeInTime = 1000.0f;
    float fadeInCoefficient = 0.0f, fadeInBase = 1.3f;
    static constexpr float fadeInTargetRatio = 0.3f;
    float fadeInValue = 0.0f;

    std::atomic<bool> legato{ true }, loopEnabled{ true }, ignoreNoteOn{ false }, syncToMasterClock{ false };
    int heldKeyCount = 0;

    Smoother smoother;
    float smoothingTime = 5.0f;

    static constexpr int frequencyUpdateInterval = 4096;
    int frequencyUpdateCounter = 0;
    std::atomic<int> displayUpdateLimit{ 1 };
    std::atomic<int> displayUpdateCounter{ 0 };

    std::unique_ptr<std::array<float, tableSize>> stepDisplayBuffer;
    std::array<float, tableSize> phaseDisplayBuffer{};

    std::array<std::unique_ptr<ModulatorChain::BufferedChain>, numInternalChains> chains;
    DataWatcher dataWatcher{ *this };
    bool tempoListenerAdded = false;

    JUCE_DECLARE_NON_COPYABLE (LfoModulator)
};

} // namespace vezu
