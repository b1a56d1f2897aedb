// Spectrograms: parameter limits, the frame count, normalisation, where a tone lands in the image,
// the interpolation at the top bin, the spectrum conversions and the colour table's ends.

#include "runtime/fft/Spectrum2D.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vezu
{
namespace
{
// Spectrum2D reads its settings through a Holder. This one owns a default set and hands out the
// same object on each call, so a test changes a setting through parameters and then builds the
// Spectrum2D that is to use it.
struct TestHolder : public Spectrum2D::Holder
{
    Spectrum2D::Parameters::Ptr parameters{ new Spectrum2D::Parameters() };
    Spectrum2D::Parameters::Ptr getParameters() const override { return parameters; }
};

// The frequency is in cycles per sample, so 0.5 is the Nyquist frequency and no sample rate is
// needed. At a transform size of 2048, a value of 0.05 falls near bin 102.
juce::AudioSampleBuffer spectrum2DSine (int numSamples, double cyclesPerSample, float gain = 0.5f)
{
    juce::AudioSampleBuffer b (1, numSamples);

    for (int i = 0; i < numSamples; ++i)
        b.setSample (0, i, gain * (float) std::sin (juce::MathConstants<double>::twoPi * cyclesPerSample * i));

    return b;
}

TEST (Spectrum2D, ParametersAreLimitedAndReadBack)
{
    struct Case
    {
        const char* id;
        juce::var value;
        juce::var expected;
    };

    // FFTSize is an exponent and is limited to 7..13, so 20 reads back as 13. Gamma is cut at 150
    // and FrequencyGamma raised to 100. An unknown id is ignored and reads back equal to 0.
    const Case cases[] = {
        { "FFTSize", 20, 13 },
        { "FFTSize", 3, 7 },
        { "Gamma", 200, 150 },
        { "FrequencyGamma", 50, 100 },
        { "ResamplingQuality", "High", "High" },
        { "ResamplingQuality", "Medium", "Low" }, // unknown names change nothing
        { "Standardize", 1, true },
        { "Nonsense", 4, 0 },
    };

    for (const auto& c : cases)
    {
        // New parameters for each row, so where a value is refused, the expected one is the
        // default.
        Spectrum2D::Parameters p;
        p.setParameter (c.id, c.value, juce::dontSendNotification);
        EXPECT_EQ (p.getParameter (c.id), c.expected) << c.id << " " << c.value.toString();
    }

    Spectrum2D::Parameters p;
    p.setParameter ("FFTSize", 20, juce::dontSendNotification);
    // The exponent set as 20 was limited to 13, and fftSize holds the resulting length, 2 to the
    // 13th.
    EXPECT_EQ (p.fftSize, 8192);

    juce::var o (new juce::DynamicObject());
    p.saveToObject (o);
    // One property per id: a parameter added to getAllIds has to be written by saveToObject too.
    EXPECT_EQ (o.getDynamicObject()->getProperties().size(), Spectrum2D::Parameters::getAllIds().size());
    EXPECT_EQ (o["WindowType"], juce::var (4));
}

TEST (Spectrum2D, FramesHopByTheOversamplingAndTheLoudestValueBecomesOne)
{
    // In the buffer a channel is one frame in time and a sample is one frequency bin. FFTSize 11
    // is a transform of 2048, which leaves 1024 bins to display.
    TestHolder h;
    h.parameters->setParameter ("FFTSize", 11, juce::dontSendNotification);

    const auto source = spectrum2DSine (4096, 0.05);
    Spectrum2D s (&h, source);
    const auto data = s.createSpectrumBuffer (true);

    // 4096 / 2048 * 4 - 1 frames of 1024 display bins.
    ASSERT_EQ (data.getNumChannels(), 7);
    ASSERT_EQ (data.getNumSamples(), 1024);

    // The loudest value may sit in any frame, so the peak is taken over all rows before it is
    // compared with 1.
    float peak = 0.0f;

    for (int ch = 0; ch < data.getNumChannels(); ++ch)
        peak = juce::jmax (peak, data.getMagnitude (ch, 0, data.getNumSamples()));

    EXPECT_FLOAT_EQ (peak, 1.0f);

    // A gain factor that does not normalise leaves the analysis values as they are.
    h.parameters->setParameter ("GainFactor", 6, juce::dontSendNotification);
    Spectrum2D unscaled (&h, source);
    const auto raw = unscaled.createSpectrumBuffer (true);
    EXPECT_LT (raw.getMagnitude (3, 0, raw.getNumSamples()), 0.99f);

    // Less than one whole frame: no rows.
    const auto shortSource = spectrum2DSine (2047, 0.05);
    Spectrum2D tooShort (&h, shortSource);
    EXPECT_EQ (tooShort.createSpectrumBuffer (true).getNumChannels(), 0);

    // An oversampling that would need gigabytes of rows gives none (the row count overflowed).
    for (int oversampling : { 1000000, 2000000000 })
    {
        // With this source the formula gives 2 * oversampling - 1 rows. A million means about 2
        // million rows of 1024 floats, some 8 GB. Two thousand million gives about 4e9 rows, more
        // than a 32-bit int can hold, so the size must be checked in a wider type before anything
        // is allocated.
        h.parameters->setParameter ("Oversampling", oversampling, juce::dontSendNotification);
        Spectrum2D huge (&h, source);
        EXPECT_EQ (huge.createSpectrumBuffer (true).getNumChannels(), 0) << oversampling;
    }
}

TEST (Spectrum2D, ALowToneIsDrawnLowAndAHighToneHigh)
{
    // The image runs frequency along x; draw() turns it so that time runs left to right.
    auto brightestRow = [] (double cyclesPerSample)
    {
        // Draws a tone and returns the canvas row where it is brightest. Scheme 0 runs from black
        // to white, as the last test shows, so brightness can stand for level.
        TestHolder h;
        h.parameters->setParameter ("FFTSize", 10, juce::dontSendNotification);
        h.parameters->setParameter ("ColourScheme", 0, juce::dontSendNotification);

        const auto source = spectrum2DSine (8192, cyclesPerSample);
        Spectrum2D s (&h, source);
        const auto img = s.createSpectrumImage (s.createSpectrumBuffer (true));
        EXPECT_TRUE (img.isValid());

        juce::Image canvas (juce::Image::ARGB, 40, 100, true);
        {
            // The inner scope destroys the Graphics object before any pixel is read, so that all
            // its drawing has reached the image.
            juce::Graphics g (canvas);
            Spectrum2D::draw (g, img, canvas.getBounds(), juce::Graphics::lowResamplingQuality);
        }

        int bestRow = -1;
        float best = -1.0f;

        // Column 20 is the middle of the canvas, away from the first and last frames. Starting
        // best at -1 lets even a black row be taken, and the strict > keeps the topmost of equal
        // rows.
        for (int y = 0; y < canvas.getHeight(); ++y)
            if (const auto b = canvas.getPixelAt (20, y).getBrightness(); b > best)
            {
                best = b;
                bestRow = y;
            }

        return bestRow;
    };

    const auto low = brightestRow (0.01);
    const auto high = brightestRow (0.3);
    // y grows downwards, so a low frequency has a large row number and a high one a small number.
    EXPECT_GT (low, 50) << "a low tone sits in the lower half";
    EXPECT_LT (high, low);
}

TEST (Spectrum2D, TheCubicInterpolationRepeatsTheTopBinInsteadOfReadingDC)
{
    // Positions bent so that several display columns fall between the two top bins.
    struct SquashedTop : public TestHolder
    {
        // The fourth root keeps 0 and 1 in place and pushes the rest upwards: 0.5 goes to 0.84.
        // Near 1 its slope is a quarter, so about four columns share the distance between two bins
        // there, and most of them need interpolated values.
        float getXPosition (float x) const override { return std::pow (x, 0.25f); }
    };

    auto topColumns = [] (float offset)
    {
        SquashedTop h;
        h.parameters->setParameter ("FFTSize", 10, juce::dontSendNotification);
        h.parameters->setParameter ("ResamplingQuality", "High", juce::dontSendNotification);
        h.parameters->setParameter ("GainFactor", 0, juce::dontSendNotification);
        h.parameters->setParameter ("Gamma", 100, juce::dontSendNotification);

        // Both calls use the same seed and therefore the same noise, so the two sources differ in
        // their offset alone.
        juce::Random r (5);
        juce::AudioSampleBuffer source (1, 4096);

        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (0, i, offset + 0.1f * (r.nextFloat() - 0.5f));

        Spectrum2D s (&h, source);
        const auto data = s.createSpectrumBuffer (true);
        // The first eight values of a row belong to the top of the spectrum. They are copied into
        // a vector because data ends with this lambda.
        return std::vector<float> (data.getReadPointer (2), data.getReadPointer (2) + 8);
    };

    // A strong DC offset changes nothing at the top of the spectrum.
    const auto plain = topColumns (0.0f);
    const auto withDC = topColumns (0.5f);

    // Cubic interpolation needs a neighbour above the top bin. If it wrapped round to bin 0, the
    // offset of 0.5 would leak in and exceed the 10 percent allowed here. The small constant keeps
    // the limit usable where plain is near zero.
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_NEAR (withDC[i], plain[i], 0.1f * plain[i] + 1.0e-6f) << i;
}

TEST (Spectrum2D, SpectrumConversionsAndScaling)
{
    // Two bins as re, im pairs: 3 + 4i has the magnitude 5, and -2i has the magnitude 2 and the
    // phase -pi/2.
    juce::AudioSampleBuffer complex (1, 4);
    complex.setSample (0, 0, 3.0f);
    complex.setSample (0, 1, 4.0f);
    complex.setSample (0, 2, 0.0f);
    complex.setSample (0, 3, -2.0f);

    juce::AudioSampleBuffer magnitudes (1, 2), phases (1, 2), back (1, 4);
    FFTHelpers::toFreqSpectrum (complex, magnitudes, 0);
    FFTHelpers::toPhaseSpectrum (complex, phases, 0);
    EXPECT_FLOAT_EQ (magnitudes.getSample (0, 0), 5.0f);
    EXPECT_FLOAT_EQ (magnitudes.getSample (0, 1), 2.0f);
    EXPECT_FLOAT_EQ (phases.getSample (0, 1), -juce::MathConstants<float>::halfPi);

    FFTHelpers::toComplexArray (magnitudes, phases, back, 0);

    // Going back through cosine and sine leaves rounding errors, as the cosine of -pi/2 in float
    // is not exactly 0, hence the tolerance.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (back.getSample (0, i), complex.getSample (0, i), 1.0e-5f) << i;

    // A channel that is not there changes nothing.
    FFTHelpers::toFreqSpectrum (complex, magnitudes, 1);

    juce::AudioSampleBuffer levels (1, 4);
    levels.clear();
    levels.setSample (0, 0, 2.0f);
    levels.setSample (0, 1, 1.0e-9f);
    // Values are multiplied by 2 / 4, the 4 being the buffer's length, and turned into decibels
    // with a floor at -100. 1e-9 would be about -186 dB and 0 would be minus infinity; both end at
    // the floor.
    FFTHelpers::scaleFrequencyOutput (levels, true, false);
    EXPECT_FLOAT_EQ (levels.getSample (0, 0), 0.0f) << "2 * 2 / 4 is 1: 0 dB";
    EXPECT_FLOAT_EQ (levels.getSample (0, 1), -100.0f);
    EXPECT_FLOAT_EQ (levels.getSample (0, 2), -100.0f);

    // Works on the decibels left by the call above, so the order of the two matters. 0 dB becomes
    // 1, and the floor of -100 dB becomes exactly 0.
    FFTHelpers::scaleFrequencyOutput (levels, true, true);
    EXPECT_FLOAT_EQ (levels.getSample (0, 0), 1.0f) << "1 times 4 / 4";
    EXPECT_FLOAT_EQ (levels.getSample (0, 2), 0.0f);

    juce::AudioSampleBuffer empty;
    // A buffer without channels or samples has to be accepted and left alone.
    FFTHelpers::scaleFrequencyOutput (empty, true, false);
}

TEST (Spectrum2D, TheColourTableRunsFromBlackToWhite)
{
    Spectrum2D::LookupTable lut;
    lut.setColourScheme (0);

    // With the flag false a level of 0 is opaque black; with true the same level is fully
    // transparent, so what lies behind it can show through.
    EXPECT_EQ (lut.getColour (0.0f, false).getNativeARGB(), 0xFF000000u);
    EXPECT_EQ (lut.getColour (1.0f, false).getNativeARGB(), 0xFFFFFFFFu);
    EXPECT_EQ (lut.getColour (0.0f, true).getAlpha(), 0);

    EXPECT_EQ (FFTHelpers::getWindowType (7), juce::String());
    // The data starts at 1, so a window that was merely skipped would leave it there and fail the
    // check.
    float data[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    FFTHelpers::applyWindow (7, data, 4, false);
    EXPECT_EQ (data[2], 0.0f) << "an unknown window clears the data";
}

} // namespace
} // namespace vezu
