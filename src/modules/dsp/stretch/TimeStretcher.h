// Time stretching: an engine that turns any number of input samples into any number of output
// samples at a transposition of its own, and the wrapper the players keep per voice (a lock, the
// channel shape, and an optional resampling of the engine's output to another rate).
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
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
    using Creator = std::function<timestretch_engine_base*()>;

    virtual ~timestretch_engine_base() = default;

    /** Allocates for the shape; then reset. */
    virtual void configure (int numChannels, double sampleRate) = 0;
    virtual void reset() = 0;

    /** Consumes numInput samples of each channel and writes numOutput samples into each output:
        the input lasts numOutput samples, at the pitch the transposition gives. */
    virtual void process (const float* const* input, int numInput, float* const* output, int numOutput) noexcept = 0;

    /** The input it needs before its output starts carrying the input (at the given ratio of
        input to output samples). */
    virtual int getInputLatency (double ratio) const = 0;

    virtual void setTransposeFactor (double factor, double tonalityLimit) = 0;

    /** 2^(semitones / 12), in single precision. */
    void setPitchSemitones (double semitones, double tonalityLimit);

    /** Any thread, usually static initialisation. The first creator of an id wins. */
    static void registerEngine (const juce::String& id, Creator c);

    /** A new engine of that id (the default for an empty one); null for unknown ids. */
    static std::unique_ptr<timestretch_engine_base> create (const juce::String& id);

    /** The engine an empty id names. */
    static juce::String getDefaultEngineId() { return "overlap"; }
};

/** Our engine: two read heads cross-fading with sine-squared windows of 40 ms over a history of
    the input. The heads move at the transposition's speed while their window centre follows the
    input at the stretch rate, so duration and pitch change independently; a head that jumps
    lands where it lines up with the other (up to a quarter window further back). It reads up
    to one and a quarter windows behind the newest input: that is its start-up latency. */
class overlap_stretcher : public timestretch_engine_base
{
public:
    void configure (int numChannels, double sampleRate) override;
    void reset() override;
    void process (const float* const* input, int numInput, float* const* output, int numOutput) noexcept override;
    int getInputLatency (double ratio) const override;
    void setTransposeFactor (double factor, double tonalityLimit) override;

    double getTransposeFactor() const noexcept { return transpose.load (std::memory_order_relaxed); }
    int getWindowLength() const noexcept { return windowLength; }

private:
    static constexpr int historyLength = 1 << 16;

    float readAt (const float* history, double position) const noexcept;

    int numChannels = 0;
    int windowLength = 0;
    std::vector<std::vector<float>> history;
    juce::int64 numWritten = 0;
    double centre = 0.0;
    double phase = 0.0;
    double shift[2] = { 0.0, 0.0 };
    int searchLength = 0;
    // Set from the thread that changes the pitch while the audio thread reads it.
    std::atomic<double> transpose{ 1.0 };
    std::atomic<double> tonalityLimit{ 0.0 };
};

/** An engine behind a lock, for one voice. Threads: configure, setResampleRatio, reset and
    prefill where the player is prepared or started (they take the lock); process on the audio
    thread, which only tries it and leaves the output as it is when it is busy. */
class TimeStretcher
{
public:
    /** Enabled, with the default engine. */
    TimeStretcher();

    /** An empty id takes the default engine. */
    explicit TimeStretcher (bool enabled, const juce::String& engineId = {});
    ~TimeStretcher();

    /** Nothing when both are unchanged; otherwise the engine is configured and reset. */
    void configure (int numChannels, double sampleRate);

    /** The ratio of the engine's output rate to the output's; other than 1, the engine writes
        into buffer (the channels one after the other, bufferSize floats in all) and its output is
        resampled linearly. Nothing when the ratio is unchanged. */
    void setResampleRatio (double ratio, float* buffer, int bufferSize);

    void reset();

    /** Audio thread. With a ratio other than 1, numOutput engine samples become
        round(numOutput / ratio) samples of each output, never more than maxOutput. */
    void process (const float* const* input, int numInput, float* const* output, int numOutput,
                  int maxOutput = std::numeric_limits<int>::max()) noexcept;

    /** Resets the engine and feeds it input from the given channels (at most 512 samples at a
        time, at that ratio of input to output, the output dropped) until its latency is covered
        or numAvailable samples are used; returns the input samples consumed. */
    int prefill (const float* const* input, int numAvailable, double ratio);

    timestretch_engine_base* getEngine() const noexcept { return engine.get(); }
    double getResampleRatio() const noexcept { return resampleRatio; }
    bool isEnabled() const noexcept { return enabled; }

private:
    juce::CriticalSection lock;
    bool enabled = true;
    std::unique_ptr<timestretch_engine_base> engine;
    int numChannels = 0;
    double sampleRate = 0.0;
    double resampleRatio = 1.0;
    float* resampleBuffer = nullptr;
    int resampleBufferSize = 0;
    std::vector<float> prefillScratch;

    JUCE_DECLARE_NON_COPYABLE (TimeStretcher)
};

} // namespace vezu
