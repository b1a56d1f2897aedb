#include "streaming/stretch/TimeStretcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace vezu;

namespace
{
std::vector<float> sine (double frequency, int length, float level = 0.5f)
{
    std::vector<float> s ((size_t) length);

    for (int i = 0; i < length; ++i)
        s[(size_t) i] = level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / 44100.0);

    return s;
}

// Rising zero crossings, placed between samples, over the span they cover.
double timeStretcherFrequencyOf (const float* x, int n)
{
    double first = -1.0, last = -1.0;
    int count = 0;

    for (int i = 1; i < n; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (i - 1) + (double) x[i - 1] / (double) (x[i - 1] - x[i]);

            if (first < 0.0)
                first = t;

            last = t;
            ++count;
        }

    return count > 1 ? 44100.0 * (count - 1) / (last - first) : 0.0;
}

double rms (const float* x, int n)
{
    double sum = 0.0;

    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * x[i];

    return std::sqrt (sum / n);
}

// An engine that counts what it is asked to do, around the default one.
struct CountingEngine : public signal_smith_stretcher
{
    static inline int numProcessCalls = 0, numInputSamples = 0;

    juce::Identifier getEngineId() const override { return "counting"; }

    void process (const float* const* in, int numInput, float* const* out, int numOutput) noexcept override
    {
        ++numProcessCalls;
        numInputSamples += numInput;
        signal_smith_stretcher::process (in, numInput, out, numOutput);
    }
};

std::unique_ptr<timestretch_engine_base> countingFactory (const juce::Identifier& id)
{
    return id == juce::Identifier ("counting") ? std::make_unique<CountingEngine>() : nullptr;
}

// An added engine that keeps only the slot contract: its configure does not reset it.
struct BareEngine : public timestretch_engine_base
{
    static inline int numConfigures = 0, numResets = 0;

    juce::Identifier getEngineId() const override { return "bare"; }
    void process (const float* const*, int, float* const* out, int numOutput) noexcept override
    {
        juce::FloatVectorOperations::clear (out[0], numOutput);
    }
    void reset() override { ++numResets; }
    void configure (int, double) override { ++numConfigures; }
    void setTranspositionFactor (double, double) override {}
    double getLatency (double) const override { return 0.0; }
};

// The amplitude of one frequency over the signal, through a Hann window.
double timeStretcherLevelAt (const float* x, int n, double frequency)
{
    double re = 0.0, im = 0.0;

    for (int i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / n);
        const double a = 2.0 * juce::MathConstants<double>::pi * frequency * i / 44100.0;
        re += w * x[i] * std::cos (a);
        im -= w * x[i] * std::sin (a);
    }

    return 4.0 * std::sqrt (re * re + im * im) / n;
}

// A 1000 Hz and an 8000 Hz sine, shifted an octave up at the tonality limit, block by block.
std::vector<float> shiftedTwoTones (double tonality)
{
    constexpr int block = 512, numBlocks = 120, latency = 4096;
    const auto low = sine (1000.0, block * numBlocks + latency, 0.25f);
    const auto high = sine (8000.0, block * numBlocks + latency, 0.25f);
    std::vector<float> input (low.size());

    for (size_t i = 0; i < input.size(); ++i)
        input[i] = low[i] + high[i];

    TimeStretcher stretcher;
    stretcher.configure (1, 44100.0);
    stretcher.setResampleBuffer (1.0, nullptr, 0);
    stretcher.setTransposition (12.0, tonality);

    const float* in[1] = { input.data() };
    const int shift = stretcher.preRoll (in, latency, 1.0);
    std::vector<float> output ((size_t) (block * numBlocks));

    for (int b = 0; b < numBlocks; ++b)
    {
        const float* blockIn[1] = { input.data() + shift + b * block };
        float* blockOut[1] = { output.data() + b * block };
        stretcher.process (blockIn, block, blockOut, block);
    }

    output.erase (output.begin(), output.begin() + 16 * block);
    return output;
}
} // namespace

// Sines keep their pitch and level at every speed, and a transposition moves only the pitch.
TEST (TimeStretcher, SinesKeepPitchAndLevelWhileStretchedAndShiftWhenTransposed)
{
    struct Case
    {
        double ratio; // input samples per output sample
        double semitones;
        double expectedFrequency;
    };

    const Case cases[] = {
        { 0.5, 0.0, 441.0 },   { 1.0, 0.0, 441.0 },   { 2.0, 0.0, 441.0 },   { 1.0, 12.0, 882.0 },
        { 0.5, 12.0, 882.0 },  { 2.0, 12.0, 882.0 },  { 1.0, -12.0, 220.5 }, { 1.0, 7.0, 660.753 },
        { 0.5, -12.0, 220.5 }, { 1.0, 0.5, 453.922 },
    };

    constexpr int block = 512, numBlocks = 300;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.ratio) + " " + juce::String (c.semitones));
        TimeStretcher stretcher;
        EXPECT_EQ (stretcher.getEngine()->getEngineId(), juce::Identifier ("signalsmith"));
        stretcher.configure (1, 44100.0);
        stretcher.setResampleBuffer (1.0, nullptr, 0);
        stretcher.setTransposition (c.semitones, 0.0);

        const int numInput = (int) std::round (block * c.ratio);
        const auto input = sine (441.0, numInput * numBlocks + 8192);
        std::vector<float> output ((size_t) (block * numBlocks));

        const float* in[1] = { input.data() };
        const int shift = stretcher.preRoll (in, 8192, c.ratio);
        EXPECT_EQ (shift, (int) std::round (stretcher.getLatency (c.ratio)));

        for (int b = 0; b < numBlocks; ++b)
        {
            const float* blockIn[1] = { input.data() + shift + b * numInput };
            float* blockOut[1] = { output.data() + b * block };
            stretcher.process (blockIn, numInput, blockOut, block);
        }

        const int skip = 16 * block;
        const int n = (int) output.size() - skip;
        EXPECT_NEAR (timeStretcherFrequencyOf (output.data() + skip, n), c.expectedFrequency,
                     c.expectedFrequency * 0.01);

        // The level holds whether the pitch moves or not.
        const double gain = 20.0 * std::log10 (rms (output.data() + skip, n) / (0.5 / std::sqrt (2.0)));
        EXPECT_NEAR (gain, 0.0, 1.0);
    }
}

TEST (TimeStretcher, LatencyAndPreRollFollowTheBlock)
{
    TimeStretcher stretcher;
    stretcher.configure (2, 44100.0);
    EXPECT_DOUBLE_EQ (stretcher.getLatency (1.0), 4096.0);
    EXPECT_DOUBLE_EQ (stretcher.getLatency (0.5), 3072.0);
    EXPECT_DOUBLE_EQ (stretcher.getLatency (2.0), 6144.0);

    // Ratios of 0 or less are held at the smallest one, never divided by.
    for (const double bad : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN() })
        EXPECT_DOUBLE_EQ (stretcher.getLatency (bad), 2048.0 + 2048.0 * TimeStretcher::minimumRatio);

    TimeStretcher counted (false);
    counted.addEngineFactory (countingFactory);
    counted.setEnabled (true, "counting");
    ASSERT_NE (dynamic_cast<CountingEngine*> (counted.getEngine()), nullptr);
    counted.configure (2, 44100.0);
    const auto input = sine (441.0, 20000);
    const float* in[2] = { input.data(), input.data() };

    CountingEngine::numProcessCalls = CountingEngine::numInputSamples = 0;
    EXPECT_EQ (counted.preRoll (in, 20000, 1.0), 4096);
    EXPECT_EQ (CountingEngine::numProcessCalls, 8);
    EXPECT_EQ (CountingEngine::numInputSamples, 4096);

    CountingEngine::numProcessCalls = CountingEngine::numInputSamples = 0;
    EXPECT_EQ (counted.preRoll (in, 20000, 0.0), 2176) << "held at the smallest ratio";
    EXPECT_EQ (CountingEngine::numProcessCalls, 5);
}

// The wrapper holds no positive ratio: only one of 0 or less (no speed at all) is read as the
// smallest the sampler plays.
TEST (TimeStretcher, EveryPositiveRatioIsTakenAsItIs)
{
    TimeStretcher counted (false);
    counted.addEngineFactory (countingFactory);
    counted.setEnabled (true, "counting");
    counted.configure (2, 44100.0);
    TimeStretcher stretcher;
    stretcher.configure (2, 44100.0);
    const auto input = sine (441.0, 20000);
    const float* in[2] = { input.data(), input.data() };

    const struct
    {
        double ratio, latency;
        int consumed;
    } cases[] = {
        { 0.03, 2048.0 + 2048.0 * 0.03, 2109 },
        { 0.01, 2048.0 + 2048.0 * 0.01, 2068 },
        { TimeStretcher::minimumRatio, 2176.0, 2176 },
        { 0.0, 2176.0, 2176 },
    };

    for (const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ (stretcher.getLatency (c.ratio), c.latency) << c.ratio;
        EXPECT_EQ (counted.preRoll (in, 20000, c.ratio), c.consumed) << c.ratio;
    }
}

// Below the limit partials are scaled by the factor, above it they move by what the limit moves;
// no limit (0, or one above half the rate) scales them all.
TEST (TimeStretcher, TheTonalityLimitShiftsThePartialsAboveItInsteadOfScalingThem)
{
    struct Case
    {
        double tonality;
        double expectedHigh; // where the 8000 Hz partial goes; 1000 Hz goes to 2000 Hz in every case
        double absentHigh;
    };

    const Case cases[] = {
        { 0.0, 16000.0, 12410.0 },
        { 0.1, 8000.0 + 4410.0, 16000.0 },
        { 0.05, 8000.0 + 2205.0, 16000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tonality);
        const auto out = shiftedTwoTones (c.tonality);
        const int n = (int) out.size();
        EXPECT_NEAR (timeStretcherLevelAt (out.data(), n, 2000.0), 0.25, 0.06);
        EXPECT_NEAR (timeStretcherLevelAt (out.data(), n, c.expectedHigh), 0.25, 0.06);
        EXPECT_LT (timeStretcherLevelAt (out.data(), n, c.absentHigh), 0.01);
        EXPECT_LT (timeStretcherLevelAt (out.data(), n, 8000.0), 0.01);
    }

    EXPECT_EQ (shiftedTwoTones (0.6), shiftedTwoTones (0.0)) << "a limit above half the rate is none";
}

TEST (TimeStretcher, EnablingChoosesTheEngine)
{
    // The built-in factory knows one engine.
    EXPECT_NE (dynamic_cast<signal_smith_stretcher*> (timestretch_engine_base::create ("signalsmith").get()), nullptr);

    for (const auto* other : { "overlap", "no such engine" })
        EXPECT_EQ (timestretch_engine_base::create (juce::Identifier (other)), nullptr) << other;

    TimeStretcher stretcher (false);
    EXPECT_FALSE (stretcher.isEnabled());

    for (const auto* unknown : { "no such engine", "overlap" })
    {
        stretcher.setEnabled (true, unknown);
        ASSERT_TRUE (stretcher.isEnabled());
        EXPECT_EQ (stretcher.getEngine()->getEngineId(), juce::Identifier (TimeStretcher::getDefaultEngineId()))
            << unknown;
        stretcher.setEnabled (false);
    }

    stretcher.addEngineFactory (countingFactory);
    stretcher.setEnabled (true, "counting");
    EXPECT_EQ (stretcher.getEngine()->getEngineId(), juce::Identifier ("counting"));
    stretcher.setEnabled (true, "overlap");
    EXPECT_EQ (stretcher.getEngine()->getEngineId(), juce::Identifier ("counting")) << "the present one stays";

    stretcher.setEnabled (false);
    EXPECT_FALSE (stretcher.isEnabled());
    EXPECT_DOUBLE_EQ (stretcher.getLatency (1.0), 0.0);
}

// The stretcher resets the engine after configuring it; the built-in engine configures itself
// for its stored channels whenever its block size is set.
TEST (TimeStretcher, AConfigureResetsTheEngineAndABlockSizeConfiguresIt)
{
    TimeStretcher stretcher (false);
    stretcher.addEngineFactory ([] (const juce::Identifier& id) -> std::unique_ptr<timestretch_engine_base>
                                { return id == juce::Identifier ("bare") ? std::make_unique<BareEngine>() : nullptr; });
    stretcher.setEnabled (true, "bare");
    ASSERT_EQ (stretcher.getEngine()->getEngineId(), juce::Identifier ("bare"));

    BareEngine::numConfigures = BareEngine::numResets = 0;
    stretcher.configure (2, 44100.0);
    EXPECT_EQ (BareEngine::numConfigures, 1);
    EXPECT_EQ (BareEngine::numResets, 1);
    stretcher.configure (2, 44100.0);
    EXPECT_EQ (BareEngine::numResets, 1) << "unchanged: nothing happens";

    // Never configured before: the block is made a power of two and the interval fits it.
    signal_smith_stretcher engine;
    engine.setBlockSize (1000, 800);
    EXPECT_EQ (engine.getBlockSamples(), 1024);
    EXPECT_EQ (engine.getIntervalSamples(), 512);
}

// A block that finds the lock held elsewhere is skipped and silenced, never left stale.
TEST (TimeStretcher, ABlockSkippedOnABusyLockIsCleared)
{
    TimeStretcher stretcher;
    stretcher.configure (2, 44100.0);
    stretcher.setResampleBuffer (1.0, nullptr, 0);

    const auto input = sine (441.0, 512);
    const float* in[2] = { input.data(), input.data() };
    std::vector<float> l (512, 0.7f), r (512, 0.7f), beyond (8, 0.7f);
    float* out[2] = { l.data(), r.data() };

    std::atomic<bool> held{ false }, release{ false };
    std::thread holder (
        [&]
        {
            // configure takes the lock; a changed shape keeps it busy long enough to be seen.
            juce::CriticalSection& lock = const_cast<juce::CriticalSection&> (stretcher.getLock());
            const juce::ScopedLock sl (lock);
            held = true;

            while (!release)
                std::this_thread::yield();
        });

    while (!held)
        std::this_thread::yield();

    stretcher.process (in, 512, out, 512);
    release = true;
    holder.join();

    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ (l[(size_t) i], 0.0f) << i;
        ASSERT_EQ (r[(size_t) i], 0.0f) << i;
    }
}

TEST (TimeStretcher, FactoriesAreAskedInTheOrderTheyWereAdded)
{
    int asked = 0;
    TimeStretcher stretcher (false);
    stretcher.addEngineFactory (
        [&] (const juce::Identifier& id) -> std::unique_ptr<timestretch_engine_base>
        {
            ++asked;
            return id == juce::Identifier ("mine") ? std::make_unique<CountingEngine>() : nullptr;
        });

    // The default factory comes first and knows the built-in id.
    stretcher.setEnabled (true, "signalsmith");
    EXPECT_EQ (asked, 0);
    EXPECT_EQ (stretcher.getEngine()->getEngineId(), juce::Identifier ("signalsmith"));

    stretcher.setEnabled (true, "mine");
    EXPECT_EQ (asked, 1);
    ASSERT_NE (dynamic_cast<CountingEngine*> (stretcher.getEngine()), nullptr);

    // A second default factory is asked again behind the custom one, to no harm.
    stretcher.addDefaultEngineFactory();
    stretcher.setEnabled (true, "signalsmith");
    EXPECT_EQ (stretcher.getEngine()->getEngineId(), juce::Identifier ("signalsmith"));
}

TEST (TimeStretcher, TheResampleBufferViewsTwoChannelsOfTheCallersMemory)
{
    TimeStretcher stretcher;
    stretcher.configure (2, 44100.0);
    std::vector<float> memory (2 * 300, 9.0f);
    EXPECT_EQ (stretcher.getResampleRatio(), 0.0) << "a new wrapper waits for its caller's ratio";

    struct Case
    {
        double ratio;
        float* memory;
        int numFloats;
        int expectedChannels, expectedSamples;
    };

    const Case cases[] = {
        { 1.0, memory.data(), 600, 0, 0 },   // no resampling: empty, whatever is handed in
        { 0.5, memory.data(), 600, 2, 300 }, // half the floats per channel
        { 0.5, memory.data(), 401, 2, 200 }, // an odd float stays unused
        { 0.5, nullptr, 600, 0, 0 },         // no memory: no view
        { 2.0, memory.data(), 600, 2, 300 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ratio);
        stretcher.setResampleBuffer (c.ratio, c.memory, c.numFloats);
        EXPECT_EQ (stretcher.getResampleRatio(), c.ratio);
        EXPECT_EQ (stretcher.getResampleBuffer().getNumChannels(), c.expectedChannels);
        EXPECT_EQ (stretcher.getResampleBuffer().getNumSamples(), c.expectedSamples);

        if (c.expectedChannels == 2)
        {
            EXPECT_EQ (stretcher.getResampleBuffer().getReadPointer (0), memory.data());
            EXPECT_EQ (stretcher.getResampleBuffer().getReadPointer (1), memory.data() + c.expectedSamples);
        }
    }

    // The engine writes into the view, and the output is its linear resampling.
    const auto input = sine (441.0, 1024);
    const float* in[2] = { input.data(), input.data() };
    std::vector<float> l (600, 7.0f), r (600, 7.0f);
    float* out[2] = { l.data(), r.data() };
    stretcher.process (in, 600, out, 600);
    EXPECT_NE (l[299], 7.0f) << "600 engine samples at ratio 2 give 300";
    EXPECT_EQ (l[300], 7.0f);
    EXPECT_NE (memory[0], 9.0f);
}
