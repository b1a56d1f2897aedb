// Integer-sample delay line that cross-fades linearly whenever its delay changes.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

namespace vezu
{

/** A delay line of fixed power-of-two capacity (65536 for the network's fixed delay, 16384 for
    the gain effect, 1024 for an oversampler's latency); the longest delay is one sample short
    of it. A new delay does not jump: the output fades from the old read position to the new one
    over the fade length. A delay set while a fade runs (one that has produced a sample) is kept
    pending and starts the next fade when the current one ends; only the latest pending value is
    kept, and a pending delay of 0 is applied like any other: taken for "no request", a delay
    brought back to 0 during a fade (a latency that goes away) would be lost and the line would
    stay at the fade's target, out of line with the path it is aligned to.

    One line of one kind serves the network nodes and the effects. Its own description names it
    DelayLine, as the fixed delay's does, with prepareToPlay() (the nodes' crossfade step
    processCrossfadeSample is the fade inside processSample); the module tree's summary calls it
    CrossfadeDelayLine. The capacity is the user's: the line's description gives 65536 samples,
    its users' own descriptions their sizes.

    Threads: the constructor allocates (never on the audio thread). prepareToPlay(),
    setFadeLength(), setDelayTimeSeconds() and setDelayTimeSamples() may come from any thread:
    they leave the request in an atomic mailbox that the audio thread takes up at its next
    processBlock(), processSample() or reset(), so a change never lands inside a block and the
    audio thread never waits for a lock. Requests that meet in the mailbox before the audio
    thread takes them count as the latest one alone: applying each in turn would start the fade
    from a read position the first request set but no sample was ever read from, a jump.
*/
class DelayLine
{
public:
    /** Capacity in samples, rounded up to a power of two (at least 2). */
    explicit DelayLine (int capacity);

    int getCapacity() const noexcept { return static_cast<int> (buffer.size()); }
    int getMaxDelaySamples() const noexcept { return mask; }

    /** Any thread: the sample rate. 44100 until set; used to convert seconds. */
    void prepareToPlay (double newSampleRate) noexcept;
    double getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }

    /** Any thread. Samples per cross-fade; 1024 until set, 0 makes delay changes jump. A fade
        that runs longer than a new, shorter length ends on its next sample. */
    void setFadeLength (int numSamples) noexcept;

    /** The length last asked for (the audio thread takes it up at its next call). */
    int getFadeLength() const noexcept { return requestedFadeLength.load (std::memory_order_relaxed); }

    /** Any thread. Whole samples at the current sample rate, truncated toward zero. */
    void setDelayTimeSeconds (double seconds) noexcept;

    /** Any thread. Clamped to 0 ... capacity - 1. */
    void setDelayTimeSamples (int numSamples) noexcept;

    /** Audio thread: in place. */
    void processBlock (float* samples, int numSamples) noexcept;

    /** Audio thread. */
    float processSample (float input) noexcept;

    /** Audio thread: one sample of a feedback delay. Writes input + feedback x y, where y is
        what the line reads now (through a running fade), and returns the line's output. At a
        delay of 0 there is nothing to feed back yet: y is 0, as the read slot is the one being
        written. */
    float processSampleWithFeedback (float input, float feedback) noexcept
    {
        takeRequests();

        float y = readBeforeWrite (readIndex);

        if (fadeCounter >= 0)
        {
            const float k = static_cast<float> (fadeCounter) / static_cast<float> (fadeTimeSamples);
            y = (1.0f - k) * readBeforeWrite (oldReadIndex) + k * y;
        }

        return next (input + feedback * y);
    }

    /** Audio thread or prepare: silences the stored signal, keeps the delay and its positions
        (a running fade goes on over silence). */
    void clear() noexcept;

    /** Audio thread or prepare: ends any fade and drops a pending delay; the line then runs at
        the latest requested delay at once, and its next getDelaySamples() outputs are silent. */
    void reset() noexcept;

    /** Audio thread view: the delay in samples that reads use (the target of a running fade). */
    int getDelaySamples() const noexcept { return currentDelay; }
    bool isFading() const noexcept { return fadeCounter >= 0; }

private:
    static constexpr int noRequest = -1;

    void takeRequests() noexcept
    {
        if (requestedFadeLength.load (std::memory_order_relaxed) != fadeTimeSamples)
            applyFadeLength (requestedFadeLength.load (std::memory_order_relaxed));

        if (requestedDelay.load (std::memory_order_relaxed) != noRequest)
            setDelayTimeSamplesUnlocked (requestedDelay.exchange (noRequest, std::memory_order_acquire));
    }

    float readBeforeWrite (int index) const noexcept
    {
        return index == writeIndex ? 0.0f : buffer[static_cast<std::size_t> (index)];
    }

    void applyFadeLength (int newLength) noexcept;
    /** The delay change itself, on the audio thread (the mailbox stands for the lock it would
        otherwise need): clamped already; waits while a fade that has produced a sample runs,
        else starts a fade at once. */
    void setDelayTimeSamplesUnlocked (int newDelay) noexcept;
    void startFade (int newDelay) noexcept;

    /** A delay that waited for the fade to end starts the next fade. */
    void applyQueuedDelay() noexcept
    {
        if (pendingDelay != noRequest)
            startFade (pendingDelay);
    }

    float next (float input) noexcept
    {
        buffer[static_cast<std::size_t> (writeIndex)] = input;
        float output = buffer[static_cast<std::size_t> (readIndex)];

        if (fadeCounter >= 0)
        {
            const float k = static_cast<float> (fadeCounter) / static_cast<float> (fadeTimeSamples);
            output = (1.0f - k) * buffer[static_cast<std::size_t> (oldReadIndex)] + k * output;

            if (++fadeCounter >= fadeTimeSamples)
            {
                fadeCounter = -1;
                applyQueuedDelay();
            }
        }

        writeIndex = (writeIndex + 1) & mask;
        readIndex = (readIndex + 1) & mask;
        oldReadIndex = (oldReadIndex + 1) & mask;
        return output;
    }

    std::vector<float> buffer;
    int mask = 0;

    std::atomic<double> sampleRate{ 44100.0 };
    std::atomic<int> requestedDelay{ noRequest };
    std::atomic<int> requestedFadeLength{ 1024 };

    int fadeTimeSamples = 1024;
    int currentDelay = 0;
    int readIndex = 0;
    int oldReadIndex = 0;
    int writeIndex = 0;
    int fadeCounter = -1;         // -1: no fade running
    int pendingDelay = noRequest; // -1, not 0, marks "none": a pending 0 is a real request
};

} // namespace vezu
