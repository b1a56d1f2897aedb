// The convolution engine: impulse responses in and out, reloads while audio runs, shaping,
// switching, predelay and the release of replaced convolvers.
#include "dsp/convolution/ConvolutionEffectBase.h"
#include "dsp/convolution/ImpulseResponseShaping.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <random>
#include <thread>

namespace vezu
{
namespace
{

// An engine whose impulse response comes from a buffer the test hands in. The base class asks for
// it through getImpulseData, possibly while another thread renders, so each access to file goes
// through dataLock.
class TestEngine : public ConvolutionEffectBase
{
public:
    // Must be called in this destructor: once the base destructor runs, file, dataLock and the
    // getImpulseData overrides that a reload uses are already gone.
    ~TestEngine() override { stopReloads(); }

    /** A new audio file holds the response, so a reload copies either the old or the new one. */
    void setResponse (const juce::AudioBuffer<float>& buffer, double rate)
    {
        // Allocation and copying happen before the lock is taken, so a thread spinning on dataLock
        // waits for no more than a pointer swap.
        MultiChannelAudioBuffer::Ptr f (new MultiChannelAudioBuffer());
        f->loadBuffer (buffer, rate);

        const juce::SpinLock::ScopedLockType sl (dataLock);
        // After the swap f holds the previous response. The lock object was declared after f and
        // is destroyed first, so the old reference is dropped outside the lock.
        std::swap (file, f);
    }

    MultiChannelAudioBuffer::Ptr getImpulseData() override
    {
        // The pointer is copied under the lock and returned by value, so the caller keeps its own
        // reference even if setResponse swaps in another response right afterwards.
        const juce::SpinLock::ScopedLockType sl (dataLock);
        return file;
    }

    MultiChannelAudioBuffer::Ptr getImpulseData() const override
    {
        const juce::SpinLock::ScopedLockType sl (dataLock);
        return file;
    }

    // Audio-thread style rendering of a mono or stereo buffer in blocks.
    void render (juce::AudioBuffer<float>& buffer, int block)
    {
        for (int pos = 0; pos < buffer.getNumSamples(); pos += block)
        {
            // The last block is shorter when the length is no multiple of block: 1102 samples in
            // blocks of 64 give 17 full blocks and one of 14.
            const int n = std::min (block, buffer.getNumSamples() - pos);
            // A mono buffer leaves the second pointer null, which is why the real channel count
            // goes along with the array. The output replaces the input in place.
            float* channels[2] = { buffer.getWritePointer (0, pos),
                                   buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, pos) : nullptr };
            processConvolution (channels, buffer.getNumChannels(), n);
        }
    }

    // Moves the engine's fades and delay changes forward in time without feeding any signal into
    // the convolvers; the output is thrown away.
    void renderSilence (int numSamples, int block)
    {
        juce::AudioBuffer<float> silence (2, numSamples);
        silence.clear();
        render (silence, block);
    }

private:
    // Mutable because the const getImpulseData has to lock it too.
    mutable juce::SpinLock dataLock;
    MultiChannelAudioBuffer::Ptr file;
};

// White noise within 0.5 of zero, repeatable through the seed, with the channels drawn one after
// the other so that they differ. The decay is an exponent per sample: 4 / length brings the end
// down to exp (-4), about 0.018, and 0 leaves it flat. The tests also use it as an input signal.
juce::AudioBuffer<float> randomResponse (int channels, int length, unsigned seed, float decay = 0.0f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    juce::AudioBuffer<float> ir (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            ir.setSample (ch, i, dist (rng) * std::exp (-decay * static_cast<float> (i)));
    return ir;
}

// A single 1 at sample 0 of each channel. As a response it passes the input through unchanged; as
// an input it makes the output spell out the response. The length must be at least 1.
juce::AudioBuffer<float> convolutionEngineImpulse (int channels, int length)
{
    juce::AudioBuffer<float> b (channels, length);
    b.clear();
    for (int ch = 0; ch < channels; ++ch)
        b.setSample (ch, 0, 1.0f);
    return b;
}

// Wet only, unity wet gain: the output is half the convolved signal.
void prepareWet (TestEngine& engine, double rate, int block)
{
    // -100 dB is the floor at which the dry gain becomes exactly zero, so tests may compare the
    // output with the wet signal alone.
    engine.setDryGainDecibels (-100.0f);
    engine.setWetGainDecibels (0.0f);
    // Loads the response that is set at this point, so setResponse has to come before this helper.
    engine.prepareConvolution (rate, block);
    engine.resetConvolution();
    // 0.03 s is 1323 samples at 44.1 kHz, while the 20 ms fade takes 882. A measurement started
    // earlier would see the response scaled by the fade.
    engine.renderSilence (static_cast<int> (rate * 0.03), block); // past the first cross-fade
}

// One row of the impulse test: response length and block size in samples, the value given to
// setFftType, and the number of channels in the response.
struct ImpulseCase
{
    int length;
    int block;
    int fftType;
    int channels;
};

class ImpulseThroughEngine : public ::testing::TestWithParam<ImpulseCase>
{
};

TEST_P (ImpulseThroughEngine, AnImpulseReturnsTheImpulseResponse)
{
    const auto c = GetParam();
    TestEngine engine;
    // The decay follows the length, so each response ends near exp (-4) of its initial level and
    // its last taps remain well above the tolerance of 1e-5.
    const auto ir = randomResponse (c.channels, c.length, 3, 4.0f / static_cast<float> (c.length));
    engine.setResponse (ir, 44100.0);
    engine.setFftType (c.fftType);
    prepareWet (engine, 44100.0, c.block);
    EXPECT_EQ (engine.getImpulseLength(), c.length);

    // Two blocks more than the response, so the check also covers the silence that has to follow
    // the last tap.
    auto out = convolutionEngineImpulse (2, c.length + 2 * c.block);
    engine.render (out, c.block);

    for (int ch = 0; ch < 2; ++ch)
    {
        // A one-channel response has to sound on both outputs: for output 1, min (1, 0) picks
        // channel 0 again.
        const int irChannel = std::min (ch, c.channels - 1);
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            // The factor 0.5 is the halving of the wet signal at unity gain.
            const float expected = i < c.length ? 0.5f * ir.getSample (irChannel, i) : 0.0f;
            ASSERT_NEAR (out.getSample (ch, i), expected, 1e-5f) << "channel " << ch << " sample " << i;
        }
    }
}

// Short and long responses meet small and large blocks, mono and stereo. The last row has a block
// of 100, which is no power of two.
INSTANTIATE_TEST_SUITE_P (ResponsesAndBlocks, ImpulseThroughEngine,
                          ::testing::Values (ImpulseCase{ 1024, 64, 5, 2 }, ImpulseCase{ 1024, 512, 0, 2 },
                                             ImpulseCase{ 20000, 64, 0, 2 }, ImpulseCase{ 20000, 512, 5, 1 },
                                             ImpulseCase{ 300, 100, 1, 1 }));

TEST (ConvolutionEngine, BlocksLongerThanPreparedAreProcessedInPieces)
{
    TestEngine engine;
    const auto ir = randomResponse (2, 700, 12, 0.005f);
    engine.setResponse (ir, 44100.0);
    prepareWet (engine, 44100.0, 64);

    auto out = convolutionEngineImpulse (2, 1000);
    // The block length equals the buffer length, so the engine gets all 1000 samples in one call
    // although it was prepared for 64. As 1000 is no multiple of 64, the pieces cannot all be
    // full.
    engine.render (out, 1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_NEAR (out.getSample (1, i), i < 700 ? 0.5f * ir.getSample (1, i) : 0.0f, 1e-5f) << i;
}

TEST (ConvolutionEngine, AResponseAtAnotherRateIsResampledToTheEngineRate)
{
    const double irRate = 48000.0;
    const int length = 4800;
    const double frequency = 441.0;

    juce::AudioBuffer<float> ir (1, length);
    // The response itself is a sine, so its taps can be compared with a formula at the new rate
    // instead of with a second resampler.
    for (int i = 0; i < length; ++i)
        ir.setSample (0, i, 0.8f * static_cast<float> (std::sin (2.0 * M_PI * frequency * i / irRate)));

    TestEngine engine;
    engine.setResponse (ir, irRate);
    prepareWet (engine, 44100.0, 128);

    // 4800 * 44100 / 48000 = 4410 samples, the same 100 ms as before.
    const int expectedLength = static_cast<int> (std::lround (length * 44100.0 / irRate));
    EXPECT_EQ (engine.getImpulseLength(), expectedLength);

    auto out = convolutionEngineImpulse (2, expectedLength + 256);
    engine.render (out, 128);

    // The same frequency in Hz: 100 samples per period at 44.1 kHz, inside the response, not
    // delayed, and each tap scaled by 48 / 44.1, as the response has fewer taps at this rate.
    const double scale = irRate / 44100.0;
    // A step of 37 shares no factor with the period of 100 samples, so the probes spread over the
    // whole cycle. 50 samples at either end are left out, where the sine is cut off and
    // interpolation is less exact. The level 0.4 is the 0.8 of the response, halved by the engine.
    for (int i = 50; i < expectedLength - 50; i += 37)
        ASSERT_NEAR (out.getSample (0, i), 0.4 * scale * std::sin (2.0 * M_PI * frequency * i / 44100.0), 0.01)
            << "sample " << i;
    // The first four samples past the end are not checked, which leaves the interpolation room to
    // settle.
    for (int i = expectedLength + 4; i < out.getNumSamples(); ++i)
        ASSERT_NEAR (out.getSample (0, i), 0.0f, 1e-4f) << "past the resampled length, sample " << i;
}

// Finds clicks: the largest jump between neighbouring samples of one channel. The start is raised
// to at least 1 because each step reads the sample before it.
double largestStep (const juce::AudioBuffer<float>& b, int channel, int from)
{
    double step = 0.0;
    for (int i = std::max (1, from); i < b.getNumSamples(); ++i)
        step =
            std::max (step, std::abs (static_cast<double> (b.getSample (channel, i)) - b.getSample (channel, i - 1)));
    return step;
}

// Moving linearly from +0.4 to -0.4 over 882 samples adds about 0.8 / 882 = 0.0009 per sample to
// the signal's slope of 0.0063, well under the limit of 0.012. A switch without a fade at a peak
// of the sine would step by 0.8.
TEST (ConvolutionEngine, ReloadsWhileAudioRunsCrossFadeWithoutDiscontinuity)
{
    // Identity and inverted identity: a hard switch would jump by the full signal height.
    auto plus = convolutionEngineImpulse (2, 64);
    auto minus = convolutionEngineImpulse (2, 64);
    minus.applyGain (-1.0f);

    TestEngine engine;
    engine.setResponse (plus, 44100.0);
    prepareWet (engine, 44100.0, 64);

    // 44800 samples, about one second, so that many reloads fall into the run.
    const int total = 64 * 700;
    juce::AudioBuffer<float> signal (2, total);
    for (int i = 0; i < total; ++i)
        for (int ch = 0; ch < 2; ++ch)
            signal.setSample (ch, i, 0.8f * static_cast<float> (std::sin (2.0 * M_PI * 110.0 * i / 44100.0)));

    // Set by the audio thread after its last block; it ends the reload loop below.
    std::atomic<bool> audioRunning{ true };
    // While this thread runs, it alone touches signal. The test thread meanwhile changes the
    // response and reloads, which is the concurrency under test.
    std::thread audio (
        [&]
        {
            for (int pos = 0; pos < total; pos += 64)
            {
                float* channels[2] = { signal.getWritePointer (0, pos), signal.getWritePointer (1, pos) };
                engine.processConvolution (channels, 2, 64);
                std::this_thread::sleep_for (std::chrono::microseconds (1300)); // about real time
            }
            audioRunning = false;
        });

    for (int reload = 0; audioRunning.load(); ++reload)
    {
        // The polarity alternates with each reload, so a fade between two settled responses has to
        // cross the full range from one sign to the other.
        engine.setResponse (reload % 2 == 0 ? minus : plus, 44100.0);
        engine.reloadImpulseResponse();
        // Some reloads land inside the previous 20 ms fade.
        std::this_thread::sleep_for (std::chrono::milliseconds (reload % 3 == 0 ? 4 : 27));
    }
    // The samples may be read only after the join, when no block is being written any more.
    audio.join();

    // Signal slope: 0.4 * 2 pi 110 / 44100 = 0.0063 per sample; the 20 ms fades add less.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LT (largestStep (signal, ch, 0), 0.012) << "channel " << ch;
}

// Equal channels share one convolver's work; each channel must still get, bit for bit, what
// a one-channel engine gives for it, through parting inputs, resets and cross-fades.
TEST (ConvolutionEngine, EqualChannelsGiveWhatEachChannelGetsAlone)
{
    // Both ways of computing the tails have to keep the channels exact, so the whole scenario runs
    // once for each.
    for (bool background : { false, true })
    {
        // A mono response gives both channels the same taps, so equal inputs lead to equal outputs
        // and the work can be shared.
        const auto ir = randomResponse (1, 20000, 7, 0.0002f);
        TestEngine stereo, left, right;
        for (auto* e : { &stereo, &left, &right })
        {
            e->setResponse (ir, 44100.0);
            prepareWet (*e, 44100.0, 64);
        }
        // The two mono engines keep computing in place and serve as the reference in both passes.
        stereo.setUseBackgroundThread (background);

        const int total = 64 * 1500;
        auto signal = randomResponse (1, total, 8);
        juce::AudioBuffer<float> both (2, total), l (1, total), r (1, total);
        for (int i = 0; i < total; ++i)
        {
            const float x = signal.getSample (0, i);
            // Equal, parted mid-block, equal again after the reset, parted during the fade.
            const bool parted = (i >= 20000 + 7 && i < 64 * 600) || i >= 64 * 900 + 30;
            both.setSample (0, i, x);
            both.setSample (1, i, parted ? 0.5f * x : x);
        }
        // The mono engines get copies of the very same input, taken before rendering overwrites
        // it.
        l.copyFrom (0, 0, both, 0, 0, total);
        r.copyFrom (0, 0, both, 1, 0, total);

        for (int pos = 0; pos < total; pos += 64)
        {
            // Resets and reloads fall between blocks and reach all three engines at the same
            // position; otherwise their fades would not line up and an exact comparison would
            // fail.
            if (pos == 64 * 700)
                for (auto* e : { &stereo, &left, &right })
                    e->resetConvolution();
            if (pos == 64 * 800 || pos == 64 * 890)
                for (auto* e : { &stereo, &left, &right })
                    e->reloadImpulseResponse();

            float* s[2] = { both.getWritePointer (0, pos), both.getWritePointer (1, pos) };
            float* ml[1] = { l.getWritePointer (0, pos) };
            float* mr[1] = { r.getWritePointer (0, pos) };
            stereo.processConvolution (s, 2, 64);
            left.processConvolution (ml, 1, 64);
            right.processConvolution (mr, 1, 64);
        }

        for (int i = 0; i < total; ++i)
        {
            // Compared exactly, not within a tolerance: sharing work may not even change the
            // rounding.
            ASSERT_EQ (both.getSample (0, i), l.getSample (0, i))
                << "left, sample " << i << ", background " << background;
            ASSERT_EQ (both.getSample (1, i), r.getSample (0, i))
                << "right, sample " << i << ", background " << background;
        }
    }
}

TEST (ConvolutionEngine, TheAudioPathAllocatesNothing)
{
    for (bool background : { false, true })
    {
        TestEngine engine;
        engine.setResponse (randomResponse (2, 20000, 2, 0.0002f), 44100.0);
        engine.setPredelay (5.0f);
        engine.setUseBackgroundThread (background);
        prepareWet (engine, 44100.0, 64);
        // Requested before the counter starts, because loading a response may allocate. What
        // remains for the counted part is the fade.
        engine.reloadImpulseResponse(); // a cross-fade is due
        engine.setProcessInput (false);

        // Built outside the counted scope, so the buffer's own allocation does not spoil the
        // result.
        auto block = randomResponse (2, 64 * 2000, 3);
        {
            // The counted part goes through the cross-fade, the fade-out, the switch-on with its
            // fade-in, and a reset, all with predelay in use.
            test::ScopedAllocationCounter allocations;
            engine.render (block, 64);
            engine.setProcessInput (true);
            engine.render (block, 64);
            engine.resetConvolution();
            engine.render (block, 64);
            EXPECT_EQ (allocations.getCount(), 0u) << (background ? "with" : "without") << " background thread";
        }
    }
}

TEST (ConvolutionEngine, AnEmptyResponseSilencesTheWetPathAtOnce)
{
    TestEngine engine;
    engine.setResponse (convolutionEngineImpulse (2, 16), 44100.0);
    prepareWet (engine, 44100.0, 64);

    // Two channels but no samples: a valid buffer that holds nothing to convolve with.
    engine.setResponse (juce::AudioBuffer<float> (2, 0), 44100.0);
    engine.reloadImpulseResponse();
    EXPECT_EQ (engine.getImpulseLength(), 0);

    auto noise = randomResponse (2, 4096, 13);
    engine.render (noise, 64);
    // Noise went in and the dry gain is zero, so a fade from the earlier identity response would
    // leave sound in the first 882 samples. The whole range has to be exactly zero.
    EXPECT_EQ (noise.getMagnitude (0, 4096), 0.0f) << "nothing fades";
}

// A reset clears the active pair's state; a crossfade that runs goes on with the outgoing
// pair, and a switch-on leaves it running too.
TEST (ConvolutionEngine, AResetOrSwitchOnKeepsARunningCrossfade)
{
    for (const bool switchOn : { false, true })
    {
        SCOPED_TRACE (switchOn ? "switch on" : "reset");
        TestEngine engine;
        auto identity = convolutionEngineImpulse (2, 16);
        engine.setResponse (identity, 44100.0);
        prepareWet (engine, 44100.0, 64);

        juce::AudioBuffer<float> dc (2, 1024);
        // Refills the first n samples with 1 on each call, as rendering overwrites them. piece
        // refers to the memory of dc and copies nothing, so the results can be read from the start
        // of dc.
        auto renderDc = [&] (int n)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (dc.getWritePointer (ch), 1.0f, n);
            juce::AudioBuffer<float> piece (dc.getArrayOfWritePointers(), 2, n);
            engine.render (piece, 64);
        };

        if (switchOn)
        {
            engine.setProcessInput (false);
            renderDc (1024); // faded out; the convolvers still run
        }

        // All zeros but still 16 samples long, so it is faded to like any other response, whereas
        // an empty one silences the output at once. During the fade only the outgoing pair can be
        // heard.
        identity.applyGain (0.0f);
        engine.setResponse (identity, 44100.0);
        engine.reloadImpulseResponse();
        // Puts the fade 128 of its 882 samples along before the reset or switch-on arrives.
        renderDc (128);

        if (switchOn)
            engine.setProcessInput (true);
        else
            engine.resetConvolution();

        renderDc (1024);
        // After a reset the first sample should be 0.5 * (1 - 128 / 882), about 0.427: a fade
        // begun anew would give 0.5, a dropped one 0. The switch-on case checks only for sound,
        // from sample 64 on.
        if (switchOn)
            EXPECT_GT (dc.getMagnitude (64, 512), 0.0f) << "the outgoing pair sounds after the switch-on block";
        else
            EXPECT_NEAR (dc.getSample (0, 0), 0.5f * (1.0f - 128.0f / 882.0f), 1.0e-4f)
                << "the outgoing pair goes on where it was";

        // The fade then ends: from the reset 754 samples on, after the switch-on block 882.
        const int end = (switchOn ? 64 + 882 : 882 - 128) + 64;
        // end is 818 after a reset and 1010 after a switch-on, with one block of margin in both.
        // Exact zero is possible because the incoming response is all zeros and the dry gain is
        // off.
        EXPECT_EQ (dc.getMagnitude (end, 1024 - end), 0.0f) << "and the fade still ends";
    }
}

TEST (ConvolutionEngine, DryAndWetGainsMix)
{
    // For an input of 1 the output is dry + 0.5 * wet, both as linear gains. In the last row
    // -6.0206 dB is a factor of 0.5, so 0.5 + 0.25 = 0.75.
    const struct
    {
        float dry, wet, expected;
    } cases[] = {
        { -100.0f, 0.0f, 0.5f }, { 0.0f, -100.0f, 1.0f }, { 0.0f, 0.0f, 1.5f }, { -6.0206f, -6.0206f, 0.75f }
    };

    for (const auto& c : cases)
    {
        TestEngine engine;
        engine.setResponse (convolutionEngineImpulse (2, 8), 44100.0);
        engine.setDryGainDecibels (c.dry);
        engine.setWetGainDecibels (c.wet);
        engine.prepareConvolution (44100.0, 64);
        engine.resetConvolution();
        // More than the 882 samples of the first cross-fade, so the wet share has reached its full
        // level.
        engine.renderSilence (2048, 64);

        juce::AudioBuffer<float> dc (2, 64);
        for (int i = 0; i < 64; ++i)
            dc.setSample (0, i, 1.0f), dc.setSample (1, i, 1.0f);
        engine.render (dc, 64);
        EXPECT_NEAR (dc.getSample (0, 63), c.expected, 1e-3f) << c.dry << " / " << c.wet;
    }

    TestEngine engine;
    // -99.9 dB is a factor of about 0.00001: tiny, but not zero. Only the floor itself is treated
    // as off.
    engine.setDryGainDecibels (-99.9f);
    EXPECT_GT (engine.getDryGain(), 0.0f) << "just above the floor keeps a trace of the dry signal";
    engine.setDryGainDecibels (-100.0f);
    EXPECT_EQ (engine.getDryGain(), 0.0f);
}

TEST (ConvolutionEngine, AGainChangeGlidesByTheSameFactorPerSampleAtEveryRate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        TestEngine engine;
        engine.setResponse (convolutionEngineImpulse (2, 8), rate);
        engine.setDryGainDecibels (0.0f);
        engine.setWetGainDecibels (-100.0f);
        engine.prepareConvolution (rate, 64);
        // The reset comes before the gain change, so the glide starts from a settled dry gain of
        // 1.
        engine.resetConvolution();

        engine.setDryGainDecibels (-100.0f);
        juce::AudioBuffer<float> dc (1, (int) (rate * 0.05));
        for (int i = 0; i < dc.getNumSamples(); ++i)
            dc.setSample (0, i, 1.0f);
        engine.render (dc, 64);

        // The gain is multiplied before it is applied, so sample n carries 0.99 to the power n + 1
        // and sample 0 is already reduced.
        EXPECT_EQ (dc.getSample (0, 0), 0.99f) << "the first step keeps 0.99 of the gain";
        EXPECT_EQ (dc.getSample (0, 1), 0.99f * 0.99f);

        int samplesToOneOverE = 0;
        // 0.99 to the 99th power is 0.3697, still above 1/e = 0.3679; the 100th power, at index
        // 99, is 0.3660. The count is in samples, so it must be the same at each rate.
        while (dc.getSample (0, samplesToOneOverE) > std::exp (-1.0f))
            ++samplesToOneOverE;

        EXPECT_EQ (samplesToOneOverE, 99) << "0.99 to the 100th power is the first below 1/e";
        // By multiplication alone the gain would still be about 2e-10 after the 2205 samples at
        // 44.1 kHz, so exact zero shows that the glide snaps to its target.
        EXPECT_EQ (dc.getSample (0, dc.getNumSamples() - 1), 0.0f) << "the glide ends on its target";
    }
}

TEST (ConvolutionEngine, SwitchingProcessingOffFadesOutAndOnRestartsTheConvolvers)
{
    TestEngine engine;
    engine.setResponse (randomResponse (2, 4000, 8, 0.001f), 44100.0);
    prepareWet (engine, 44100.0, 64);

    juce::AudioBuffer<float> noise = randomResponse (2, 44100 / 5, 9);
    engine.setProcessInput (false);
    engine.render (noise, 64);

    // The fade-out lasts 60 ms, 2646 samples at 44.1 kHz, plus one block of margin.
    const int fadeEnd = 44100 * 60 / 1000 + 64;
    EXPECT_GT (noise.getMagnitude (0, 0, 64), 0.0f) << "the wet signal fades, it does not stop";
    EXPECT_EQ (noise.getMagnitude (0, fadeEnd, noise.getNumSamples() - fadeEnd), 0.0f);
    EXPECT_FALSE (engine.isProcessingInput());

    engine.setProcessInput (true);
    auto out = convolutionEngineImpulse (2, 4096);
    // Takes the impulse out again, which leaves a silent input: any output would have to come from
    // noise that the convolvers kept from before the switch.
    out.setSample (0, 0, 0.0f);
    out.setSample (1, 0, 0.0f);
    engine.render (out, 64);
    EXPECT_EQ (out.getMagnitude (0, 4096), 0.0f) << "no old tail comes back after switching on";
}

TEST (ConvolutionEngine, AOneChannelBlockConvolvesChannelZeroAlsoDuringACrossFade)
{
    TestEngine engine;
    auto left = convolutionEngineImpulse (2, 4);
    left.setSample (1, 0, 0.0f);
    left.setSample (1, 3, 1.0f); // the right response would show as a 3-sample echo
    engine.setResponse (left, 44100.0);
    prepareWet (engine, 44100.0, 64);
    // Starts a fade between two identical pairs. Their shares add up to one, so the level has to
    // stay at 0.25 throughout, and the mono path is tested while both pairs run.
    engine.reloadImpulseResponse(); // the same response again, cross-faded

    juce::AudioBuffer<float> mono (1, 2048);
    for (int i = 0; i < 2048; ++i)
        mono.setSample (0, i, 0.5f);
    engine.render (mono, 64);
    for (int i = 0; i < 2048; ++i)
        ASSERT_NEAR (mono.getSample (0, i), 0.25f, 1e-5f) << i;
}

TEST (ConvolutionEngine, SwitchingBackWithinTheFadeRestartsItInTheNewDirection)
{
    TestEngine engine;
    engine.setResponse (convolutionEngineImpulse (2, 1), 44100.0);
    prepareWet (engine, 44100.0, 64);

    juce::AudioBuffer<float> ones (2, 64 * 40);
    for (int i = 0; i < ones.getNumSamples(); ++i)
        ones.setSample (0, i, 1.0f), ones.setSample (1, i, 1.0f);

    engine.setProcessInput (false);
    juce::AudioBuffer<float> part (2, 64 * 10);
    part.makeCopyOf (ones);
    // makeCopyOf gave part the full length of ones; this cuts it back to 640 samples and keeps
    // their content.
    part.setSize (2, 640, true);
    engine.render (part, 64); // 640 of 2646 samples of the fade-out
    // The level has to lie between 0.3 and 0.5: the fade has begun but is far from its end when
    // the direction changes.
    const float reached = part.getSample (0, 639);
    EXPECT_LT (reached, 0.5f);
    EXPECT_GT (reached, 0.3f);

    engine.setProcessInput (true);
    auto rest = ones;
    engine.render (rest, 64);
    // The fade-in does not pick up at the level reached, which was above 0.3, but begins at zero.
    EXPECT_NEAR (rest.getSample (0, 0), 0.0f, 1e-6f) << "the fade-in starts from silence";
    // The fade-in rises with the square of time. At sample 2559 of 2646 that gives 0.5 * 0.935 =
    // 0.468, where a linear rise would give 0.484 and miss the tolerance.
    EXPECT_NEAR (rest.getSample (0, 2559), 0.5f * std::pow (2559.0f / 2646.0f, 2.0f), 0.01f);
}

TEST (ConvolutionEngine, PredelayDelaysTheWetSignalUpTo4095SamplesAt48kHzAndAsLongAtItsMultiples)
{
    // Set before prepare, so the delay must follow the rate that prepare brings.
    const struct
    {
        float milliseconds;
        double sampleRate;
        int expectedSamples;
    } cases[] = { { 10.0f, 44100.0, 441 },     { 10.0f, 48000.0, 480 },     { 500.0f, 44100.0, 4095 },
                  { 0.0f, 44100.0, 0 },        { 40.0f, 192000.0, 7680 },   { 80.0f, 96000.0, 7680 },
                  { 500.0f, 48000.0, 4095 },   { 500.0f, 88200.0, 8191 },   { 500.0f, 96000.0, 8191 },
                  { 500.0f, 192000.0, 16383 }, { 500.0f, 384000.0, 32767 }, { 500.0f, 768000.0, 32767 } };

    for (const auto& c : cases)
    {
        TestEngine engine;
        // The response is given at the engine's own rate, so its single tap is not resampled and
        // the peak marks the delay exactly.
        engine.setResponse (convolutionEngineImpulse (2, 1), c.sampleRate);
        engine.setPredelay (c.milliseconds);
        prepareWet (engine, c.sampleRate, 64);
        // The delay line's own change fade, as long at every rate.
        engine.renderSilence (1024 * ConvolutionEffectBase::predelayRateFactor (c.sampleRate), 64);

        // Longer than the largest delay in the table, 32767 samples, so the peak still falls
        // inside the buffer.
        auto out = convolutionEngineImpulse (2, 40000);
        engine.render (out, 64);
        int peak = 0;
        for (int i = 0; i < out.getNumSamples(); ++i)
            if (std::abs (out.getSample (0, i)) > std::abs (out.getSample (0, peak)))
                peak = i;
        EXPECT_EQ (peak, c.expectedSamples) << c.milliseconds << " ms";
        EXPECT_NEAR (out.getSample (0, peak), 0.5f, 1e-5f);
    }
}

TEST (ConvolutionEngine, ReplacedConvolversAreReleasedWithoutTheBackgroundSwitch)
{
    // The count covers all engines in the process, so the test compares with the number found at
    // its start.
    const int before = MultithreadedConvolver::getNumLiveInstances();
    {
        TestEngine engine;
        ASSERT_FALSE (engine.isUsingBackgroundThread());
        engine.setResponse (randomResponse (2, 2000, 1), 44100.0);
        prepareWet (engine, 44100.0, 64);

        for (int i = 0; i < 20; ++i)
        {
            engine.reloadImpulseResponse();
            // 1102 samples against the fade's 882, so each replaced pair is out of use before the
            // next reload.
            engine.renderSilence (44100 / 40, 64); // the 20 ms cross-fade completes
        }

        // Released convolvers may disappear later than the render call that retires them, so the
        // count is polled, for up to 4000 * 5 ms = 20 s. The loop ends as soon as one pair is
        // left.
        for (int i = 0; i < 4000 && MultithreadedConvolver::getNumLiveInstances() > before + 2; ++i)
            juce::Thread::sleep (5);
        EXPECT_EQ (MultithreadedConvolver::getNumLiveInstances(), before + 2) << "only the active pair is alive";
        EXPECT_EQ (engine.getAttachedThread(), nullptr);
    }
    EXPECT_EQ (MultithreadedConvolver::getNumLiveInstances(), before);
}

TEST (ConvolutionEngine, BackgroundTailsGiveTheSameOutputAndFollowNonRealtimeMode)
{
    const auto ir = randomResponse (2, 20000, 5, 0.0002f);
    TestEngine inPlace, threaded;
    for (auto* e : { &inPlace, &threaded })
    {
        e->setResponse (ir, 44100.0);
        prepareWet (*e, 44100.0, 64);
    }

    // Switched on after the response is loaded, so convolvers that already exist have to be
    // attached to the thread as well.
    threaded.setUseBackgroundThread (true);
    ASSERT_EQ (threaded.getAttachedThread(), &threaded.getBackgroundThread());

    auto a = randomResponse (2, 44100, 6);
    auto b = a;
    inPlace.render (a, 64);
    threaded.render (b, 64);
    // Exact equality: moving the tails to another thread may change neither the timing nor the
    // rounding of the output.
    for (int i = 0; i < a.getNumSamples(); ++i)
        ASSERT_EQ (a.getSample (1, i), b.getSample (1, i)) << i;

    // Offline rendering detaches the convolvers although the background switch stays on; returning
    // to real time attaches them again without another call.
    threaded.onNonRealtimeChange (true);
    EXPECT_EQ (threaded.getAttachedThread(), nullptr);
    threaded.reloadImpulseResponse();
    EXPECT_EQ (threaded.getAttachedThread(), nullptr) << "a reload while offline computes in place too";
    threaded.onNonRealtimeChange (false);
    EXPECT_EQ (threaded.getAttachedThread(), &threaded.getBackgroundThread());
    threaded.setUseBackgroundThread (false);
    EXPECT_EQ (threaded.getAttachedThread(), nullptr);
    // Detaching the convolvers does not stop the thread itself.
    EXPECT_TRUE (threaded.getBackgroundThread().isThreadRunning());
}

TEST (ConvolutionEngine, RequestsBeforePrepareAreIgnoredAndAsyncRequestsRunOnTheMessageThread)
{
    TestEngine engine;
    engine.setResponse (convolutionEngineImpulse (1, 100), 44100.0);
    // Even a synchronous request does nothing here, as no rate or block size is known yet. The
    // response is picked up by prepareConvolution below.
    engine.triggerReload (juce::sendNotificationSync);
    EXPECT_EQ (engine.getImpulseLength(), 0);

    engine.prepareConvolution (44100.0, 64);
    EXPECT_EQ (engine.getImpulseLength(), 100);

    engine.setResponse (convolutionEngineImpulse (1, 300), 44100.0);
    engine.triggerReload (juce::sendNotificationAsync);
    engine.triggerReload (juce::sendNotificationAsync);
    // The asynchronous requests must not have reloaded anything inside the call; the old length
    // holds until the message loop runs.
    EXPECT_EQ (engine.getImpulseLength(), 100);
    // The reload runs on a tick of the shared updater, which a busy machine may deliver late.
    for (int i = 0; i < 2000 && engine.getImpulseLength() != 300; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (engine.getImpulseLength(), 300);
}

TEST (ImpulseShaping, BogusSourceRatesNeitherCrashNorExplode)
{
    const auto ir = randomResponse (1, 100, 1);
    // Zero, negative and NaN rates leave the length as it is. The rate 1e-12 asks for about 4e18
    // samples, far more than an int holds, and has to end at maxLength. The last row is a regular
    // one: 100 * 44100 / 88200 = 50.
    const struct
    {
        double sourceRate;
        int expectedLength;
    } cases[] = {
        { 0.0, 100 }, { -48000.0, 100 }, { std::nan (""), 100 }, { 1e-12, impulse::maxLength }, { 88200.0, 50 }
    };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> out;
        impulse::resample (ir, c.sourceRate, 44100.0, out);
        // The source has one channel, yet the result has two.
        EXPECT_EQ (out.getNumChannels(), 2);
        EXPECT_EQ (out.getNumSamples(), c.expectedLength) << c.sourceRate;
    }
}

// A 48 kHz response resampled to the processing rate: the same gain and phase at every
// frequency a cabinet or room shapes, so a preset sounds the same at every rate.
TEST (ImpulseShaping, AResampledResponseKeepsItsFrequencyResponse)
{
    // Decaying resonances, a cabinet's kind of response: little above 6 kHz, where the
    // interpolation is least exact. The right channel starts with a spike, as a room's direct
    // sound does: the interpolated curve rises before it, and what it holds there must not be
    // lost.
    constexpr double sourceRate = 48000.0;
    // Indexed by channel, then by mode. decaySamples is the time to fall to 1/e, counted at the
    // source rate.
    const struct
    {
        double hz, gain, decaySamples;
    } modes[2][3] = { { { 90.0, 0.05, 900.0 }, { 700.0, 0.3, 300.0 }, { 2600.0, 0.4, 150.0 } },
                      { { 150.0, 0.08, 700.0 }, { 1200.0, 0.2, 250.0 }, { 4300.0, 0.3, 120.0 } } };
    juce::AudioBuffer<float> ir (2, 4800);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < ir.getNumSamples(); ++i)
        {
            double x = 0.0;
            for (const auto& m : modes[ch])
                x += m.gain * std::exp (-i / m.decaySamples) * std::sin (2.0 * M_PI * m.hz * i / sourceRate);
            ir.setSample (ch, i, static_cast<float> (x));
        }
    ir.setSample (1, 0, 0.9f);

    // One term of a Fourier transform, for a frequency in Hz at the given rate. The sum is not
    // divided by the length, so it agrees between rates only if the resampler scales the taps by
    // source rate over target rate.
    const auto responseAt = [] (const juce::AudioBuffer<float>& b, int channel, double rate, double hz)
    {
        std::complex<double> sum;
        for (int i = 0; i < b.getNumSamples(); ++i)
            sum += static_cast<double> (b.getSample (channel, i)) * std::polar (1.0, -2.0 * M_PI * hz * i / rate);
        return sum;
    };

    for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        juce::AudioBuffer<float> out;
        impulse::resample (ir, sourceRate, rate, out);

        // The spike's rise before the start is what is least exact above a few kHz.
        const struct
        {
            double hz, decibels, error;
        } checks[] = { { 100.0, 0.1, 0.01 }, { 1000.0, 0.1, 0.01 }, { 2000.0, 0.25, 0.05 }, { 5000.0, 0.4, 0.12 } };

        for (const auto& c : checks)
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto expected = responseAt (ir, ch, sourceRate, c.hz);
                const auto actual = responseAt (out, ch, rate, c.hz);
                // Compares the magnitudes only, in decibels; the check after it includes the
                // phase.
                EXPECT_NEAR (juce::Decibels::gainToDecibels (std::abs (actual) / std::abs (expected)), 0.0, c.decibels)
                    << rate << " Hz, channel " << ch << ", at " << c.hz << " Hz";
                // A late response would turn the phase: two source samples are 15 degrees at 1 kHz.
                EXPECT_LT (std::abs (actual - expected), c.error * std::abs (expected))
                    << rate << " Hz, channel " << ch << ", at " << c.hz << " Hz";
            }
    }

    // Responses the lead uses up: an impulse stays at the start, weighed by the ratio, with the
    // rise before it added.
    for (const int length : { 1, 2 })
    {
        juce::AudioBuffer<float> impulse (1, length);
        impulse.clear();
        impulse.setSample (0, 0, 1.0f);
        juce::AudioBuffer<float> out;
        impulse::resample (impulse, sourceRate, 96000.0, out);
        ASSERT_EQ (out.getNumSamples(), 2 * length);
        for (int ch = 0; ch < 2; ++ch)
        {
            // The ratio 48000 / 96000 gives the impulse a weight of 0.5; what the curve holds
            // before the start is added, so the first sample has to exceed that.
            EXPECT_GT (out.getSample (ch, 0), 0.5f) << length;
            for (int i = 1; i < out.getNumSamples(); ++i)
                EXPECT_LT (std::abs (out.getSample (ch, i)), out.getSample (ch, 0)) << length << ", sample " << i;
        }
    }
}

TEST (ImpulseShaping, DampingPullsTheEndTowardsTheDampingLevel)
{
    // The factor at the end is damping + (1 - damping) * exp (-4): 1 changes nothing, 0 leaves
    // 0.018 and 0.5 leaves 0.509.
    const struct
    {
        float damping;
        float lastFactor;
    } cases[] = { { 1.0f, 1.0f }, { 0.0f, std::exp (-4.0f) }, { 0.5f, 0.5f + 0.5f * std::exp (-4.0f) } };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> ones (2, 1000);
        for (int i = 0; i < 1000; ++i)
            ones.setSample (0, i, 1.0f), ones.setSample (1, i, 1.0f);
        impulse::applyDamping (ones, c.damping);
        EXPECT_FLOAT_EQ (ones.getSample (0, 0), 1.0f);
        EXPECT_NEAR (ones.getSample (1, 999), c.lastFactor, 1e-3f) << c.damping;
    }
}

TEST (ImpulseShaping, HiCutBelow20kHzRemovesHighFrequenciesTowardsTheEnd)
{
    const auto noise = randomResponse (2, 8192, 4);

    auto untouched = noise;
    // At 20 kHz the filter is bypassed altogether, so the samples must be identical and not merely
    // close.
    impulse::applyHiCut (untouched, 20000.0, 44100.0);
    for (int i = 0; i < 8192; ++i)
        ASSERT_EQ (untouched.getSample (0, i), noise.getSample (0, i));

    auto cut = noise;
    impulse::applyHiCut (cut, 500.0, 44100.0);
    // Sums the squared differences between neighbours on channel 0 within [from, to). It starts
    // one sample late so as not to read before the range.
    auto highBandEnergy = [] (const juce::AudioBuffer<float>& b, int from, int to)
    {
        double e = 0.0; // first difference as a crude high-pass
        for (int i = from + 1; i < to; ++i)
            e += std::pow (b.getSample (0, i) - b.getSample (0, i - 1), 2.0);
        return e;
    };
    // At the start the cut-off is still close to 20 kHz, so the energy may differ by 35 percent at
    // most. Near the end, at 500 Hz, less than one percent may remain.
    EXPECT_NEAR (highBandEnergy (cut, 0, 64), highBandEnergy (noise, 0, 64), 0.35 * highBandEnergy (noise, 0, 64))
        << "the sweep starts at 20 kHz";
    EXPECT_LT (highBandEnergy (cut, 7000, 8192), 0.01 * highBandEnergy (noise, 7000, 8192));
}

TEST (ImpulseShaping, CleaningKeepsOnlyNormalSamplesAboveTheFloor)
{
    juce::AudioBuffer<float> b (1, 6);
    // In order: a subnormal number, infinity, NaN, a normal number below the floor, an ordinary
    // negative sample and zero. Only the fifth may survive, which also shows that the floor
    // applies to the magnitude and not to the signed value.
    const float values[] = { 1e-40f, std::numeric_limits<float>::infinity(), NAN, 1e-10f, -0.25f, 0.0f };
    for (int i = 0; i < 6; ++i)
        b.setSample (0, i, values[i]);
    impulse::cleanSamples (b);
    // NaN compares unequal to everything, itself included, so this check fails if one is left
    // behind.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (b.getSample (0, i), i == 4 ? -0.25f : 0.0f) << i;
}

} // namespace
} // namespace vezu
