/*
 * Loads small maps through the rig and checks what the sounds, their envelope tables and the
 * shared sample pool make of them. A property goes into the sound's tree after clamping, and from
 * there into cached values, the streamed sample or an envelope. Sounds with the same reference can
 * share one streamed sample in the pool, which also keeps track of monoliths. Some effects arrive
 * later through messages, so those tests pump the message loop before they look at the result.
 */
#include "support/SamplerRig.h"

#include "engine/SampleManager.h"
#include "streaming/codec/VezuLosslessAudioFormat.h"
#include "support/AudioFiles.h"
#include "support/MonolithMaps.h"

#include <cmath>
#include <thread>

using namespace vezu;
using namespace vezu::test;

namespace
{

// One property set on a fresh sound: value goes in, stored is what must remain after clamping. A
// null text or an empty cached function skips that check.
struct PropertyCase
{
    const char* id;
    juce::var value;
    juce::var stored;
    const char* text;
    // Other properties that the change touches or must leave alone, with the values they should
    // read afterwards.
    std::vector<std::pair<const char*, int>> moved;
    std::function<void (const ModulatorSamplerSound&)> cached;
};

} // namespace

TEST (ModulatorSamplerSound, PropertiesAreClampedCachedAndShownAsText)
{
    SamplerRig r;
    const auto file = r.writeSample ("a.wav", 1000);
    // Several limits come from these numbers. The loop starts 200 samples after the sample start,
    // so a crossfade of 900 is cut to 200. A sample start of 300 pushes the loop start from 200 to
    // 300, which leaves the crossfade no room.
    const auto base = SamplerRig::sampleTree (
        file, { { "Root", 60 }, { "LoopStart", 200 }, { "LoopEnd", 800 }, { "LoopXFade", 50 }, { "LoopEnabled", 1 } });

    // Volume stays within -100 and 18 dB: 18 dB is a gain of about 7.94, and the lowest value
    // counts as silence, with a gain of exactly 0. The normalised gain is 2 because the test file
    // peaks at 0.5. The group is tried with bit 40, which would be lost in a 32-bit value.
    const std::vector<PropertyCase> cases = {
        { "Volume", 30, 18, "18.0 dB", {}, [] (auto& s) { EXPECT_NEAR (s.getPropertyVolume(), 7.943282f, 1e-5f); } },
        { "Volume", -150, -100, "-100.0 dB", {}, [] (auto& s) { EXPECT_EQ (s.getPropertyVolume(), 0.0f); } },
        { "Volume", -6, -6, "-6.0 dB", {}, [] (auto& s) { EXPECT_NEAR (s.getPropertyVolume(), 0.501187f, 1e-5f); } },
        { "Pan",
          0,
          0,
          "C",
          {},
          [] (auto& s)
          {
              // Both sides stay at 1 in the centre, while a hard pan raises one side to the square
              // root of 2 and takes the other to 0. The squares add up to 2 either way.
              EXPECT_EQ (s.getBalance (false), 1.0f);
              EXPECT_EQ (s.getBalance (true), 1.0f);
          } },
        { "Pan",
          -100,
          -100,
          "100 L",
          {},
          [] (auto& s)
          {
              EXPECT_FLOAT_EQ (s.getBalance (false), 1.4142135f);
              EXPECT_NEAR (s.getBalance (true), 0.0f, 1e-6f);
          } },
        { "Pan", 250, 100, "100 R", {}, [] (auto& s) { EXPECT_FLOAT_EQ (s.getBalance (true), 1.4142135f); } },
        { "Pitch",
          50,
          50,
          "50 ct",
          {},
          [] (auto& s) { EXPECT_NEAR (s.getPitchFactor(), std::pow (2.0, 50.0 / 1200.0), 1e-6); } },
        { "Reversed", 1, 0, "0", {}, nullptr },
        { "Root", 72, 72, "C4", {}, [] (auto& s) { EXPECT_EQ (s.getRootNote(), 72); } },
        { "HiKey", 200, 127, "G8", {}, nullptr },
        { "NumQuarters", 300, 128, "128", {}, [] (auto& s) { EXPECT_EQ (s.getNumQuarters(), 128.0); } },
        { "SampleState", 5, 2, "Normal", {}, nullptr },
        { "SampleState",
          1,
          1,
          "Purged",
          {},
          [] (auto& s)
          {
              // Purging has to reach the streamed sample too, not just the sound that refers to
              // it.
              EXPECT_TRUE (s.isPurged());
              EXPECT_TRUE (s.getReferenceToSound()->isPurged());
          } },
        { "LoopEnabled",
          0,
          0,
          "Disabled",
          {},
          [] (auto& s) { EXPECT_FALSE (s.getReferenceToSound()->isLoopEnabled()); } },
        { "LoopStart",
          300,
          300,
          "300",
          {},
          [] (auto& s) { EXPECT_EQ (s.getReferenceToSound()->getLoopStart(), 300); } },
        { "ReleaseStart",
          600,
          600,
          "600",
          {},
          [] (auto& s)
          {
              // One sound with a release start is enough for the whole sampler to report that it
              // has one.
              EXPECT_EQ (s.getReferenceToSound()->getReleaseStart(), 600);
              EXPECT_TRUE (s.getSampleMap()->getSampler()->hasReleaseStart());
          } },
        { "Normalized", 1, 1, "Enabled", {}, [] (auto& s) { EXPECT_FLOAT_EQ (s.getNormalizationGain(), 2.0f); } },
        { "RRGroup",
          (juce::int64) 1 << 40,
          (juce::int64) 1 << 40,
          "1099511627776",
          {},
          [] (auto& s) { EXPECT_EQ (s.getGroupMask(), (juce::uint64) 1 << 40); } },
        // The loop start and its crossfade move out of the way before the new start is stored.
        { "SampleStart", 300, 300, "300", { { "LoopXFade", 0 }, { "LoopStart", 300 } }, nullptr },
        { "SampleEnd", 500, 500, "500", { { "LoopEnd", 500 }, { "LoopStart", 200 } }, nullptr },
        { "SampleEnd", 5000, 1000, "1000", { { "LoopEnd", 800 } }, nullptr },
        { "LoopXFade", 900, 200, "200", {}, nullptr },
        // A file name stays text; the integer rule would have stored 0.
        { "FileName", "/some/where/else.wav", "/some/where/else.wav", nullptr, {}, nullptr },
    };

    for (const auto& c : cases)
    {
        // Several ids occur more than once, so the trace names the value as well.
        SCOPED_TRACE (juce::String (c.id) + " = " + c.value.toString());
        // Setting a property writes into the tree, and trees share their data when copied by
        // value. A deep copy for each load keeps base unchanged for the next case.
        r.load (SamplerRig::mapTree ("Props", { base.createCopy() }));
        ASSERT_EQ (r.sampler->getNumSounds(), 1);
        auto* s = r.sound (0);

        s->setSampleProperty (c.id, c.value, false);

        // Streaming properties reach the streamed samples through the notifier's collector.
        if (ModulatorSamplerSound::isStreamingProperty (c.id))
            SamplerRig::settle (100);

        // The raw tree and the getter must agree, which shows that the clamped value was stored
        // and is not just applied on reading.
        EXPECT_EQ (s->getData()[c.id], c.stored);
        EXPECT_EQ (s->getSampleProperty (c.id), c.stored);

        if (c.text != nullptr)
        {
            EXPECT_EQ (s->getSamplePropertyAsString (c.id), juce::String (c.text));
        }

        for (const auto& [id, v] : c.moved)
            EXPECT_EQ (s->getPropertyValueWithDefault (id), v) << id;

        if (c.cached)
            c.cached (*s);
    }
}

TEST (ModulatorSamplerSound, DefaultsRangesAndTheCachedSets)
{
    SamplerRig r;
    const auto file = r.writeSample ("a.wav", 1000);
    r.load (SamplerRig::mapTree ("Sets",
                                 { SamplerRig::sampleTree (file, { { "LoVel", 0 }, { "LoKey", 40 }, { "ID", 7 } }) }));
    auto* s = r.sound (0);
    ASSERT_NE (s, nullptr);

    // Missing properties read with their defaults; the end defaults to the file's end.
    EXPECT_EQ (s->getSampleProperty (SampleIds::HiKey), juce::var (127));
    EXPECT_EQ (s->getPropertyValueWithDefault (SampleIds::SampleEnd), 1000);
    EXPECT_EQ (s->getPropertyValueWithDefault (SampleIds::LoopEnd), 1000);
    // The 7 from the map is not what the sound reports: the only sound in the sampler reads 0.
    EXPECT_EQ (s->getSampleProperty (SampleIds::ID), juce::var (0));

    // The sets come from the properties present only: no "HiVel" gives the velocity set {0}.
    EXPECT_TRUE (s->appliesToVelocity (0));
    EXPECT_FALSE (s->appliesToVelocity (1));
    EXPECT_TRUE (s->appliesToNote (40));
    EXPECT_FALSE (s->appliesToNote (39));
    // The end of a juce::Range is exclusive, so 128 stands for a highest key of 127.
    EXPECT_EQ (s->getNoteRange(), juce::Range<int> (40, 128));

    // Bounds applied in either order give the range; a crossing bound leaves its single value.
    s->setSampleProperty (SampleIds::HiVel, 100, false);
    // The high bound widens the set from {0} to 0 to 100, so the low bound given at load time
    // still counts.
    EXPECT_TRUE (s->appliesToVelocity (100));
    EXPECT_TRUE (s->appliesToVelocity (0));
    EXPECT_FALSE (s->appliesToVelocity (101));

    // Crossfades longer than the range hold the low velocity at 0.
    s->setSampleProperty (SampleIds::LowerVelocityXFade, 60, false);
    s->setSampleProperty (SampleIds::UpperVelocityXFade, 40, false);
    s->setSampleProperty (SampleIds::HiVel, 90, false);
    s->setSampleProperty (SampleIds::LoVel, 30, false);
    EXPECT_EQ (s->getSampleProperty (SampleIds::LoVel), juce::var (0));
}

TEST (ModulatorSamplerSound, VelocityCrossfadesAndPitchRatios)
{
    SamplerRig r;
    const auto file = r.writeSample ("a.wav", 100);
    r.load (SamplerRig::mapTree (
        "Fades",
        { SamplerRig::sampleTree (file, { { "LoVel", 0 }, { "HiVel", 127 }, { "UpperVelocityXFade", 27 } }),
          SamplerRig::sampleTree (
              file,
              { { "LoVel", 10 }, { "HiVel", 127 }, { "LowerVelocityXFade", 20 }, { "Root", 60 }, { "HiKey", 96 } }),
          SamplerRig::sampleTree (file, { { "Root", 60 }, { "HiKey", 127 } }) }));
    ASSERT_EQ (r.sampler->getNumSounds(), 3);

    const auto* upper = r.sound (0);
    // A fade of 27 below the high velocity of 127 begins at 100, still at full gain. Velocity 113
    // is 13 steps in, which gives 1 - 13/27, about 0.52; 127 itself reads full gain again.
    EXPECT_FLOAT_EQ (upper->getVelocityCrossfadeGain (100), 1.0f);
    EXPECT_FLOAT_EQ (upper->getVelocityCrossfadeGain (113), 1.0f - 13.0f / 27.0f);
    EXPECT_FLOAT_EQ (upper->getVelocityCrossfadeGain (127), 1.0f);
    // The lower fade rises from velocity 10 over 20 steps, so 15 is 5 steps in and gives 0.25.
    EXPECT_FLOAT_EQ (r.sound (1)->getVelocityCrossfadeGain (15), 5.0f / 20.0f);

    // From root 60 up to key 96 are 36 semitones, three octaves, so the ratio is 2 to the power of
    // 3.
    EXPECT_DOUBLE_EQ (r.sound (1)->getMaxPitchRatio(), 8.0);
    EXPECT_FALSE (r.sound (1)->needsEntireSample());
    // 67 semitones above the root give a ratio of about 48. Such a sample is needed as a whole,
    // while a ratio of 8 can still do without.
    EXPECT_NEAR (r.sound (2)->getMaxPitchRatio(), std::pow (2.0, 67.0 / 12.0), 1e-9);
    EXPECT_TRUE (r.sound (2)->needsEntireSample());
}

TEST (ModulatorSamplerSound, NormalisationTakesTheStoredPeakOrMeasuresIt)
{
    SamplerRig r;
    const auto quiet = r.writeSample ("quiet.wav", 500, 0.25f);
    r.load (SamplerRig::mapTree (
        "Norm", { SamplerRig::sampleTree (quiet, { { "Normalized", 1 } }),
                  SamplerRig::sampleTree (quiet, { { "NormalizedPeak", "nan" }, { "Normalized", 1 } }) }));
    ASSERT_EQ (r.sampler->getNumSounds(), 2);

    // The file peaks at 0.25, so 1 / 0.25 = 4 brings it to full level. The measured result is also
    // written to NormalizedPeak, which therefore holds the gain and not the peak.
    EXPECT_NEAR (r.sound (0)->getNormalizationGain(), 4.0f, 0.01f);
    EXPECT_NEAR (static_cast<float> (r.sound (0)->getData()[SampleIds::NormalizedPeak]), 4.0f, 0.01f);
    // A stored value is used without measuring again, otherwise this would be 4 as well. A text
    // that is not a number ends up as a gain of 0.
    EXPECT_EQ (r.sound (1)->getNormalizationGain(), 0.0f);
}

TEST (ModulatorSamplerSoundPool, EqualReferencesShareOneStreamedSampleWhileSharingIsOn)
{
    for (const bool share : { true, false })
    {
        SCOPED_TRACE (share ? "sharing" : "not sharing");
        // The pool belongs to the rig, so each setting starts with an empty pool.
        SamplerRig r;
        const auto file = r.writeSample ("shared.wav", 300);
        auto* pool = r.sampler->getSampleMap()->getSoundPool();
        ASSERT_NE (pool, nullptr);
        // Has to come before the load, because the sounds look for a sample to share while they
        // are created.
        pool->setShareSamples (share);
        EXPECT_EQ (pool->isAllowDuplicateSamples(), share);

        // The handle is kept for the checks below: value trees share their data, so the Duplicate
        // marks set while loading can be read from it.
        const auto map =
            SamplerRig::mapTree ("Share", { SamplerRig::sampleTree (file), SamplerRig::sampleTree (file) });
        r.load (map);
        ASSERT_EQ (r.sampler->getNumSounds(), 2);

        EXPECT_EQ (r.sound (0)->getReferenceToSound() == r.sound (1)->getReferenceToSound(), share);
        EXPECT_EQ (pool->getNumLoadedFiles(), share ? 1 : 2);
        // The first sound brings the sample into the pool and is no duplicate in either mode. Only
        // a second one that finds it there is marked.
        EXPECT_FALSE (static_cast<bool> (map.getChild (0)["Duplicate"]));
        EXPECT_EQ (static_cast<bool> (map.getChild (1)["Duplicate"]), share);

        // Entries outlive their samples until the cleaner's next tick.
        r.sampler->clearSampleMap();
        EXPECT_EQ (pool->getNumLoadedFiles(), share ? 1 : 2);
        // The cleaner runs on a timer, so the message loop has to be pumped before the count can
        // fall to 0.
        EXPECT_TRUE (pumpUntil ([pool] { return pool->getNumLoadedFiles() == 0; }));
    }
}

TEST (ModulatorSamplerSoundPool, ThePoolTablesReadEachEntrysReferenceTextAndNoAdditionalData)
{
    SamplerRig r;
    const auto file = r.writeSample ("listed.wav", 300);
    auto* pool = r.sampler->getSampleMap()->getSoundPool();
    ASSERT_NE (pool, nullptr);
    r.load (SamplerRig::mapTree ("Listed", { SamplerRig::sampleTree (file) }));
    ASSERT_EQ (pool->getNumLoadedFiles(), 1);

    // Through the pool base, as the pool tables ask.
    const PoolBase& base = *pool;
    const auto reference = base.getReference (0).getReferenceString();
    ASSERT_TRUE (reference.isNotEmpty());
    // An entry is described by its reference text alone, so the table gets a single column.
    EXPECT_EQ (base.getEntryDescription (0), juce::StringArray (reference));

    // With one entry at index 0, these are the nearest indices outside the pool. Both give an
    // empty list.
    for (const int outside : { -1, 1 })
        EXPECT_TRUE (base.getEntryDescription (outside).isEmpty()) << outside;

    // A known reference and an empty one give the same undefined value, so a caller cannot tell
    // them apart here.
    EXPECT_TRUE (base.getAdditionalData (base.getReference (0)).isUndefined());
    EXPECT_TRUE (base.getAdditionalData ({}).isUndefined());
}

TEST (ModulatorSamplerSoundPool, MemoryUsageCountsEachPooledSampleOnceAndIsZeroWhilePreloading)
{
    SamplerRig r;
    const auto file = r.writeSample ("memory.wav", 300);
    auto* pool = r.sampler->getSampleMap()->getSoundPool();
    ASSERT_NE (pool, nullptr);
    EXPECT_EQ (pool->getMemoryUsage(), 0);

    r.load (SamplerRig::mapTree ("Memory", { SamplerRig::sampleTree (file), SamplerRig::sampleTree (file) }));
    ASSERT_EQ (r.sampler->getNumSounds(), 2);
    // The cost of one streamed sample is the unit for the checks below. It must be above 0, or
    // they would hold for a pool that counts nothing.
    const auto one = (juce::int64) r.sound (0)->getReferenceToSound()->getMemoryUsage();
    ASSERT_GT (one, 0);
    EXPECT_EQ (pool->getMemoryUsage(), one) << "two sounds share one streamed sample";

    // While a preload is pending the pool reports 0 whatever it holds. Nothing is unloaded: the
    // old figure is back as soon as the mark is cleared.
    r.mc.getSampleManager().setPreloadPending();
    EXPECT_EQ (pool->getMemoryUsage(), 0);
    r.mc.getSampleManager().clearPreloadPending();
    EXPECT_EQ (pool->getMemoryUsage(), one);
}

TEST (ModulatorSamplerSoundPool, HandleCountsMonolithIdsAndTheSlot)
{
    SamplerRig r;
    auto* pool = r.sampler->getSampleMap()->getSoundPool();
    ASSERT_NE (pool, nullptr);
    EXPECT_EQ (pool->getTypeIdentifier(), juce::Identifier ("Samples"));
    EXPECT_EQ (pool->getMainController(), r.mc.controller());

    // A decrease at 0 has no effect. If the count went to -1, the increase below would end at 0
    // and not at 1.
    pool->decreaseNumOpenFileHandles();
    EXPECT_EQ (pool->getNumOpenFileHandles(), 0);
    pool->increaseNumOpenFileHandles();
    EXPECT_EQ (pool->getNumOpenFileHandles(), 1);

    EXPECT_EQ (pool->getMonolith ("Piano/Main"), nullptr);
    // The pool is empty, so any index is outside it. The result is an empty reference, which
    // callers can test for.
    EXPECT_EQ (pool->getReference (3).getReferenceString(), juce::String());
    EXPECT_EQ (pool->getAdditionalData ({}), juce::var());
}

namespace
{
// The default ramp with a point on it: the same curve, but a non-empty table text.
juce::String rampText()
{
    // An empty text gives a sound no envelope at all, so the tests need this extra point to get a
    // table whose curve is still the plain ramp.
    SampleLookupTable t;
    t.addTablePoint (0.5f, 0.5f);
    return t.toBase64String();
}
} // namespace

TEST (SampleEnvelopeTable, LookupsFollowTheCurveAndThePlayPosition)
{
    SamplerRig r;
    const auto shortFile = r.writeSample ("short.wav", 100);
    const auto longFile = r.writeSample ("long.wav", 3200);
    const auto unlooped = r.writeSample ("unlooped.wav", 3200); // a sample of its own: loops are shared
    const auto defaultCurve = rampText();

    // Each sound gets one kind of table only, so asking for another kind must give null.
    r.load (SamplerRig::mapTree ("Env", { SamplerRig::sampleTree (shortFile, { { "GainTable", defaultCurve } }),
                                          SamplerRig::sampleTree (longFile, { { "PitchTable", defaultCurve },
                                                                              { "LoopStart", 1000 },
                                                                              { "LoopEnd", 2000 },
                                                                              { "LoopEnabled", 1 } }),
                                          SamplerRig::sampleTree (unlooped, { { "LowPassTable", defaultCurve } }) }));
    ASSERT_EQ (r.sampler->getNumSounds(), 3);

    // 100 / 32 + 1 values over the default ramp, as gains 0 to 2; the last repeats the one before.
    auto* gain = r.sound (0)->getEnvelope (ModulatorSamplerSound::Gain);
    ASSERT_NE (gain, nullptr);
    ASSERT_EQ (gain->getNumLookupValues(), 4);
    EXPECT_FLOAT_EQ (gain->getLookupValue (0), 0.0f);
    EXPECT_FLOAT_EQ (gain->getLookupValue (2), 2.0f);
    EXPECT_FLOAT_EQ (gain->getLookupValue (3), gain->getLookupValue (2));
    EXPECT_EQ (r.sound (0)->getEnvelope (ModulatorSamplerSound::Pitch), nullptr);

    auto* pitch = r.sound (1)->getEnvelope (ModulatorSamplerSound::Pitch);
    ASSERT_NE (pitch, nullptr);
    // Maps a play position in samples to the index of the lookup value that must be read there.
    struct Case
    {
        double position;
        int index;
    };

    // One value covers 32 samples, and the position is rounded to the nearest. 2500 lies past the
    // loop end at 2000 and folds back to 1500, so 1500 / 32 = 46.9 gives 47. 500 lies before the
    // loop and is not folded: 15.6 gives 16. A negative position reads the first value.
    for (const auto& c : { Case{ 2500.0, 47 }, Case{ -100.0, 0 }, Case{ 500.0, 16 } })
        EXPECT_EQ (pitch->getValueAtSample (c.position), pitch->getLookupValue (c.index)) << c.position;

    auto* lowPass = r.sound (2)->getEnvelope (ModulatorSamplerSound::LowPass);
    ASSERT_NE (lowPass, nullptr);
    // Without a loop the same position is not folded: 2500 / 32 = 78.1 gives index 78.
    EXPECT_EQ (lowPass->getValueAtSample (2500.0), lowPass->getLookupValue (78));

    // An empty text removes the table.
    r.sound (0)->setSampleProperty (SampleIds::GainTable, juce::String(), false);
    EXPECT_EQ (r.sound (0)->getEnvelope (ModulatorSamplerSound::Gain), nullptr);
}

TEST (SampleEnvelopeTable, ARebuildOnAnotherThreadReadsAsTheNeutralValueOfTheKind)
{
    SamplerRig r;
    const auto file = r.writeSample ("a.wav", 3200);
    const auto curve = rampText();
    r.load (SamplerRig::mapTree (
        "Env", { SamplerRig::sampleTree (
                   file, { { "GainTable", curve }, { "PitchTable", curve }, { "LowPassTable", curve } }) }));
    ASSERT_EQ (r.sampler->getNumSounds(), 1);

    for (const auto kind :
         { ModulatorSamplerSound::Gain, ModulatorSamplerSound::Pitch, ModulatorSamplerSound::LowPass })
    {
        auto* e = r.sound (0)->getEnvelope (kind);
        ASSERT_NE (e, nullptr);
        // The two flags pass control back and forth: the writer reports that it holds the lock,
        // and this thread tells it when to let go.
        std::atomic<bool> locked{ false }, release{ false };

        std::thread writer (
            [&]
            {
                e->getLock().enterWrite();
                locked = true;

                while (!release)
                    std::this_thread::yield();

                e->getLock().exitWrite();
            });

        // Without this wait the read below could come before the writer has the lock and would
        // find the table free.
        while (!locked)
            std::this_thread::yield();

        // The read must return at once with the neutral value. If it waited for the lock the test
        // would hang, as the writer is released only afterwards.
        EXPECT_EQ (e->getValueAtSample (1600.0), ModulatorSamplerSound::EnvelopeTable::getNeutralValue (kind));
        release = true;
        // Joining makes sure that the lock is free, so the next read gets the real value at 1600 /
        // 32 = 50.
        writer.join();
        EXPECT_EQ (e->getValueAtSample (1600.0), e->getLookupValue (50));
    }

    EXPECT_EQ (ModulatorSamplerSound::EnvelopeTable::getNeutralValue (ModulatorSamplerSound::LowPass), 20000.0f);
}

TEST (SampleEnvelopeTable, ValueTextsAndEditsWrittenBackIntoTheProperty)
{
    using ET = ModulatorSamplerSound::EnvelopeTable;
    // The texts take the table's own range of 0 to 1. For the gain 0.5 is the middle of 0 to 2,
    // which is a factor of 1 and so 0 dB; for the pitch the middle is no detuning.
    EXPECT_EQ (ET::getGainText (0.0f), "-100.0dB");
    EXPECT_EQ (ET::getGainText (0.5f), "0.0dB");
    EXPECT_EQ (ET::getPitchText (0.5f), "0 ct");
    EXPECT_EQ (ET::getPitchText (1.0f), "100 ct");
    EXPECT_EQ (ET::getFrequencyText (1.0f), "20.0 kHz");
    EXPECT_EQ (ET::getFrequencyText (0.0f), "0 Hz");

    SamplerRig r;
    const auto file = r.writeSample ("a.wav", 100);
    const auto curve = rampText();
    r.load (SamplerRig::mapTree ("Env", { SamplerRig::sampleTree (file, { { "GainTable", curve } }) }));
    auto* e = r.sound (0)->getEnvelope (ModulatorSamplerSound::Gain);
    ASSERT_NE (e, nullptr);

    e->getTable().setTablePoint (1, 0.5f, 0.25f, 0.5f);
    // The edit is written back later through a message, so the property still holds the old text
    // right after the call.
    EXPECT_TRUE (pumpUntil ([&] { return r.sound (0)->getData()[SampleIds::GainTable].toString() != curve; }));
    EXPECT_EQ (r.sound (0)->getData()[SampleIds::GainTable].toString(), e->getTable().toBase64String());

    // Back to the default curve the text is empty, and the table goes while it is being edited.
    e->getTable().reset();
    // The empty text removes the envelope that e points to, so e is not used from here on.
    EXPECT_TRUE (pumpUntil ([&] { return r.sound (0)->getEnvelope (ModulatorSamplerSound::Gain) == nullptr; }));
    // Leaves time for messages that are still waiting before the rig goes away.
    SamplerRig::settle();
}

TEST (ModulatorSamplerSoundPool, MonolithsAreLoadedFoundAndDroppedWhenNothingHoldsThem)
{
    SamplerRig r;
    auto* pool = r.sampler->getSampleMap()->getSoundPool();
    ASSERT_NE (pool, nullptr);

    // One sample of 3000 frames after 100 frames of silence, one position.
    const auto map = monolithSampleMap ("Keys/Soft", 100, 3000, 44100.0, "{PROJECT_FOLDER}soft.wav");
    const auto sample = map.getChild (0);

    // The slash of the map's name becomes an underscore in the file name. The pool finds the
    // monolith under both spellings, but not under the first part alone.
    const auto monolithFile = r.folder.getChildFile ("Keys_Soft.ch1");
    {
        // 3100 frames are the 100 of silence plus the 3000 of the sample, so a wrong offset or
        // length does not go unnoticed.
        juce::AudioBuffer<float> audio (1, 3100);
        audio.clear();

        for (int i = 100; i < 3100; ++i)
            audio.setSample (0, i, 0.25f);

        writeMonolith (monolithFile, audio);
    }

    auto first = pool->loadMonolithicData (map, { monolithFile });
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (pool->getMonolith ("Keys/Soft"), first);
    EXPECT_EQ (pool->getMonolith ("Keys_Soft"), first);
    EXPECT_EQ (pool->getMonolith ("Keys"), nullptr);

    // A plain sample of the same reference is in the pool: the monolithic one takes its place.
    auto plain = SamplerRig::sampleTree ({});
    plain.setProperty ("FileName", "{PROJECT_FOLDER}soft.wav", nullptr);
    r.load (SamplerRig::mapTree ("Plain", { plain }));
    ASSERT_EQ (r.sampler->getNumSounds(), 1);
    EXPECT_EQ (pool->getNumLoadedFiles(), 1);
    {
        // The sound is built straight from the map entry and the loaded monolith, without going
        // through the sampler. It holds a reference to first for as long as it lives.
        ModulatorSamplerSound::Ptr s = new ModulatorSamplerSound (*r.sampler->getSampleMap(), sample, first);
        EXPECT_TRUE (s->getReferenceToSound()->isMonolithic());
        // The older sound keeps its plain streamed sample; only the entry in the pool changes.
        EXPECT_NE (s->getReferenceToSound(), r.sound (0)->getReferenceToSound());
        EXPECT_FALSE (static_cast<bool> (sample["Duplicate"]));
        // The length is that of the sample alone: the 100 frames before it in the monolith do not
        // count.
        EXPECT_EQ (s->getFileLength(), 3000);
        EXPECT_EQ (pool->getNumLoadedFiles(), 1) << "the plain entry was replaced";

        // Loading the map again while a sound holds the first gives a second info.
        auto second = pool->loadMonolithicData (map, { monolithFile });
        // The pool does not hand out the info it already has, so both are listed while something
        // holds them.
        EXPECT_NE (second, first);
        EXPECT_EQ (pool->getNumLoadedMonoliths(), 2);
        second = nullptr;
        // Both local pointers are gone now. The second info has no holder left and is cleared,
        // while the sound keeps the first alive.
        first = nullptr;
        pool->clearUnreferencedMonoliths();
        EXPECT_EQ (pool->getNumLoadedMonoliths(), 1) << "the sound still holds the first";
    }

    // The sound went with the block above, so nothing holds the first info any more and the same
    // call now drops it.
    pool->clearUnreferencedMonoliths();
    EXPECT_EQ (pool->getNumLoadedMonoliths(), 0);
}

TEST (ModulatorSamplerSoundPool, AMonolithsAbsoluteSampleNameBecomesItsLastFolderAndFileName)
{
    SamplerRig r;
    auto* map = r.sampler->getSampleMap();
    auto* pool = map->getSoundPool();
    ASSERT_NE (pool, nullptr);

    // An absolute path means nothing on another machine. Only the last folder and the file name
    // are kept, so this one becomes Keys/hard.wav in the project folder.
    const auto tree = monolithSampleMap ("Keys/Hard", 0, 1000, 44100.0, "/elsewhere/Library/Keys/hard.wav");
    const auto monolithFile = r.folder.getChildFile ("Keys_Hard.ch1");
    {
        juce::AudioBuffer<float> audio (1, 1000);
        audio.clear();
        writeMonolith (monolithFile, audio);
    }

    auto info = pool->loadMonolithicData (tree, { monolithFile });
    ASSERT_NE (info, nullptr);
    ModulatorSamplerSound::Ptr sound = new ModulatorSamplerSound (*map, tree.getChild (0), info);

    // References are resolved through the file handler of the map, so the lookup expands the
    // folder wildcard as the sound did.
    const auto* resolver = dynamic_cast<const PoolReferenceResolver*> (map->getFileHandler());
    const auto pooled = [&] (const juce::String& reference)
    { return pool->getSoundFromPool (PoolEntryReference (resolver, reference, FileHandlerBase::Samples)); };

    EXPECT_EQ (pooled ("{PROJECT_FOLDER}Keys/hard.wav"), sound->getReferenceToSound());
    // The Library folder above the last one must not be part of the pooled name.
    EXPECT_EQ (pooled ("{PROJECT_FOLDER}Library/Keys/hard.wav"), nullptr);
}

TEST (ModulatorSamplerSound, SoundsAreSelectedByPatternsOnTheirFileNames)
{
    SamplerRig r;
    r.load (SamplerRig::mapTree ("Sel", { SamplerRig::sampleTree (r.writeSample ("kick_soft.wav", 100)),
                                          SamplerRig::sampleTree (r.writeSample ("kick_hard.wav", 100)),
                                          SamplerRig::sampleTree (r.writeSample ("snare_soft.wav", 100)) }));
    ASSERT_EQ (r.sampler->getNumSounds(), 3);

    // The selection lives across all cases: each pattern starts from what the one before left, so
    // the order of the rows matters.
    juce::SelectedItemSet<ModulatorSamplerSound*> selection;
    // Lists the names in the order of the sounds and not in the order of selection, so the
    // expected texts do not depend on how a sound got in.
    auto names = [&]
    {
        juce::StringArray n;

        for (int i = 0; i < 3; ++i)
            if (selection.isSelected (r.sound (i)))
                n.add (juce::File (r.sound (i)->getSamplePropertyAsString (SampleIds::FileName))
                           .getFileNameWithoutExtension());

        return n.joinIntoString (" ");
    };

    struct Case
    {
        const char* pattern;
        const char* expected;
    };

    // A bare pattern replaces the selection, add: extends it and sub: takes matches away. After
    // add:snare all three are selected, so sub:hard leaves the two soft ones. A pattern may match
    // any part of the name, and an empty one selects everything. The last row has an open bracket,
    // which is no valid expression: it must add nothing and must not fail.
    for (const auto& c :
         { Case{ "kick", "kick_soft kick_hard" }, Case{ "add:snare", "kick_soft kick_hard snare_soft" },
           Case{ "sub:hard", "kick_soft snare_soft" }, Case{ "soft&kick", "kick_soft" },
           Case{ "sub:snare&soft", "kick_soft snare_soft" }, Case{ "add:snare&soft", "kick_soft snare_soft" },
           Case{ "kick", "kick_soft kick_hard" }, Case{ "sub:hard&kick", "kick_soft kick_hard" },
           Case{ "", "kick_soft kick_hard snare_soft" }, Case{ "sub:.*", "" }, Case{ "add:kick_(soft", "" } })
    {
        selectSoundsByPattern (c.pattern, *r.sampler, selection);
        EXPECT_EQ (names(), c.expected) << c.pattern;
    }
}
