// Time stretching: an engine that turns any number of input samples into any number of output
// samples at a transposition of its own, and the wrapper the players keep per voice (a lock, the
// channel shape, and an optional resampling of the engine's output to another rate).
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace vezu
{

/** What a time-stretch engine does. Threads: configure on the thread that prepares; reset,
    process and the transposition under the owning TimeStretcher's lock. */
class timestretch_engine_base
{
public:
    virtual ~timestretch_engine_base() = default;

    virtual juce::Identifier getEngineId() const = 0;

    /** Consumes numInput samples of each channel and writes numOutput samples into each output:
        the input lasts numOutput samples, at the pitch the transposition gives. */
    virtual void process (const float* const* input, int numInput, float* const* output, int numOutput) noexcept = 0;

    virtual void reset() = 0;

    /** Allocates for the shape; then reset. */
    virtual void configure (int numChannels, double sampleRate) = 0;

    /** Analysis block and hop, for engines that have them. Not the audio thread: may allocate. */
    virtual void setBlockSize (int /*blockSamples*/, int /*intervalSamples*/) {}

    /** 2^(semitones / 12), in single precision, as a factor. The stretcher's own description
        names it and setTranspositionFactor so; the summaries call them setPitchSemitones and
        setTransposeFactor. */
    virtual void setTransposition (double semitones, double tonalityLimit);

    /** The tonality limit is a frequency in cycles per sample; 0 is none. */
    virtual void setTranspositionFactor (double factor, double tonalityLimit) = 0;

    /** While off, process consumes and analyses its input but writes nothing into the outputs. */
    virtual void setOutputEnabled (bool /*shouldOutput*/) {}

    /** The input it needs before its output starts carrying the input (at the given ratio of
        input to output samples). */
    virtual double getLatency (double ratio) const = 0;

    /** The built-in engine for its id; null for every other id. */
    static std::unique_ptr<timestretch_engine_base> create (const juce::Identifier& id);

    /** The engine an empty id names. */
    static juce::String getDefaultEngineId() { return "signalsmith"; }
};

/** Our spectral engine, the only one (the stretch library it is named after has no C++ package
    on the platform we build on, so its place is kept by this engine under the library's id and
    operations): a phase vocoder on blocks of 4096 samples every 512. Each
    output hop analyses the input twice, one hop apart, to measure every bin's frequency, moves
    the bins by the transposition and carries their phases on, so sines keep their pitch and
    level at any speed. Its output lags by half a block plus half a block at the speed.
    With a tonality limit, partials below it are scaled by the factor (harmonics stay harmonic)
    and those above it are moved by the same distance the limit moves, so the upper spectrum is
    shifted rather than stretched apart. */
class signal_smith_stretcher : public timestretch_engine_base
{
public:
    signal_smith_stretcher();
    ~signal_smith_stretcher() override;

    juce::Identifier getEngineId() const override { return "signalsmith"; }
    void process (const float* const* input, int numInput, float* const* output, int numOutput) noexcept override;
    void reset() override;
    void configure (int numChannels, double sampleRate) override;
    void setBlockSize (int blockSamples, int intervalSamples) override;
    void setTranspositionFactor (double factor, double tonalityLimit) override;
    void setOutputEnabled (bool shouldOutput) override { outputEnabled = shouldOutput; }
    double getLatency (double ratio) const override;

    double getTranspositionFactor() const noexcept { return transpose.load (std::memory_order_relaxed); }
    double getTonalityLimit() const noexcept { return tonality.load (std::memory_order_relaxed); }
    int getBlockSamples() const noexcept { return blockSamples; }
    int getIntervalSamples() const noexcept { return intervalSamples; }

private:
    struct Channel;

    void synthesiseFrame (double inputCentre) noexcept;

    int numChannels = 2;
    int blockSamples = 4096;
    int intervalSamples = 512;
    std::vector<std::unique_ptr<Channel>> channels;
    std::unique_ptr<class RealFft> fft;
    std::vector<float> window, frame, spectrumA, spectrumB, magnitudes, sourceMagnitudes;
    std::vector<double> analysisPhases, omegas, peakPhases, nextPhases;
    std::vector<int> peaks;
    int inputMask = 0, outputMask = 0;
    juce::int64 numInputWritten = 0, outputHead = 0, nextFrameStart = 0;
    double inputTimeAtHead = 0.0;
    bool started = false, firstFrame = true, outputEnabled = true;
    std::atomic<double> transpose{ 1.0 };
    std::atomic<double> tonality{ 0.0 };
};

/** An engine behind a lock, for one voice. Threads: configure, reset and preRoll where the
    player is prepared or started (they take the lock); setResampleBuffer where the audio is held
    (it takes no lock); process on the audio thread, which only tries the lock. */
class TimeStretcher
{
public:
    /** A new engine for the id, or null when the factory does not know it. */
    using EngineFactory = std::function<std::unique_ptr<timestretch_engine_base> (const juce::Identifier&)>;

    /** Enabled, with the default engine. */
    TimeStretcher();

    /** An empty id takes the default engine. */
    explicit TimeStretcher (bool enabled, const juce::String& engineId = {});
    ~TimeStretcher();

    /** Nothing when both are unchanged; otherwise the engine is configured and reset. */
    void configure (int numChannels, double sampleRate);

    /** The ratio of the engine's output rate to the output's; other than 1, the engine writes
        into two channels of numFloats / 2 samples on the caller's memory (channel 1 behind
        channel 0) and its output is resampled linearly; at 1 the view is empty. Nothing when
        ratio and memory are unchanged. Takes no lock: call it while the audio is held. */
    void setResampleBuffer (double ratio, float* memory, int numFloats);

    void reset();

    /** Audio thread. With a ratio other than 1, numOutput engine samples become
        round(numOutput / ratio) samples of each output, never more than maxOutput. A block that
        finds the lock busy is skipped and its output cleared, so it never repeats stale audio. */
    void process (const float* const* input, int numInput, float* const* output, int numOutput,
                  int maxOutput = std::numeric_limits<int>::max()) noexcept;

    /** Resets the engine and feeds it input from the given channels (at most 512 samples at a
        time, at that ratio of input to output, the output dropped) until its latency is covered
        or numAvailable samples are used; returns the input samples consumed. */
    int preRoll (const float* const* input, int numAvailable, double ratio);

    /** Replaces, keeps or removes the engine, asking the factories in the order they were
        added; an id no factory knows falls back to the default (or keeps the present engine).
        Takes the lock. */
    void setEnabled (bool shouldBeEnabled, const juce::String& preferredEngineId = {});

    /** Forwarded to the engine without the lock; callers check isEnabled first. */
    void setTransposition (double semitones, double tonalityLimit);
    void setTranspositionFactor (double factor, double tonalityLimit);

    /** The engine's latency at a stretch ratio (input to output samples); a ratio of 0 or less
        is read as minimumRatio. */
    double getLatency (double ratio) const;

    static juce::String getDefaultEngineId() { return timestretch_engine_base::getDefaultEngineId(); }

    /** Appends the factory of the built-in engine; the constructor adds it. */
    void addDefaultEngineFactory();

    /** Appends a factory; the next setEnabled with a new id asks it after the earlier ones. */
    void addEngineFactory (EngineFactory f);

    /** The smallest ratio the sampler plays; ratios of 0 or less (or not finite), which mean no
        speed at all, are read as it. Every positive ratio passes: the callers keep their own
        limits. */
    static constexpr double minimumRatio = 0.0625;
    static double limitRatio (double ratio) noexcept
    {
        return ratio > 0.0 && std::isfinite (ratio) ? ratio : minimumRatio;
    }

    timestretch_engine_base* getEngine() const noexcept { return engine.get(); }
    const juce::CriticalSection& getLock() const noexcept { return lock; }
    double getResampleRatio() const noexcept { return resampleRatio; }
    const juce::AudioBuffer<float>& getResampleBuffer() const noexcept { return resampleBuffer; }
    bool isEnabled() const noexcept { return engine != nullptr; }

private:
    std::unique_ptr<timestretch_engine_base> createEngine (const juce::String& id) const;

    std::vector<EngineFactory> engineFactories;
    juce::CriticalSection lock;
    bool enabled = true;
    std::unique_ptr<timestretch_engine_base> engine;
    int numChannels = 0;
    double sampleRate = 0.0;
    // 0 until the caller sets it; process treats it as no resampling.
    double resampleRatio = 0.0;
    float* resampleMemory = nullptr;
    int resampleFloats = 0;
    juce::AudioBuffer<float> resampleBuffer;
    std::vector<float> preRollScratch;

    JUCE_DECLARE_NON_COPYABLE (TimeStretcher)
};

} // namespace vezu
