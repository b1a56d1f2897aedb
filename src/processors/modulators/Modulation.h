// What a modulation signal means to its target (Modulation), and the two ways a modulator
// produces it: one value per sample of a block (TimeModulation) or per voice (VoiceModulation).
//
// Threads: mode, intensity, bipolar flag and scale origin may be set from any thread and are
// read by the audio thread; the intensity ramp itself belongs to the audio thread, which takes
// up a new intensity at its next block.
#pragma once

#include "runtime/updaters/LambdaBroadcaster.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>

namespace vezu
{

class Processor;
class SimpleRingBuffer;

/** A display that shows a modulator's values: a ring buffer the modulator writes into. */
class ModulationPlotter
{
public:
    virtual ~ModulationPlotter() { masterReference.clear(); }

    virtual SimpleRingBuffer* getPlotterRingBuffer() = 0;

    /** Told when the plotter is attached. */
    virtual void setModulationMode (int /*mode*/) {}
    virtual void setValueToTextFunction (std::function<juce::String (float)> /*f*/) {}

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulationPlotter)
};

class Modulation
{
public:
    enum Mode
    {
        GainMode = 0,
        PitchMode = 1,
        PanMode = 2,
        GlobalMode = 3,
        OffsetMode = 4,
        CombinedMode = 5,
        numModes
    };

    explicit Modulation (int mode);
    virtual ~Modulation();

    /** The module that holds this part. */
    virtual Processor* getModulatorProcessor() = 0;
    virtual bool shouldUpdatePlotter() const { return true; }
    virtual void setMode (int newMode, juce::NotificationType n);
    virtual void setScaleOrigin (float origin) { scaleOrigin.store (origin); }

    int getMode() const noexcept { return mode.load (std::memory_order_relaxed); }
    float getIntensity() const noexcept { return intensity.load (std::memory_order_relaxed); }
    bool isBipolar() const noexcept { return bipolar.load (std::memory_order_relaxed); }
    void setBipolar (bool shouldBeBipolar) noexcept { bipolar.store (shouldBeBipolar); }
    float getScaleOrigin() const noexcept { return scaleOrigin.load (std::memory_order_relaxed); }

    /** Any thread. The audio thread ramps to it over the ramp length set by the last prepare;
        displays hear of it asynchronously. */
    void setIntensity (float newIntensity);

    /** 0 in the pan and offset modes, 1 in every other mode. */
    static float getNeutralValue (int mode) noexcept { return (mode == PanMode || mode == OffsetMode) ? 0.0f : 1.0f; }
    float getNeutralValue() const noexcept { return getNeutralValue (getMode()); }

    void setPlotter (ModulationPlotter* p);
    ModulationPlotter* getPlotter() const noexcept { return plotter.get(); }

    /** Audio thread: writes values[start ...] into the attached plotter's ring buffer. */
    void pushPlotterValues (const float* values, int startSample, int numSamples);

    /** The function a plotter of this modulator shows values with (the owning chain's). */
    virtual std::function<juce::String (float)> getPlotterValueText() const { return {}; }

    LambdaBroadcaster<int> modeBroadcaster;
    LambdaBroadcaster<float> intensityBroadcaster;

protected:
    /** Prepare: the ramp length of intensity changes; a pending change ramps from the current
        value. Zero samples make changes apply at once. */
    void setIntensityRampLength (int numSamples) noexcept;

    /** Audio thread: takes up an intensity set since the last block. */
    void updateIntensityTarget() noexcept;

    /** A linear ramp that tells how many steps it has left, so a block of it is computed at once. */
    struct IntensitySmoother : public juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>
    {
        int getNumStepsLeft() const noexcept { return this->countdown; }
    };

    IntensitySmoother intensitySmoother;

private:
    std::atomic<int> mode;
    std::atomic<float> intensity;
    std::atomic<bool> bipolar;
    std::atomic<float> scaleOrigin{ 0.0f };
    int rampLength = 0;
    juce::WeakReference<ModulationPlotter> plotter;
};

/** A modulation computed one value per sample into a one-channel buffer that refers to the
    chain's scratch memory. */
class TimeModulation : public Modulation
{
public:
    explicit TimeModulation (int mode) : Modulation (mode) {}

    /** Audio thread: writes the modulator's raw values for the current voice at startSample. */
    virtual void calculateBlock (int startSample, int numSamples) = 0;

    float* getCalculatedValues() noexcept { return internalBuffer.getWritePointer (0); }

    /** 50 ms intensity ramps. */
    virtual void prepareToModulate (double sampleRate);

    /** True once the owning module was prepared. */
    bool isInitialised();

    /** Audio thread: the buffer refers to the scratch memory, no allocation. */
    void referToScratch (float* scratch, int length) noexcept;

    /** Audio thread: applies internalBuffer[startSample ...] to target[startSample ...] in the
        modulation's mode. */
    void applyTimeModulation (float* target, int startSample, int numSamples) noexcept;

    // Kernels (audio thread, allocating nothing): how a block of control values m in 0 ... 1 is
    // applied to the buffer t a modulated module reads, with a steady intensity x or a per-sample
    // intensity ramp r. m' is 2m - 1 while the modulation is bipolar, else m; c is its scale origin.

    /** t = (x m + 1 - x) (t - c) + c; returns the last value written, 1 for an empty block. */
    float applyGain (const float* m, float* t, float x, int n) const noexcept;
    void applyGainRamped (const float* m, float* t, float x, const float* r, int n) const noexcept;

    /** In place: m = m' x. */
    void scalePitch (float* m, float x, int n) const noexcept;
    void scalePitchRamped (float* m, float x, const float* r, int n) const noexcept;

    /** Scales m as pitch, turns it into 2^m and multiplies the target by it. */
    void applyPitch (float* m, float* t, float x, int n) const noexcept;
    void applyPitchRamped (float* m, float* t, float x, const float* r, int n) const noexcept;

    /** t += m' x, vectorised. */
    void addModulation (const float* m, float* t, float x, int n) const noexcept;
    void addModulationRamped (const float* m, float* t, float x, const float* r, int n) const noexcept;

    /** Bipolar: a plain copy of m; otherwise applyGain. */
    void applyCopyOrGain (const float* m, float* t, float x, int n) const noexcept;
    void applyCopyOrGainRamped (const float* m, float* t, float x, const float* r, int n) const noexcept;

    /** t = x t + 1 - x, and with per-sample factors f: t = x f t + 1 - x f. */
    static void blendGain (float* t, float x, int n) noexcept;
    static void blendGainWithFactors (float* t, float x, const float* f, int n) noexcept;

    /** Mode 4: the per-sample form of addModulation, with identical results. */
    void addModulationPerSample (const float* m, float* t, float x, int n) const noexcept;
    void addModulationPerSampleRamped (const float* m, float* t, float x, const float* r, int n) const noexcept;

    /** Picks the kernel of a mode (0 gain, 1 pitch, 2 additive, 3 copy or gain, 4 the per-sample
        additive form; others do nothing). A null ramp means a steady intensity x. m may be
        changed in place. */
    void applyMode (int mode, float* m, float* t, float x, const float* ramp, int n) const noexcept;

protected:
    juce::AudioBuffer<float> internalBuffer;
    double modulationSampleRate = 0.0;
};

/** A modulation with per-voice start and stop. */
class VoiceModulation
{
public:
    explicit VoiceModulation (int voices) : numVoices (voices) {}
    virtual ~VoiceModulation() = default;

    virtual float startVoice (int voiceIndex) = 0;
    virtual void stopVoice (int voiceIndex) = 0;
    virtual void allNotesOff();

    int getNumVoices() const noexcept { return numVoices; }
    int getLastStartedVoice() const noexcept { return lastStartedVoice; }
    void setLastStartedVoice (int v) noexcept { lastStartedVoice = v; }
    int getCurrentVoice() const noexcept { return currentVoice; }
    void setCurrentVoice (int v) noexcept { currentVoice = v; }
    void clearCurrentVoice() noexcept { currentVoice = -1; }

protected:
    int lastStartedVoice = 0;
    int currentVoice = -1;
    const int numVoices;
};

} // namespace vezu
