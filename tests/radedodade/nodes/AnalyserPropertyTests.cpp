// The analyser property objects: how they correct their properties and size their buffers, the
// spectrum they make of known sines, and the paths they build from small buffers.

#include "radedodade/nodes/analyse/AnalyserHelpers.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace radedodade::analyse
{
namespace
{

using vezu::SimpleRingBuffer;

/** A buffer with the property object of the type installed, as a writer asks for it. */
SimpleRingBuffer::Ptr makeBuffer (int type)
{
    // Registration comes before the type id is set, because an index without a registered type
    // yields no property object. The call is repeated for each buffer, so it has to tolerate types
    // that are already known.
    Helpers::registerPropertyObjectTypes();
    SimpleRingBuffer::Ptr rb = new SimpleRingBuffer();
    rb->setPropertyTypeId (type);
    rb->refreshPropertyObject();
    return rb;
}

// Wraps the values in a var holding an array, the form in which DecibelRange takes and returns its
// lower and upper limit.
juce::var numbers (std::initializer_list<double> values)
{
    juce::Array<juce::var> a;

    for (auto v : values)
        a.add (v);

    return a;
}

// The kind of the expected value picks the comparison: arrays element by element, strings as text,
// everything else as a number. A bool therefore counts as 0 or 1, and a float such as 0.1f still
// matches its double within the tolerance.
void expectSameValue (const juce::var& actual, const juce::var& expected)
{
    if (auto* e = expected.getArray())
    {
        // getArray gives null for a var that is no array. The assertion after it leaves this
        // helper before the pointer is used, but the calling test goes on.
        auto* a = actual.getArray();
        ASSERT_NE (a, nullptr);
        ASSERT_EQ (a->size(), e->size());

        for (int i = 0; i < e->size(); ++i)
            EXPECT_NEAR ((double) (*a)[i], (double) (*e)[i], 1.0e-6);
    }
    else if (expected.isString())
    {
        EXPECT_EQ (actual.toString(), expected.toString());
    }
    else
    {
        EXPECT_NEAR ((double) actual, (double) expected, 1.0e-6);
    }
}

TEST (AnalyserProperties, EachTypeCorrectsWhatItIsGivenAndSizesItsBuffer)
{
    // A row sets id to value, then reads readId. The two differ where the effect on another
    // property matters: an Overlap of 0.5 leaves BufferLength at 8192 although the buffer itself
    // grows.
    struct Case
    {
        int type;
        const char* id;
        juce::var value;
        const char* readId;
        juce::var expected;
        int numChannels, numSamples;
    };

    // Lengths are limited to 1024 ... 32768 for 3001, 128 ... 65536 for 3002 and 512 ... 32768 for
    // 3003. The overlap adds its share of the window to the buffer: 8192 x 1.5 = 12288, and the
    // limited 0.875 gives 8192 x 1.875 = 15360. An upper decibel limit below the lower one is
    // raised to it, while a range of the wrong shape falls back to -100 ... 0. Window names are
    // matched with their case.
    const Case cases[] = {
        { 3001, "BufferLength", 100, "BufferLength", 1024, 1, 1024 },
        { 3001, "BufferLength", 50000, "BufferLength", 32768, 1, 32768 },
        { 3001, "BufferLength", 5000, "BufferLength", 5000, 1, 5000 },
        { 3001, "NumChannels", 2, "NumChannels", 1, 1, 8192 },
        { 3001, "Overlap", 0.5, "BufferLength", 8192, 1, 12288 },
        { 3001, "Overlap", 2.0, "Overlap", 0.875f, 1, 15360 },
        { 3001, "WindowType", "Hann", "WindowType", "Hann", 1, 8192 },
        { 3001, "WindowType", "hann", "WindowType", "Blackman Harris", 1, 8192 },
        { 3001, "DecibelRange", numbers ({ -60, -80 }), "DecibelRange", numbers ({ -60, -60 }), 1, 8192 },
        { 3001, "DecibelRange", numbers ({ -50 }), "DecibelRange", numbers ({ -100, 0 }), 1, 8192 },
        { 3001, "DecibelRange", "-50", "DecibelRange", numbers ({ -100, 0 }), 1, 8192 },
        { 3001, "YGamma", 0, "YGamma", 0.1f, 1, 8192 },
        { 3001, "YGamma", 100, "YGamma", 32, 1, 8192 },
        { 3001, "Decay", 1, "Decay", 0.99999f, 1, 8192 },
        { 3001, "UsePeakDecay", 1, "UsePeakDecay", true, 1, 8192 },
        { 3002, "NumChannels", 3, "NumChannels", 2, 2, 8192 },
        { 3002, "BufferLength", 100, "BufferLength", 128, 1, 128 },
        { 3002, "BufferLength", 100000, "BufferLength", 65536, 1, 65536 },
        { 3003, "NumChannels", 1, "NumChannels", 2, 2, 512 },
        { 3003, "BufferLength", 40000, "BufferLength", 32768, 2, 32768 },
        { 3003, "BufferLength", 100, "BufferLength", 512, 2, 512 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " " + c.id + " " + c.value.toString());
        // A new buffer for each row keeps the other properties at their defaults, on which the
        // expected sizes rest.
        auto rb = makeBuffer (c.type);
        ASSERT_EQ (rb->getPropertyObject()->getClassIndex(), c.type);
        EXPECT_EQ (rb->getUsageText(), c.type == 3001 ? "Process FFT buffer" : "") << "the spectrum labels its buffer";

        rb->setProperty (c.id, c.value);

        // The property and the real buffer size are checked separately, since a corrected property
        // that never reached the buffer would pass the first check alone.
        expectSameValue (rb->getProperty (c.readId), c.expected);
        EXPECT_EQ (rb->getNumChannels(), c.numChannels);
        EXPECT_EQ (rb->getNumSamples(), c.numSamples);
    }
}

TEST (AnalyserProperties, AFreshSpectrumListsItsNinePropertiesWithTheirValues)
{
    // The object stands alone here, without a ring buffer, so the values listed are its own start
    // values.
    Helpers::FFT fft;

    const std::pair<const char*, juce::var> expected[] = {
        { "BufferLength", 8192 },
        { "WindowType", "Blackman Harris" },
        { "Overlap", 0 },
        { "DecibelRange", numbers ({ -100, 0 }) },
        { "UsePeakDecay", false },
        { "UseDecibelScale", true },
        { "YGamma", 1 },
        { "Decay", 0.7f },
        { "UseLogarithmicFreqAxis", true },
    };

    const auto ids = fft.getPropertyList();
    // Stops the test on a different count, because the loop below pairs the lists by index. The
    // order of the properties is thus part of what is checked.
    ASSERT_EQ (ids.size(), 9);

    for (int i = 0; i < 9; ++i)
    {
        SCOPED_TRACE (expected[i].first);
        EXPECT_EQ (ids[i].toString(), expected[i].first);
        expectSameValue (fft.getProperty (ids[i]), expected[i].second);
    }

    // The oscilloscope stores its start size, so a data slot can follow both.
    Helpers::Oscilloscope osc;
    EXPECT_EQ (osc.getPropertyList(), juce::Array<juce::Identifier> ({ "BufferLength", "NumChannels" }));
    EXPECT_EQ ((int) osc.getProperty ("BufferLength"), 8192);
    EXPECT_EQ ((int) osc.getProperty ("NumChannels"), 1);

    // An index nobody registered gives null and not some default object, so callers have to check
    // the result.
    EXPECT_EQ (SimpleRingBuffer::createPropertyObject (1234, nullptr), nullptr);
}

//==============================================================================
struct SpectrumTest : public ::testing::Test
{
    static constexpr double sampleRate = 44100.0;

    /** A sine centred on the bin, continuing over the whole buffer. */
    static juce::AudioSampleBuffer sine (int numSamples, int fftSize, int bin, float amplitude = 1.0f)
    {
        juce::AudioSampleBuffer b (1, numSamples);

        // The phase is computed from the index in double precision rather than summed up, so no
        // error builds up over long buffers. A bin of 100 makes 100 whole cycles in fftSize
        // samples, which keeps the sine on one bin even with the rectangular window.
        for (int i = 0; i < numSamples; ++i)
            b.setSample (0, i,
                         amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * bin * (double) i /
                                                       (double) fftSize));

        return b;
    }

    // A new JUCE buffer holds undefined samples, so the clear is needed. It also marks the buffer
    // as cleared, a state the transform has to cope with on its input.
    static juce::AudioSampleBuffer silence (int numSamples)
    {
        juce::AudioSampleBuffer b (1, numSamples);
        b.clear();
        return b;
    }

    // Searches the first n samples of channel 0, so n must not exceed the buffer's length. Among
    // equal maxima the first one wins.
    static int loudestPosition (const juce::AudioSampleBuffer& b, int n)
    {
        const float* d = b.getReadPointer (0);
        return (int) (std::max_element (d, d + n) - d);
    }

    // Looks the object up on each call instead of keeping a reference, because a test may replace
    // rb. The cast holds as long as rb has type 3001.
    Helpers::FFT& fft() { return *dynamic_cast<Helpers::FFT*> (rb->getPropertyObject().get()); }

    // GoogleTest builds a new fixture for each test, so each one starts with default properties
    // and an empty spectrum memory.
    SimpleRingBuffer::Ptr rb = makeBuffer (3001);
};

TEST_F (SpectrumTest, ASineOnABinShowsAtItsPositionAtMinusSixDecibels)
{
    // With no decay the result is that of the current call alone, so nothing of the previous
    // window's spectrum reaches the next round.
    rb->setProperty ("Decay", 0.0);

    for (const char* window : { "Blackman Harris", "Rectangle", "Hann" })
    {
        SCOPED_TRACE (window);
        rb->setProperty ("WindowType", window);

        // The transform writes its spectrum over its input, so each window needs a newly made
        // sine.
        auto b = sine (8192, 8192, 100);
        fft().transformReadBuffer (b);

        // Position k holds bin k + 1.
        EXPECT_EQ (loudestPosition (b, 8192), 99);
        // A full-scale sine has a magnitude of N / 2 in its bin, so dividing by N gives 0.5, or
        // -6.02 dB. All three windows must reach it, which means their own gain is evened out: a
        // plain Hann window would halve the value again, to about -12 dB.
        EXPECT_NEAR (juce::Decibels::gainToDecibels (b.getSample (0, 99)), -6.02f, 0.05f);
        EXPECT_FALSE (b.hasBeenCleared());
    }
}

// The transform is the dependency's real-only FFT: position k holds |X(k + 1)| / N to the bit.
TEST_F (SpectrumTest, TheMagnitudesAreThoseOfTheDependencysTransform)
{
    rb->setProperty ("Decay", 0.0);
    // The rectangular window and a decay of 0 leave the bare magnitudes, without which an exact
    // comparison would be impossible.
    rb->setProperty ("WindowType", "Rectangle");

    for (const int size : { 256, 1024 })
    {
        // Seeding with the size makes the noise the same on each run, so a failing bin can be
        // reproduced.
        juce::Random random (size);
        juce::AudioSampleBuffer b (1, size);
        for (int i = 0; i < size; ++i)
            b.setSample (0, i, random.nextFloat() * 2.0f - 1.0f);

        // The real-only transform works in place and needs twice the room: the first half takes
        // the samples, and the result comes back as interleaved real and imaginary parts.
        std::vector<float> work ((size_t) size * 2, 0.0f);
        std::copy (b.getReadPointer (0), b.getReadPointer (0) + size, work.begin());
        // The constructor takes the order, not the size: 256 points are order 8, 1024 points order
        // 10.
        juce::dsp::FFT reference (juce::roundToInt (std::log2 (size)));
        reference.performRealOnlyForwardTransform (work.data(), true);

        fft().transformReadBuffer (b);

        // Bin 0 has no position in the spectrum, and the loop ends before the Nyquist bin. The
        // buffer is shorter than the BufferLength of 8192 still set, so the transform must take
        // its size from the buffer it is given.
        for (int k = 1; k < size / 2; ++k)
        {
            const float re = work[(size_t) (2 * k)], im = work[(size_t) (2 * k + 1)];
            // The comparison has no tolerance, so the formula matters down to its rounding;
            // another way to take the magnitude, such as std::hypot, could differ in the last bit.
            ASSERT_EQ (b.getSample (0, k - 1), std::sqrt (re * re + im * im) * (1.0f / (float) size))
                << size << " points, bin " << k;
        }
    }
}

TEST_F (SpectrumTest, TheSpectrumDecaysOverCallsOrHoldsItsPeak)
{
    struct Case
    {
        bool peak;
        double decay;
        float afterSine, afterSilence, afterSecondSilence;
    };

    // The sine enters at 0.5. Smoothing mixes old x decay + new x (1 - decay): with 0.5 that is
    // 0.25, then 0.125 and 0.0625 in silence. Peak mode takes the new value at once if it is
    // larger and otherwise lets the old one shrink: 0.5, then 0.5 x 0.9 = 0.45 and 0.405.
    const Case cases[] = {
        { false, 0.5, 0.25f, 0.125f, 0.0625f },
        { false, 0.0, 0.5f, 0.0f, 0.0f },
        { true, 0.5, 0.5f, 0.25f, 0.125f },
        { true, 0.9, 0.5f, 0.45f, 0.405f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.peak ? "peak " : "smooth ") + juce::String (c.decay));
        rb = makeBuffer (3001); // a zeroed memory
        rb->setProperty ("UsePeakDecay", c.peak);
        rb->setProperty ("Decay", c.decay);

        auto b = sine (8192, 8192, 100);
        fft().transformReadBuffer (b);
        EXPECT_NEAR (b.getSample (0, 99), c.afterSine, 2.0e-3f);

        // The buffer now holds the last spectrum, so it has to be replaced before the next call or
        // that spectrum would be transformed as audio.
        b = silence (8192);
        fft().transformReadBuffer (b);
        EXPECT_NEAR (b.getSample (0, 99), c.afterSilence, 2.0e-3f);

        b = silence (8192);
        fft().transformReadBuffer (b);
        EXPECT_NEAR (b.getSample (0, 99), c.afterSecondSilence, 2.0e-3f);
    }
}

TEST_F (SpectrumTest, OverlappingWindowsEachSmoothWithTheirShareOfTheDecay)
{
    rb->setProperty ("Decay", 0.0);
    rb->setProperty ("Overlap", 0.5);
    ASSERT_EQ (rb->getNumSamples(), 12288);

    // Two windows, at 0 and 4096, each folded in with m = 1 - (1 - 0) x 0.5.
    auto b = sine (12288, 8192, 100);
    fft().transformReadBuffer (b);
    // The first window lifts the memory from 0 to 0.5 x 0.5 = 0.25, the second to 0.25 x 0.5 + 0.5
    // x 0.5 = 0.375. The offset of 4096 samples is 50 whole cycles, so both windows see the same
    // magnitude.
    EXPECT_NEAR (b.getSample (0, 99), 0.375f, 2.0e-3f);

    // What lies beyond the spectrum is the ring's.
    EXPECT_FLOAT_EQ (b.getSample (0, 10000), sine (12288, 8192, 100).getSample (0, 10000));
}

TEST_F (SpectrumTest, ALengthThatIsNoPowerOfTwoLeavesTheUpperPositionsAtZero)
{
    rb->setProperty ("BufferLength", 5000);
    ASSERT_EQ (rb->getNumSamples(), 5000);

    // Noise fills all 5000 samples, so an input sample left standing in the upper positions would
    // show up as a value other than zero.
    juce::Random r (42);
    juce::AudioSampleBuffer b (1, 5000);

    for (int i = 0; i < 5000; ++i)
        b.setSample (0, i, r.nextFloat() * 2.0f - 1.0f);

    fft().transformReadBuffer (b);

    // A transform of 4096 fills the positions of bins 1 ... 2047.
    for (int i = 0; i < 2047; ++i)
        ASSERT_TRUE (std::isfinite (b.getSample (0, i))) << i;

    for (int i = 2047; i < 5000; ++i)
        ASSERT_EQ (b.getSample (0, i), 0.0f) << i;
}

TEST_F (SpectrumTest, TheRingBufferHandsItsFreshCopyToTheTransform)
{
    rb->setProperty ("Decay", 0.0);
    // The path places its bins by frequency, so it needs the rate: bin 186 lies at 186 x 44100 /
    // 8192 = 1001.3 Hz.
    rb->setSamplerate (sampleRate);

    const auto s = sine (8192, 8192, 186); // about 1 kHz
    const float* channels[] = { s.getReadPointer (0) };
    rb->write (channels, 1, 8192);

    // The transform runs when someone besides the owner looks at the copy.
    SimpleRingBuffer::Ptr display (rb);
    rb->onComplexDataEvent (vezu::ComplexDataUIUpdaterBase::EventType::DisplayPosition, 0.0);

    EXPECT_EQ (loudestPosition (rb->getReadBuffer(), 8192), 185);

    // The curve's loudest point sits over 1 kHz, and nothing is right of the area.
    const juce::Rectangle<float> area (0.0f, 0.0f, 505.0f, 200.0f);
    // The area is 505 wide because the axis keeps 2.5 pixels free on each side, leaving 500 for
    // the three decades. The height of 200 gives two pixels per decibel over the default range of
    // 100 dB.
    const auto p = rb->getPropertyObject()->createPath ({ 0, 8192 }, { 0.0f, 1.0f }, area, 0.0);

    // Y grows downwards, so the loudest point is the one with the smallest y; the large start
    // value lets the first point win.
    float loudestX = 0.0f, loudestY = 1.0e6f, rightmost = 0.0f;
    int curves = 0;

    for (juce::Path::Iterator it (p); it.next();)
    {
        if (it.elementType == juce::Path::Iterator::cubicTo)
            ++curves;

        // The iterator stores the end of a line in x1 and y1, but that of a cubic in x3 and y3.
        // Reading the wrong pair would give a control point or a stale value.
        const bool line = it.elementType == juce::Path::Iterator::lineTo;
        const float x = line ? it.x1 : it.x3, y = line ? it.y1 : it.y3;

        if (it.elementType != juce::Path::Iterator::startNewSubPath &&
            it.elementType != juce::Path::Iterator::closePath)
        {
            rightmost = juce::jmax (rightmost, x);

            if (y < loudestY)
            {
                loudestY = y;
                loudestX = x;
            }
        }
    }

    EXPECT_NEAR (loudestX, Helpers::FFT::getXForFrequency (1000.0f, 505.0f), 3.0f);
    // The peak at -6.02 dB lies 6.02 of 100 dB below the top, so at about y = 12.
    EXPECT_NEAR (loudestY, 200.0f * 6.02f / 100.0f, 2.0f);
    EXPECT_LE (rightmost, 505.0f);
    EXPECT_GT (curves, 0);
}

TEST_F (SpectrumTest, SilenceLiesOnTheBottomEdge)
{
    rb->setSamplerate (sampleRate);
    SimpleRingBuffer::Ptr display (rb);
    rb->onComplexDataEvent (vezu::ComplexDataUIUpdaterBase::EventType::DisplayPosition, 0.0);

    const juce::Rectangle<float> area (0.0f, 0.0f, 300.0f, 100.0f);
    const auto p = rb->getPropertyObject()->createPath ({}, {}, area, 0.0);

    int lines = 0;

    for (juce::Path::Iterator it (p); it.next();)
    {
        if (it.elementType == juce::Path::Iterator::lineTo)
        {
            ++lines;
            // A gain of 0 has no finite decibel value, so it must be held at the lower limit of
            // the range, which is the bottom of the area.
            EXPECT_FLOAT_EQ (it.y1, 100.0f) << it.x1;
        }

        EXPECT_NE (it.elementType, juce::Path::Iterator::cubicTo);
    }

    // An empty path would pass the checks in the loop without running them, so some lines have to
    // be there.
    EXPECT_GT (lines, 2);
}

TEST (AnalyserProperties, TheFrequencyAxisRunsFromTwentyHertzToTwentyKilohertz)
{
    // The positions follow 2.5 + 500 x log10 (f / 20) / 3. For 1000 Hz that is 2.5 + 500 x 0.5663
    // = 285.7, and the two end frequencies land 2.5 pixels inside the width.
    const std::pair<float, float> cases[] = {
        { 20.0f, 2.5f }, { 100.0f, 119.0f }, { 1000.0f, 285.7f }, { 10000.0f, 452.3f }, { 20000.0f, 502.5f }
    };

    for (auto [frequency, x] : cases)
        EXPECT_NEAR (Helpers::FFT::getXForFrequency (frequency, 505.0f), x, 0.1f) << frequency;
}

//==============================================================================
struct OscilloscopePathTest : public ::testing::Test
{
    /** The end points of the lines of the path, in order. */
    static std::vector<juce::Point<float>> linePoints (const juce::Path& p)
    {
        std::vector<juce::Point<float>> points;

        for (juce::Path::Iterator it (p); it.next();)
            if (it.elementType == juce::Path::Iterator::lineTo)
                points.push_back ({ it.x1, it.y1 });

        return points;
    }

    /** A buffer of the size holding the channels' constant values (or a full-scale sine for
        the value 2), read into its copy. */
    static SimpleRingBuffer::Ptr filled (int numSamples, std::vector<float> values)
    {
        auto rb = makeBuffer (3002);
        rb->setRingBufferSize ((int) values.size(), numSamples);

        juce::AudioSampleBuffer b ((int) values.size(), numSamples);

        // The sine's period is about 126 samples, so a step of 256 samples contains full positive
        // and negative peaks and the envelope becomes a flat band. The marker 2 can be compared
        // exactly, as a float holds it without rounding.
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < numSamples; ++i)
                b.setSample (c, i, values[(size_t) c] == 2.0f ? (float) std::sin (0.05 * i) : values[(size_t) c]);

        rb->write (b, 0);
        // Writing fills the ring alone; this event brings the copy from which the path is drawn up
        // to date.
        rb->onComplexDataEvent (vezu::ComplexDataUIUpdaterBase::EventType::DisplayPosition, 0.0);
        return rb;
    }
};

TEST_F (OscilloscopePathTest, SmallBuffersGiveOnePointPerStepFittedInsideTheBounds)
{
    struct Case
    {
        const char* name;
        int numSamples;
        std::vector<float> values;
        juce::Rectangle<float> bounds;
        size_t numLines;
        float firstY, lastUpperY; // of the first channel
        juce::Rectangle<float> pathBounds;
    };

    // 128 samples over 64 pixels: a step of 4, 32 maxima, then the line back to 0. The path's
    // values run from -1 to 1, so 0.5 sits a quarter down.
    const Case cases[] = {
        { "constant", 128, { 0.5f }, { 0, 0, 68, 44 }, 33, 12.0f, 12.0f, { 2, 2, 64, 40 } },
        { "negative", 128, { -0.5f }, { 0, 0, 68, 44 }, 33, 32.0f, 32.0f, { 2, 2, 64, 40 } },
        { "two channels", 128, { 0.5f, -0.5f }, { 0, 0, 68, 88 }, 66, 12.0f, 12.0f, { 2, 2, 64, 84 } },
        // 8192 samples over 64 pixels: steps of 256, the positive envelope and the negative back.
        { "envelope", 8192, { 2.0f }, { 10, 0, 68, 44 }, 65, 2.0f, 2.0f, { 12, 2, 64, 40 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto rb = filled (c.numSamples, c.values);
        const auto p = rb->getPropertyObject()->createPath ({}, {}, c.bounds, 0.0);
        const auto points = linePoints (p);

        // Guards the fixed index 31 below, the last of the 32 steps of the first channel's upper
        // edge.
        ASSERT_EQ (points.size(), c.numLines);
        EXPECT_NEAR (points.front().y, c.firstY, 0.01f);
        EXPECT_NEAR (points.front().x, c.bounds.getX() + 2.0f, 0.01f);
        EXPECT_NEAR (points[31].y, c.lastUpperY, 0.01f);

        const auto b = p.getBounds();
        EXPECT_NEAR (b.getX(), c.pathBounds.getX(), 0.01f);
        EXPECT_NEAR (b.getY(), c.pathBounds.getY(), 0.01f);
        EXPECT_NEAR (b.getRight(), c.pathBounds.getRight(), 0.01f);
        EXPECT_NEAR (b.getBottom(), c.pathBounds.getBottom(), 0.01f);
    }
}

TEST_F (OscilloscopePathTest, TheSecondChannelDrawsInTheLowerHalf)
{
    auto rb = filled (128, { 0.5f, -0.5f });
    const auto points = linePoints (rb->getPropertyObject()->createPath ({}, {}, { 0, 0, 68, 88 }, 0.0));
    ASSERT_EQ (points.size(), 66u);

    // The lower half starts at 44 + 2; -0.5 sits three quarters down its 40 pixels.
    for (size_t i = 33; i < 65; ++i)
        EXPECT_NEAR (points[i].y, 46.0f + 30.0f, 0.01f) << i;
}

TEST_F (OscilloscopePathTest, NothingVisibleGivesAnEmptyPath)
{
    auto rb = filled (128, { 0.5f });
    rb->setCycleLength (0.4); // rounds to no sample
    EXPECT_TRUE (rb->getPropertyObject()->createPath ({}, {}, { 0, 0, 68, 44 }, 0.0).isEmpty());

    // A width that truncates to 0 steps one sample at a time.
    rb->setCycleLength (-1.0);
    // The negative cycle length makes the whole buffer visible again. A width of 4.5 less 2 pixels
    // on each side leaves 0.5, so the 128 samples give 128 points plus the line back.
    EXPECT_EQ (linePoints (rb->getPropertyObject()->createPath ({}, {}, { 0, 0, 4.5f, 44 }, 0.0)).size(), 129u);
}

} // namespace
} // namespace radedodade::analyse
