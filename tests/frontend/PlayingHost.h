// A host that plays the product (the processor itself or the built bundle through JUCE's VST3
// hosting): an audio thread renders a signal (a sine unless told otherwise) through processBlock
// in real time while the test's thread runs the message loop and edits, as a DAW does. It records
// the output, which blocks came out as their input, and the allocator calls of the blocks it was
// told to count.
#pragma once

#include "FrontendTestSupport.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <chrono>
#include <functional>
#include <thread>

namespace vezu::test
{

class PlayingHost
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int defaultBlockSize = 256;
    static constexpr float amplitude = 0.25f;
    static constexpr double frequency = 110.0;

    /** Audio thread, before each block: may add MIDI (the buffer has room) or set parameters. */
    using BlockHook = std::function<void (int block, juce::MidiBuffer& midi)>;

    /** Audio thread: the input's sample at a position (both channels). */
    using Signal = std::function<float (juce::int64 sample)>;

    static float sine (juce::int64 sample)
    {
        return amplitude *
               (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) sample / sampleRate);
    }

    PlayingHost (juce::AudioProcessor& p, int maxSeconds, int samplesPerBlock = defaultBlockSize,
                 Signal inputSignal = sine)
        : blockSize (samplesPerBlock), signal (std::move (inputSignal)), processor (p)
    {
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (juce::AudioChannelSet::stereo());
        buses.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (buses);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        midi.ensureSize (8192);
        maxBlocks = (int) (maxSeconds * sampleRate / blockSize);
        output.assign ((size_t) (maxBlocks * blockSize), 0.0f);
        dry.assign ((size_t) maxBlocks, 0);
    }

    ~PlayingHost()
    {
        stop();
        processor.releaseResources();
    }

    const int blockSize;

    /** Set before start. */
    BlockHook hook;

    void start()
    {
        running.store (true);
        thread = std::thread ([this] { run(); });
    }

    /** Before start: the calling thread renders n blocks of the signal as fast as it can, as a
        host does that primes the plug-in, renders offline or validates it on its main thread.
        They are not recorded. */
    void prime (int numBlocks)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < numBlocks; ++b)
        {
            fillWithSignal (buffer, b);
            midi.clear();
            processor.processBlock (buffer, midi);
        }
    }

    /** In place of start, for a one-thread host: the blocks render, paced to real time, on the
        thread that calls playFor and playUntil, which runs the message loop between them. */
    void startOnThisThread()
    {
        oneThread = true;
        running.store (true);
        due = std::chrono::steady_clock::now();
    }

    void stop()
    {
        running.store (false);

        if (thread.joinable())
            thread.join();
    }

    /** Runs the message loop until the audio thread has rendered n more blocks. */
    bool playFor (int numBlocks)
    {
        const auto target = blocksDone.load() + numBlocks;
        return play ([&] { return blocksDone.load() >= target || blocksDone.load() >= maxBlocks; }, 60000);
    }

    /** Runs the message loop until the condition holds, while the audio plays on. */
    bool playUntil (const std::function<bool()>& done) { return play (done, 20000); }

    int getNumBlocks() const noexcept { return blocksDone.load(); }

    /** Allocator calls (allocations plus frees) of the blocks rendered while counting was on. */
    std::atomic<bool> counting{ false };
    int getAllocations() const noexcept { return allocations.load(); }
    int getCountedBlocks() const noexcept { return countedBlocks.load(); }

    /** Blocks whose output was, sample for sample, their input. */
    int countDryBlocks (int from, int to) const
    {
        int n = 0;

        for (int b = from; b < juce::jmin (to, blocksDone.load()); ++b)
            n += dry[(size_t) b];

        return n;
    }

    double peak (int from, int to) const
    {
        double p = 0.0;

        for (auto i = (size_t) from * blockSize; i < (size_t) juce::jmin (to, blocksDone.load()) * blockSize; ++i)
            p = juce::jmax (p, (double) std::abs (output[i]));

        return p;
    }

    /** The largest change from one output sample to the next (the last sample of the block
        before the range included): a step the signal makes that its own slope does not. */
    double largestStep (int from, int to) const
    {
        double step = 0.0;
        const auto first = (size_t) juce::jmax (1, from * blockSize);

        for (auto i = first; i < (size_t) juce::jmin (to, blocksDone.load()) * blockSize; ++i)
            step = juce::jmax (step, (double) std::abs (output[i] - output[i - 1]));

        return step;
    }

    const std::vector<float>& getOutput() const noexcept { return output; }

private:
    bool play (const std::function<bool()>& done, int timeoutMs)
    {
        if (!oneThread)
            return pumpUntil (done, timeoutMs);

        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (!done())
        {
            if (juce::Time::getMillisecondCounter() > end || blocksDone.load() >= maxBlocks)
                return done();

            renderBlock (blocksDone.load());

            // The loop between blocks is the host's idle time: it runs until the next block is due.
            do
                juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
            while (std::chrono::steady_clock::now() < due);
        }

        return true;
    }

    void run()
    {
        due = std::chrono::steady_clock::now();

        for (int b = 0; b < maxBlocks && running.load(); ++b)
        {
            renderBlock (b);
            std::this_thread::sleep_until (due);
        }
    }

    /** Both channels of the target: block b of the signal. */
    void fillWithSignal (juce::AudioBuffer<float>& target, int b) const
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto v = signal ((juce::int64) b * blockSize + i);
            target.setSample (0, i, v);
            target.setSample (1, i, v);
        }
    }

    void renderBlock (int b)
    {
        fillWithSignal (input, b);
        buffer.makeCopyOf (input, true);
        midi.clear();

        const auto count = counting.load();
        {
            ScopedAllocationCounter counter;

            if (hook)
                hook (b, midi);

            processor.processBlock (buffer, midi);

            if (count)
            {
                allocations.fetch_add (counter.getCount() + counter.getFreeCount());
                countedBlocks.fetch_add (1);
            }
        }

        bool same = true;
        for (int c = 0; c < 2 && same; ++c)
            same = std::memcmp (buffer.getReadPointer (c), input.getReadPointer (c), sizeof (float) * blockSize) == 0;

        dry[(size_t) b] = same ? 1 : 0;
        std::memcpy (output.data() + (size_t) b * blockSize, buffer.getReadPointer (0), sizeof (float) * blockSize);
        blocksDone.store (b + 1);
        due += std::chrono::microseconds ((juce::int64) (1.0e6 * blockSize / sampleRate));
    }

    juce::AudioBuffer<float> buffer{ 2, blockSize }, input{ 2, blockSize };
    juce::MidiBuffer midi;
    std::chrono::steady_clock::time_point due;
    bool oneThread = false;

    Signal signal;
    juce::AudioProcessor& processor;
    int maxBlocks = 0;
    std::vector<float> output;
    std::vector<char> dry;
    std::atomic<bool> running{ false };
    std::atomic<int> blocksDone{ 0 }, allocations{ 0 }, countedBlocks{ 0 };
    std::thread thread;
};

} // namespace vezu::test
