// The parametric equaliser module: restore from stored trees, attributes, band list events,
// the bands' responses through the module, the spectrum buffer and an allocation-free render.

#include "../../processors/synth/AudioRoadTestModules.h"
#include "modules/effects/AnalyserEffect.h"
#include "modules/effects/ChorusEffect.h"
#include "modules/effects/CurveEq.h"
#include "modules/effects/EffectModuleTypes.h"
#include "processors/factory/ProcessorCreators.h"
#include "radedodade/nodes/analyse/AnalyserHelpers.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"
#include "support/SleepUntil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <thread>
#include <vector>

namespace vezu::test
{
namespace
{

// The helpers that compute expected responses use this rate, and so does restored() when it
// prepares a module. The two must agree, or each frequency comparison would be shifted.
constexpr double sampleRate = 44100.0;

// The two equalisers of the embedded project, as stored.
const char* eq2Xml =
    R"(<Processor Type="CurveEq" ID="Parametriq EQ2 " Bypassed="0" NumFilters="1" Band0="7.78" Band1="200.44" Band2="0.62" Band3="1" Band4="4" FFTEnabled="0">
  <EditorStates BodyShown="1" Visible="1" Solo="0" />
  <ChildProcessors />
  <RoutingMatrix NumSourceChannels="4" Channel0="0" Send0="-1" Channel1="1" Send1="-1" Channel2="-1" Send2="-1" Channel3="-1" Send3="-1" />
</Processor>)";

// Each band takes five consecutive properties, so parameter p of band b is stored as Band(b * 5 +
// p). Band6, for example, is band 1, parameter 1: a frequency of 1868 Hz. Both gains here are 0
// dB, so tests that need the bands to alter the audio set a gain first.
const char* eq1Xml =
    R"(<Processor Type="CurveEq" ID="Parametriq EQ1" Bypassed="0" NumFilters="2" Band0="0" Band1="82.73" Band2="1.81" Band3="1" Band4="2" Band5="0" Band6="1868" Band7="1.21" Band8="1" Band9="3" FFTEnabled="1">
  <EditorStates BodyShown="1" Visible="1" Solo="0" />
  <ChildProcessors />
  <RoutingMatrix NumSourceChannels="4" Channel0="0" Send0="-1" Channel1="1" Send1="-1" Channel2="-1" Send2="-1" Channel3="-1" Send3="-1" />
</Processor>)";

juce::ValueTree parse (const char* xml)
{
    // The attributes arrive in the tree as text, so a value such as "7.78" only becomes a number
    // when a reader casts the property.
    return juce::ValueTree::fromXml (xml);
}

// Evaluates the biquad's transfer function on the unit circle at hz. The five coefficients are b0,
// b1, b2, a1 and a2, already divided by a0, which is why the denominator starts with a plain 1.0.
double magnitudeDb (const juce::IIRCoefficients& c, double hz)
{
    // This is z to the power of -1, one sample of delay at this frequency, and its square below is
    // two samples.
    const std::complex<double> z1 = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz / sampleRate);
    const auto z2 = z1 * z1;
    double k[5];
    for (int i = 0; i < 5; ++i)
        k[i] = static_cast<double> (c.coefficients[i]);
    const auto h = (k[0] + k[1] * z1 + k[2] * z2) / (1.0 + k[3] * z1 + k[4] * z2);
    return 20.0 * std::log10 (std::abs (h));
}

// The response of a finite impulse response at one frequency, in decibels.
double measuredDb (const float* ir, int length, double hz)
{
    // A single bin of a Fourier transform, summed directly. It equals the filter's response only
    // if the impulse response has died away within length samples, so callers pass long buffers.
    std::complex<double> sum;
    const double w = -2.0 * juce::MathConstants<double>::pi * hz / sampleRate;

    for (int i = 0; i < length; ++i)
        sum += static_cast<double> (ir[i]) * std::polar (1.0, w * i);

    return 20.0 * std::log10 (std::abs (sum));
}

// Records each event as "name:value" in order of arrival, so a test can compare a whole sequence
// as one string. The test that uses it has to remove it from the statistics before it goes out of
// scope.
struct BandEvents : public CurveEqFilterStats::Listener
{
    void bandEvent (const juce::String& name, const juce::var& value) override
    {
        events.add (name + ":" + value.toString());
    }

    juce::StringArray events;
};

struct CurveEqTest : public ::testing::Test
{
    // A fixture is built anew for each test, so this registration runs many times in one process
    // and has to tolerate being repeated.
    CurveEqTest() { registerEffectModuleTypes(); }

    // Builds the module by its type name, the way a stored project would. Returns null if nothing
    // was created or the result is of another class.
    std::unique_ptr<CurveEq> create (const juce::String& id = "EQ")
    {
        ProcessorCreationArgs args;
        args.mainController = mc.host();
        args.id = id;
        std::unique_ptr<Processor> p (ProcessorCreators::create ("CurveEq", args));
        // The base pointer keeps ownership until the cast has succeeded, so an object of the wrong
        // class is still deleted on the early return. Only then is it released and handed to the
        // typed pointer.
        auto* eq = dynamic_cast<CurveEq*> (p.get());

        if (eq == nullptr)
            return nullptr;

        p.release();
        return std::unique_ptr<CurveEq> (eq);
    }

    // Gives the usual starting point of these tests: a module named after the stored ID, prepared
    // first and then filled from the tree. No audio has run through it yet, so its filters are at
    // rest.
    std::unique_ptr<CurveEq> restored (const char* xml)
    {
        const auto state = parse (xml);
        auto eq = create (state["ID"].toString());
        eq->prepareToPlay (sampleRate, 512);
        eq->restoreFromValueTree (state);
        return eq;
    }

    // An impulse through the module, in blocks of the given size.
    static juce::AudioBuffer<float> impulseThrough (CurveEq& eq, int length, int blockSize, int numChannels = 2)
    {
        // The samples of a new buffer are not initialised, so it has to be cleared before the
        // impulse is set.
        juce::AudioBuffer<float> b (numChannels, length);
        b.clear();

        for (int c = 0; c < numChannels; ++c)
            b.setSample (c, 0, 1.0f);

        // The last block is cut to what is left. With a length of 32768 and blocks of 130, 252
        // full blocks cover 32760 samples and the final call gets 8.
        for (int start = 0; start < length; start += blockSize)
            eq.processEffectRange (b, start, juce::jmin (blockSize, length - start));

        return b;
    }

    // As a fixture member the host outlives the modules, which the tests hold in local variables
    // and so destroy first.
    RootChainHost mc;
};

TEST_F (CurveEqTest, TheCatalogueCreatesTheEqualiser)
{
    auto eq = create();
    ASSERT_NE (eq, nullptr);
    EXPECT_EQ (eq->getType().toString(), "CurveEq");
    // The name is fixed by the type and differs from the ID "EQ" passed in at creation.
    EXPECT_EQ (eq->getName(), "Parametriq EQ");
    // A new module has no bands, and since parameters exist only as five per band, it has no
    // parameters either.
    EXPECT_EQ (eq->getNumFilterBands(), 0);
    EXPECT_EQ (eq->getNumParameters(), 0);
    EXPECT_FALSE (eq->hasTail());
    EXPECT_TRUE (eq->isSuspendableOnSilence());
}

// Takes each stored tree through restore, export and a second restore, and checks the values after
// each stage. A loss in either direction shows up in one of the two attribute loops.
TEST_F (CurveEqTest, TheEmbeddedEqualisersRestoreAndRoundTripTheirState)
{
    struct Case
    {
        const char* xml;
        int numBands;
        bool fftEnabled;
    } cases[] = { { eq2Xml, 1, false }, { eq1Xml, 2, true } };

    for (const auto& c : cases)
    {
        const auto stored = parse (c.xml);
        auto eq = restored (c.xml);

        EXPECT_EQ (eq->getId(), stored["ID"].toString());
        EXPECT_EQ (eq->getNumFilterBands(), c.numBands);
        EXPECT_EQ (eq->isFFTEnabled(), c.fftEnabled);

        for (int i = 0; i < c.numBands * 5; ++i)
        {
            const juce::Identifier name ("Band" + juce::String (i));
            // The small tolerance leaves room for rounding, as a gain given in decibels is kept as
            // a linear factor and converted back when read.
            EXPECT_NEAR (eq->getAttribute (i), static_cast<float> (stored[name]), 1e-3f) << name.toString();
        }

        const auto exported = eq->exportAsValueTree();
        EXPECT_EQ (static_cast<int> (exported["NumFilters"]), c.numBands);
        EXPECT_EQ (static_cast<bool> (exported["FFTEnabled"]), c.fftEnabled);
        // The export must stop after the last band: with one band, Band0 to Band4 exist and Band5
        // must not.
        EXPECT_FALSE (exported.hasProperty ("Band" + juce::String (c.numBands * 5)));

        // The copy gets a different ID and starts without bands, so whatever it reads back can
        // only have come from the exported tree.
        auto copy = create ("Copy");
        copy->prepareToPlay (sampleRate, 512);
        copy->restoreFromValueTree (exported);

        for (int i = 0; i < c.numBands * 5; ++i)
            EXPECT_FLOAT_EQ (copy->getAttribute (i), eq->getAttribute (i));

        EXPECT_TRUE (copy->getMatrix().getConnectionForSourceChannel (0) == 0);
    }
}

TEST_F (CurveEqTest, AnImpulseThroughTheModuleMatchesTheBandResponses)
{
    // Band settings as the interface script sets them (index band * 5 + parameter).
    auto eq = restored (eq1Xml);
    // Index 0 is the gain of band 0, while 5 and 6 are the gain and frequency of band 1. These
    // writes come before any audio, so the bands must start at the new values; a glide would let
    // the impulse meet coefficients in between.
    eq->setAttribute (0, 6.0f, juce::dontSendNotification);
    eq->setAttribute (5, -4.5f, juce::dontSendNotification);
    eq->setAttribute (6, 3000.0f, juce::dontSendNotification);
    // The gain argument here is a linear factor, not decibels as in setAttribute. Position -1
    // appends, which makes this band 2, so index 12 in the next line (2 * 5 + 2) is its Q.
    eq->addFilterBand (700.0, juce::Decibels::decibelsToGain (9.0), -1);
    eq->setAttribute (12, 2.5f, juce::dontSendNotification);

    const int length = 32768;
    // A block size of 130 does not divide the length and is no multiple of 64, so filter state has
    // to carry over correctly across uneven block borders.
    const auto out = impulseThrough (*eq, length, 130);

    // Steps by a constant ratio, so each octave gets about the same number of points: 103
    // frequencies from 20 Hz to just under 20 kHz.
    for (double hz = 20.0; hz <= 20000.0; hz *= 1.07)
    {
        double expected = 0.0;

        // The bands run in series, so their magnitudes multiply and their decibel values add up.
        for (int b = 0; b < eq->getNumFilterBands(); ++b)
            expected += magnitudeDb (eq->getBandCoefficients (b).coefficients, hz);

        for (int c = 0; c < 2; ++c)
            ASSERT_NEAR (measuredDb (out.getReadPointer (c), length, hz), expected, 0.1) << hz << " Hz";
    }
}

TEST_F (CurveEqTest, DisplayCoefficientsAreTheBandTypesBiquads)
{
    auto eq = restored (eq2Xml);
    juce::IIRCoefficients expected;
    // The factory takes the gain as a factor, so the stored 7.78 dB becomes about 2.45 here. The
    // other arguments are the frequency and Q from the stored tree.
    ASSERT_TRUE (StaticBiquadSubType::makeCoefficients (StaticBiquadSubType::peak, sampleRate, 200.44, 0.62,
                                                        juce::Decibels::decibelsToGain (7.78), expected));

    const auto shown = eq->getBandCoefficients (0).coefficients;

    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (shown.coefficients[i], expected.coefficients[i], 1e-4f);

    EXPECT_EQ (eq->getTypeName (0), "Peak");
    // There is only one band, so index 1 is past the end and gives an empty name.
    EXPECT_EQ (eq->getTypeName (1), "");
}

// Compares the two factory functions directly, without a module. The match must be exact, since a
// curve drawn from other coefficients would not be the one that is heard. The outer Q values are
// the limits that the attribute clamps to.
TEST (StaticBiquadDisplay, EveryModeShowsTheBiquadTheAudioRuns)
{
    for (int mode = 0; mode < StaticBiquadSubType::numModes; ++mode)
    {
        for (double q : { 0.3, 0.62, 9.999 })
        {
            juce::IIRCoefficients audio;
            ASSERT_TRUE (StaticBiquadSubType::makeCoefficients (mode, 44100.0, 200.44, q, 2.0, audio));
            const auto shown = StaticBiquadSubType::makeDisplayCoefficients (mode, 44100.0, 200.44, q, 2.0);

            EXPECT_EQ (shown.numStages, 1);
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ (shown.coefficients.coefficients[i], audio.coefficients[i]) << mode << " " << q;
        }
    }
}

TEST_F (CurveEqTest, ATypeChangeWhileRunningStartsTheNewTypeFromACleanState)
{
    auto eq = restored (eq2Xml);
    juce::AudioBuffer<float> noise (2, 4096);
    // Channel 1 runs at twice the frequency of channel 0. The signal is there to leave non-zero
    // values in the filter memory before the type changes.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            noise.setSample (c, i, std::sin (0.3f * static_cast<float> (i * (c + 1))));
    eq->processEffectRange (noise, 0, 4096);

    eq->setAttribute (4, 1.0f, juce::sendNotificationAsync); // "High Pass"
    EXPECT_EQ (eq->getTypeName (0), "High Pass");

    const int length = 16384;
    // The impulse follows the change directly. Left-over memory of the peak filter, or a glide
    // from its coefficients, would add to the response and miss the 0.1 dB tolerance.
    const auto out = impulseThrough (*eq, length, 512);

    juce::IIRCoefficients highPass;
    ASSERT_TRUE (StaticBiquadSubType::makeCoefficients (StaticBiquadSubType::highPass, sampleRate, 200.44, 0.62,
                                                        juce::Decibels::decibelsToGain (7.78), highPass));

    // The points lie in the stop band, at the corner and in the pass band, so a wrong slope or a
    // wrong corner would both show.
    for (double hz : { 40.0, 200.44, 1000.0, 10000.0 })
        EXPECT_NEAR (measuredDb (out.getReadPointer (0), length, hz), magnitudeDb (highPass, hz), 0.1) << hz;
}

// Writes values outside the limits and reads them back. The rows run in order on the same module,
// and none of them may add a band.
TEST_F (CurveEqTest, AttributesClampAndIgnoreMissingBands)
{
    auto eq = restored (eq1Xml);

    struct Case
    {
        int index;
        float value;
        float readBack;
        // The gain needs a wide tolerance because its limit is a factor: 20 * log10(18) is about
        // 25.105 dB. The type, by contrast, is cut and not rounded, so 2.7 reads back as exactly
        // 2.
        float tolerance;
    } cases[] = {
        { 0, 30.0f, 25.105f, 0.01f },                               // the band clamps the factor to 18
        { 0, -100.0f, -100.0f, 0.0f },                              // silence
        { 0, -150.0f, -100.0f, 0.0f },   { 1, 5.0f, 20.0f, 0.0f },  // frequency clamps
        { 1, 30000.0f, 20000.0f, 0.0f }, { 2, 0.01f, 0.3f, 1e-6f }, // Q clamps
        { 2, 50.0f, 9.999f, 1e-4f },     { 3, 0.4f, 0.0f, 0.0f },   // enabled from 0.5
        { 3, 0.5f, 1.0f, 0.0f },         { 4, 2.7f, 2.0f, 0.0f },   // type as a whole number
        { 10, 3.0f, 0.0f, 0.0f },                                   // one past the last band
        { -1, 3.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        eq->setAttribute (c.index, c.value, juce::sendNotificationAsync);
        EXPECT_NEAR (eq->getAttribute (c.index), c.readBack, c.tolerance) << c.index << " " << c.value;
    }

    EXPECT_EQ (eq->getNumFilterBands(), 2);
    EXPECT_FLOAT_EQ (eq->getDefaultValue (3), 1.0f);
}

// The editor redraws from the band-change slot; a write to a band that is missing tells it too.
TEST_F (CurveEqTest, AWriteToAMissingBandStillSignalsTheBandChangeSlot)
{
    // The module is not built with restored() here, because the listener has to be attached before
    // the restore sends its notifications.
    const auto state = parse (eq1Xml);
    auto eq = create (state["ID"].toString());

    // Counts the notifications of the one slot it is given. It is declared after the module and
    // therefore destroyed before it.
    struct SlotCounter : public Processor::OtherListener
    {
        using Processor::OtherListener::OtherListener;
        void otherChange (Processor*) override { ++count; }
        int count = 0;
    } bands (eq.get(), Processor::CustomChange);

    // The restore's own band writes are heard first.
    eq->prepareToPlay (sampleRate, 512);
    eq->restoreFromValueTree (state);
    // Notifications arrive through the message loop, so the restore's has to be waited for before
    // the count is cleared. Otherwise it could arrive later and pass for the one that the write
    // below should cause.
    ASSERT_TRUE (pumpUntil ([&] { return bands.count >= 1; }));
    bands.count = 0;

    eq->setAttribute (12, 500.0f, juce::dontSendNotification); // band 2 of two
    EXPECT_TRUE (pumpUntil ([&] { return bands.count >= 1; }, 3000));
    EXPECT_FLOAT_EQ (eq->getAttribute (12), 0.0f);
    EXPECT_EQ (eq->getNumFilterBands(), 2);
}

// A controller drives an attribute over its reported range, so the range is what the attribute reads.
TEST_F (CurveEqTest, EachReportedRangeIsWhatTheAttributeReadsBackAtItsEnds)
{
    auto eq = restored (eq1Xml);

    // Gain, frequency, Q and the switch of band 1 (the type is taken as given).
    for (int index = 5; index < 9; ++index)
    {
        const auto range = eq->getAttributeRange (index);
        ASSERT_TRUE (range.has_value()) << index;

        // Both values lie far outside every range, so the module has to clamp them, and what it
        // reads back must be the matching end of the range. For the switch these ends are 0 and 1.
        for (const auto beyond : { -1.0e6f, 1.0e6f })
        {
            eq->setAttribute (index, beyond, juce::dontSendNotification);
            const auto end = beyond < 0.0f ? range->getStart() : range->getEnd();
            EXPECT_NEAR (eq->getAttribute (index), end, 1.0e-3) << index << " " << beyond;
        }
    }

    EXPECT_FALSE (eq->getAttributeRange (10).has_value());
    EXPECT_FALSE (eq->getAttributeRange (-1).has_value());
}

TEST_F (CurveEqTest, BandsAreAddedAndRemovedWithEvents)
{
    auto eq = restored (eq1Xml);
    // The statistics object is reference counted. Holding it in a Ptr keeps it alive beyond the
    // module, which the end of this test depends on. Repeated calls hand out the same object, as
    // the check below shows.
    CurveEqFilterStats::Ptr stats = dynamic_cast<CurveEqFilterStats*> (eq->createFilterStatistics().get());
    ASSERT_NE (stats, nullptr);
    EXPECT_EQ (stats.get(), eq->createFilterStatistics().get());

    BandEvents listener;
    stats->addListener (&listener);

    // Position 10 is past the two existing bands, so the new one is appended as band 2, yet the
    // event reports the 10 that was asked for. The factor 2.0 reads back as 6.0206 dB.
    stats->addFilterBand (10, 500.0, 2.0);
    EXPECT_EQ (eq->getNumFilterBands(), 3);
    EXPECT_EQ (eq->getNumParameters(), 15);
    EXPECT_FLOAT_EQ (eq->getAttribute (11), 500.0f);
    EXPECT_FLOAT_EQ (eq->getAttribute (14), 4.0f); // a new band is a peak
    EXPECT_NEAR (eq->getAttribute (10), 6.0206f, 1e-3f);

    // Inserting at the front moves the others up by one, so the 82.73 Hz band is now band 1 and
    // its frequency has moved from index 1 to index 6.
    eq->addFilterBand (300.0, 1.0, 0);
    EXPECT_FLOAT_EQ (eq->getAttribute (1), 300.0f);
    EXPECT_FLOAT_EQ (eq->getAttribute (6), 82.73f);

    // Appending makes five bands at 300, 82.73, 1868, 500 and 900 Hz, and the event carries the
    // resolved position 4 instead of -1. Removing band 1 then puts 1868 Hz at index 6.
    eq->addFilterBand (900.0, 1.0, -1);
    eq->removeFilterBand (1);
    EXPECT_FLOAT_EQ (eq->getAttribute (6), 1868.0f);

    // Invalid indexes remove nothing but are still announced.
    eq->removeFilterBand (4);
    eq->removeFilterBand (-5);
    EXPECT_EQ (eq->getNumFilterBands(), 4);

    eq->removeFilterBand (-1); // the last band
    EXPECT_EQ (eq->getNumFilterBands(), 3);

    eq->setFFTEnabled (false);

    // Events are queued, so the listener's list is only complete after this flush.
    stats->flushEvents();
    EXPECT_EQ (listener.events.joinIntoString (" "),
               "BandAdded:10 BandAdded:0 BandAdded:4 BandRemoved:1 BandRemoved:4 BandRemoved:-5 BandRemoved:3 "
               "FFTEnabled:0");

    EXPECT_EQ (stats->getNumFilterBands(), 3);
    // After the inserts and removals, band 1 is the stored 1868 Hz band of type 3.
    EXPECT_EQ (stats->getTypeName (1), "High Shelf");
    EXPECT_EQ (stats->getFFTBuffer(), &eq->getSpectrumBuffer());
    EXPECT_EQ (stats->getLock(), &eq->getBandLock());
    EXPECT_EQ (CurveEqFilterStats::getAttributeIndex (2, 1), 11);

    stats->removeListener (&listener);

    // The statistics outlive the module and then answer as for an empty one.
    eq.reset();
    EXPECT_EQ (stats->getNumFilterBands(), 0);
    EXPECT_EQ (stats->getFFTBuffer(), nullptr);
    stats->addFilterBand (-1, 100.0, 1.0);
}

TEST_F (CurveEqTest, RestoringEmptiesOrFillsTheBandList)
{
    auto eq = restored (eq1Xml);

    // No bands: the audio passes unchanged.
    eq->restoreFromValueTree (parse (R"(<Processor Type="CurveEq" ID="EQ" NumFilters="0"/>)"));
    EXPECT_EQ (eq->getNumFilterBands(), 0);
    EXPECT_FALSE (eq->isFFTEnabled());

    // With an empty list the impulse must come out as it went in: 1 at sample 0 and silence in the
    // 255 samples after it.
    const auto out = impulseThrough (*eq, 256, 100);
    EXPECT_FLOAT_EQ (out.getSample (0, 0), 1.0f);
    EXPECT_FLOAT_EQ (out.getMagnitude (0, 1, 255), 0.0f);

    // Missing band properties read as 0: type "LowPass", frequency clamped to 20 Hz.
    eq->restoreFromValueTree (parse (R"(<Processor Type="CurveEq" ID="EQ" NumFilters="1" Band1="500"/>)"));
    EXPECT_EQ (eq->getNumFilterBands(), 1);
    EXPECT_FLOAT_EQ (eq->getAttribute (4), 0.0f);
    EXPECT_EQ (eq->getTypeName (0), "LowPass");
    // A stored band without its fourth property is switched off, although the default value of
    // that parameter is 1.
    EXPECT_FLOAT_EQ (eq->getAttribute (3), 0.0f);
    EXPECT_FLOAT_EQ (eq->getAttribute (1), 500.0f);
}

TEST_F (CurveEqTest, DisabledBandsAndMonoViews)
{
    auto eq = restored (eq2Xml);
    const auto stereo = impulseThrough (*eq, 1024, 256);

    auto mono = restored (eq2Xml);
    const auto single = impulseThrough (*mono, 1024, 256, 1);

    // The mono output is compared with channel 1 of the stereo run. Both got the same impulse, so
    // they match only if each channel has its own filter memory and the channel count does not
    // affect the result.
    for (int i = 0; i < 1024; ++i)
        ASSERT_FLOAT_EQ (single.getSample (0, i), stereo.getSample (1, i)) << i;

    // The band has been running until now. Switching it off must take effect at once, with no fade
    // and no ringing left over, or the next impulse would not pass unchanged.
    eq->setAttribute (3, 0.0f, juce::dontSendNotification);
    const auto bypassed = impulseThrough (*eq, 256, 64);
    EXPECT_FLOAT_EQ (bypassed.getSample (0, 0), 1.0f);
    EXPECT_FLOAT_EQ (bypassed.getMagnitude (0, 1, 255), 0.0f);
}

TEST_F (CurveEqTest, AGainChangeGlidesOverTheSmoothingTime)
{
    auto eq = restored (eq2Xml);
    // The number of 64-sample pieces in a glide of 0.28 s: 12348 / 64, rounded down to 192.
    const int pieces = static_cast<int> (std::floor (sampleRate * 0.28 / 64.0));

    // A DC input settles to the band's DC gain (0 dB for a peak far above DC after the glide);
    // a high-shelf band shows the glide on a constant signal directly.
    eq->setAttribute (4, 3.0f, juce::dontSendNotification);
    eq->setAttribute (1, 20.0f, juce::dontSendNotification); // shelf corner low: DC only barely
    eq->setAttribute (0, 0.0f, juce::dontSendNotification);

    juce::AudioBuffer<float> b (2, 64);
    // Renders one piece of a signal that alternates between +1 and -1. That is the highest
    // frequency the rate can carry, far above the shelf's 20 Hz corner, so the size of the last
    // sample is the shelf's current gain.
    auto renderPiece = [&]
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (b.getWritePointer (c), 0.0f, 64);
        for (int i = 0; i < 64; i += 2)
            b.setSample (0, i, 1.0f), b.setSample (0, i + 1, -1.0f), b.setSample (1, i, 1.0f),
                b.setSample (1, i + 1, -1.0f);
        eq->processEffectRange (b, 0, 64);
        return std::abs (b.getSample (0, 63));
    };

    // 200 pieces are more than the 192 of a glide, so the changes made above have finished before
    // the measurement starts.
    for (int i = 0; i < 200; ++i)
        renderPiece();

    const float before = renderPiece();
    eq->setAttribute (0, 12.0f, juce::dontSendNotification);

    const float early = renderPiece();
    for (int i = 1; i < pieces / 2; ++i)
        renderPiece();
    // This is about piece 97 of 192. A glide that is linear in the factor would be near 2.5 here
    // and one linear in decibels near 2.0, so the bounds of 1.5 and 3.0 accept either but not a
    // jump.
    const float halfway = renderPiece();

    for (int i = pieces / 2 + 1; i < pieces + 50; ++i)
        renderPiece();
    const float settled = renderPiece();

    EXPECT_NEAR (before, 1.0f, 0.01f);
    EXPECT_LT (early, 1.2f);
    EXPECT_GT (halfway, 1.5f);
    EXPECT_LT (halfway, 3.0f);
    EXPECT_NEAR (settled, juce::Decibels::decibelsToGain (12.0f), 0.05f);
}

TEST_F (CurveEqTest, TheSpectrumIsTheOneDisplayBufferOfItsExternalData)
{
    CurveEq eq (mc.host(), "EQ");
    EXPECT_EQ (eq.getNumDataObjects (diza::ExternalData::DataType::DisplayBuffer), 1);
    EXPECT_EQ (eq.getNumDataObjects (diza::ExternalData::DataType::Table), 0);
    EXPECT_EQ (eq.getDisplayBuffer (0), &eq.getSpectrumBuffer());
    EXPECT_EQ (eq.getSpectrumBuffer().getPropertyTypeId(), 3001);
    EXPECT_FALSE (eq.getSpectrumBuffer().isActive());
}

TEST_F (CurveEqTest, TheSpectrumBufferHoldsTheProcessedOutputWhileEnabled)
{
    // As in the plug-in, whose processor registers the display types first: the spectrum's
    // property object then keeps one channel, and whether an earlier test registered them
    // must not matter.
    radedodade::analyse::Helpers::registerPropertyObjectTypes();
    auto eq = restored (eq1Xml);
    ASSERT_EQ (eq->getSpectrumBuffer().getNumChannels(), 1);
    // Without this gain both bands would be at 0 dB, and the buffer could hold the input instead
    // of the output without the test noticing.
    eq->setAttribute (0, 9.0f, juce::dontSendNotification);
    ASSERT_TRUE (eq->isFFTEnabled());

    juce::AudioBuffer<float> b (2, 1000);
    for (int i = 0; i < 1000; ++i)
        b.setSample (0, i, std::sin (i * 0.05f)), b.setSample (1, i, std::cos (i * 0.02f));

    eq->processEffectRange (b, 0, 1000);

    juce::AudioBuffer<float> latest (2, 1000);
    CurveEqSpectrumBuffer::copyLatest (eq->getSpectrumBuffer(), latest);

    // The module works in place, so b now holds the processed audio. Equality shows that the
    // spectrum is taken after the bands.
    for (int i = 0; i < 1000; ++i)
        ASSERT_FLOAT_EQ (latest.getSample (0, i), b.getSample (0, i)) << i;

    eq->setFFTEnabled (false);
    // With the spectrum switched off, the write position must stay where it is although audio
    // still runs.
    const int index = eq->getSpectrumBuffer().getWriteIndex();
    eq->processEffectRange (b, 0, 1000);
    EXPECT_EQ (eq->getSpectrumBuffer().getWriteIndex(), index);
}

TEST_F (CurveEqTest, RenderingAllocatesNothing)
{
    auto eq = restored (eq1Xml);
    eq->addFilterBand (1000.0, 2.0, -1);
    eq->setAttribute (0, 6.0f, juce::dontSendNotification);

    juce::AudioBuffer<float> stereo (2, 512), mono (1, 512);
    stereo.clear();
    mono.clear();
    stereo.setSample (0, 0, 1.0f);

    // Counting starts after the setup, which may allocate. The three renders cover stereo, mono
    // and a range that starts inside the buffer.
    vezu::test::ScopedAllocationCounter allocations;
    eq->processEffectRange (stereo, 0, 512);
    eq->processEffectRange (mono, 0, 512);
    eq->processEffectRange (stereo, 17, 300);
    EXPECT_EQ (allocations.getCount(), 0);
}

TEST_F (CurveEqTest, ABlockWhileAWriterHoldsTheBandsSkipsThemAndCountsIt)
{
    auto eq = restored (eq1Xml);
    eq->setAttribute (0, 9.0f, juce::dontSendNotification);

    // A restore holds the write side on another thread.
    juce::WaitableEvent writerIn, releaseWriter;
    std::thread writer (
        [&]
        {
            SimpleReadWriteLock::ScopedWriteLock sl (eq->getBandLock());
            writerIn.signal();
            releaseWriter.wait();
        });
    // Waits until the writer really has the lock, as the audio call could otherwise get in first
    // and process the block normally.
    writerIn.wait();

    juce::AudioBuffer<float> b (2, 256);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            b.setSample (c, i, std::sin (i * 0.1f));
    const juce::AudioBuffer<float> input (b);

    std::atomic<bool> done{ false };
    // The render gets its own thread because the writer is only released further down. If it
    // waited for the lock, done would stay false.
    std::thread audio (
        [&]
        {
            eq->processEffectRange (b, 0, 256);
            done = true;
        });

    sleepUntil ([&] { return done.load(); });

    // The result is taken before the writer is released, since a render that had been waiting
    // would finish soon afterwards and look as if it had never waited.
    const bool returnedWhileTheWriterHeld = done;
    releaseWriter.signal();
    writer.join();
    audio.join();

    EXPECT_TRUE (returnedWhileTheWriterHeld);
    EXPECT_EQ (eq->getNumSkippedBlocks(), 1);
    // The samples must be bit-identical to the input: a skipped block passes through and is not
    // partly filtered or silenced.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (b.getSample (c, i), input.getSample (c, i));

    // With the lock free again the bands are back.
    eq->processEffectRange (b, 0, 256);
    EXPECT_EQ (eq->getNumSkippedBlocks(), 1);
    EXPECT_GT (std::abs (b.getSample (0, 200) - input.getSample (0, 200)), 1.0e-3f);
}

TEST (EffectDocumentationTest, TheEqualiserAnalyserAndChorusDescribeEachIdentifier)
{
    RootChainHost mc;
    CurveEq eq (mc.host(), "EQ");
    AnalyserEffect analyser (mc.host(), "Analyser");
    ChorusEffect chorus (mc.host(), "Chorus");

    struct Case
    {
        Processor* module;
        std::vector<std::pair<const char*, const char*>> entries;
    };

    const Case cases[] = {
        { &eq,
          { { "Gain", "The gain in decibels if supported from the filter type." },
            { "Freq", "The frequency in Hz." },
            { "Q", "The bandwidth of the filter if supported." },
            { "Enabled", "the state of the filter band." },
            { "Type", "the filter type of the filter band." },
            { "BandOffset", "the offset that can be used to get the desired formula." } } },
        { &analyser,
          { { "PreviewType", "The index of the visualisation type." },
            { "BufferSize", "The buffer size of the internal ring buffer." } } },
        { &chorus,
          { { "Rate", "The rate of the chorus" },
            { "Width", "The stereo width of the chorus" },
            { "Feedback", "The feedback amount of the chorus" },
            { "Delay", "The delay amount of the chorus" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.module->getType().toString());
        std::unique_ptr<ProcessorDocumentation> doc (c.module->getDocumentation());
        ASSERT_NE (doc, nullptr);
        // An assertion and not an expectation, because the loop below uses the same index for both
        // lists.
        ASSERT_EQ (doc->parameters.size(), (int) c.entries.size());

        for (int i = 0; i < (int) c.entries.size(); ++i)
        {
            const auto& e = doc->parameters.getReference (i);
            EXPECT_EQ (e.index, i);
            EXPECT_EQ (e.id.toString(), c.entries[(size_t) i].first);
            EXPECT_EQ (e.description, c.entries[(size_t) i].second);
        }
    }
}

// The start afresh behind a preset switch's fade-in (the first block after the duck clears every
// effect) finds the bands held by another thread: the first block that gets them clears them,
// so the new gain does not glide in from the old one. Gliding from +12 dB down to -12 dB behind
// the fade-in played the switch louder than either setting.
TEST_F (CurveEqTest, ABlockThatGetsTheBandsAfterAHeldStartAfreshStartsFromTheNewGain)
{
    constexpr int blockSize = 64;
    // Plays a tone of about 200 Hz, close to the centre of the stored peak band, and returns the
    // RMS level of channel 0 in decibels. The block number sets the phase, so successive calls
    // with consecutive blocks continue the same sine without a click.
    const auto toneThrough = [] (CurveEq& eq, int firstBlock, int numBlocks)
    {
        juce::AudioBuffer<float> b (2, blockSize);
        double sum = 0.0;

        for (int block = firstBlock; block < firstBlock + numBlocks; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    b.setSample (c, i, 0.25f * std::sin (0.0285f * (float) (block * blockSize + i)));

            eq.processEffectRange (b, 0, blockSize);

            for (int i = 0; i < blockSize; ++i)
                sum += (double) b.getSample (0, i) * b.getSample (0, i);
        }

        return juce::Decibels::gainToDecibels (std::sqrt (sum / (numBlocks * blockSize)));
    };

    auto eq = restored (eq2Xml);
    eq->setAttribute (CurveEq::Gain, 12.0f, juce::dontSendNotification);
    // 400 blocks are 25600 samples, about 0.58 s, so the band has fully reached +12 dB.
    toneThrough (*eq, 0, 400);

    // The new setting is in place; the fade-in block clears while a writer holds the bands.
    eq->setAttribute (CurveEq::Gain, -12.0f, juce::dontSendNotification);
    {
        juce::WaitableEvent writerIn, releaseWriter;
        std::thread writer (
            [&]
            {
                SimpleReadWriteLock::ScopedWriteLock sl (eq->getBandLock());
                writerIn.signal();
                releaseWriter.wait();
            });
        writerIn.wait();

        // The clear arrives while the lock is taken, so it cannot reach the bands yet and has to
        // be remembered. The single block that follows finds them held as well.
        eq->clearAudioState();
        toneThrough (*eq, 400, 1);
        releaseWriter.signal();
        writer.join();
    }

    // The same tone through bands that were at -12 dB all along.
    auto settled = restored (eq2Xml);
    settled->setAttribute (CurveEq::Gain, -12.0f, juce::dontSendNotification);
    // Runs the same 401 blocks as the other module, so both continue with the same phase.
    toneThrough (*settled, 0, 401);

    // Past the filters' own start (a reset starts them from rest), well within the glide.
    toneThrough (*eq, 401, 9);
    toneThrough (*settled, 401, 9);
    // Measures blocks 410 to 429. Even the last is only 29 pieces after the writer let go, against
    // the 192 of a glide, so a band gliding down from +12 dB would still be far louder than the
    // 0.5 dB tolerance allows.
    const auto afterHeld = toneThrough (*eq, 410, 20);
    const auto expected = toneThrough (*settled, 410, 20);
    EXPECT_NEAR (afterHeld, expected, 0.5) << "the band glided from the old gain";
}

} // namespace
} // namespace vezu::test
