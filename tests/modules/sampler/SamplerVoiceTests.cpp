// Sampler voices against the sample data: the root key plays the file's samples times the gains,
// an octave up reads every second sample, a sample longer than its preload streams on without a
// gap, and every mic position plays into its own channel pair.
#include "support/SamplerRig.h"

#include "engine/KillStateHandler.h"
#include "engine/settings/ScriptedEngineSettings.h"
#include "modules/sampler/ModulatorSamplerVoice.h"
#include "processors/modulators/types/SimpleEnvelope.h"

#include <vector>

namespace vezu::test
{
namespace
{

// Audio is rendered in whole blocks of this size, so a request is rounded up and trimmed
// afterwards: 1500 samples take 6 blocks, which is 1536 samples.
constexpr int samplerVoiceBlockSize = 256;

// Drives one sampler through its rig. A test loads its sample map first, then calls prepare, then
// render; the expected values are built from the samples read back from the written file.
struct SamplerVoiceTest : public ::testing::Test
{
    // With a gain envelope that opens at once, the output can be compared with the file from the
    // first sample on, without an attack in between.
    SamplerVoiceTest() { rig.addInstantGainEnvelope(); }

    // Live rendering: the samples behind the preload come from the loading thread.
    void prepare()
    {
        // The tests count on this being the files' own rate: key 60 then advances by exactly one
        // file sample per output sample.
        rig.sampler->prepareToPlay (44100.0, samplerVoiceBlockSize);
        rig.sampler->setNonRealtime (false);
        rig.mc.getKillStateHandler().tick();
    }

    /** Renders n samples (in blocks) after a note-on in the first block; channel c of the output. */
    std::vector<std::vector<float>> render (int note, int n, int numChannels = 2)
    {
        std::vector<std::vector<float>> out ((size_t) numChannels);

        // Runs in full blocks, so the last one may pass n; the resize at the end cuts the surplus
        // off.
        for (int pos = 0; pos < n; pos += samplerVoiceBlockSize)
        {
            VezuEventList events;

            // No note-off follows, so the note is held and a voice ends by running out of sample
            // data. Repeated calls reuse event id 1, and callers render past the sample's end
            // before they call again.
            if (pos == 0)
            {
                VezuEvent e (VezuEvent::Type::NoteOn, note, 127, 1);
                e.setEventId (1);
                events.addEvent (e);
            }

            // A fresh, cleared buffer for each block: whatever it holds afterwards came from the
            // sampler.
            juce::AudioSampleBuffer b (numChannels, samplerVoiceBlockSize);
            b.clear();
            rig.sampler->renderNextBlock (b, events);
            // Waiting here lets the loading thread finish before the next block asks for its data.
            // Without it the result would depend on how the threads happen to be scheduled.
            EXPECT_TRUE (rig.waitForLoads()) << "at " << pos;

            for (int c = 0; c < numChannels; ++c)
                out[(size_t) c].insert (out[(size_t) c].end(), b.getReadPointer (c),
                                        b.getReadPointer (c) + samplerVoiceBlockSize);
        }

        for (auto& c : out)
            c.resize ((size_t) n);

        return out;
    }

    // The sample has key 60 as its root and also answers to key 72, the highest key played here.
    // Its -6 dB, a factor of about 0.501, makes a volume that is ignored or applied twice show up
    // in the comparison.
    static juce::ValueTree mappedSample (const juce::File& f)
    {
        return SamplerRig::mappedSample (f, 72, { { "Volume", -6.0 } });
    }

    SamplerRig rig;
};

TEST_F (SamplerVoiceTest, TheRootKeyPlaysTheFileTimesTheGainsAndAnOctaveUpTwiceAsFast)
{
    const auto file = rig.writeSample ("ramp.wav", 3000, 0.8f);
    rig.load (SamplerRig::mapTree ("one", { mappedSample (file) }));
    ASSERT_NE (rig.sound (0), nullptr);
    // A sampler gain other than 1 brings this factor into the product: 0.5 times 0.501 is about
    // 0.25 before the balance.
    rig.sampler->setGain (0.5f);
    prepare();

    const auto data = SamplerRig::readSample (file);
    auto* sound = rig.sound (0);
    const float soundGain = sound->getPropertyVolume() * sound->getNormalizationGain();
    // The product matches -6 dB alone, so the normalisation gain is 1 for this sample.
    EXPECT_NEAR (soundGain, juce::Decibels::decibelsToGain (-6.0f), 1.0e-4f);

    struct Case
    {
        int note;
        // File samples to advance per output sample; also the divisor for the length of the note.
        int step;
    };

    for (const auto& c : { Case{ 60, 1 }, Case{ 72, 2 } })
    {
        // The last four outputs are left out of the comparison. That gives n = 2996 for the root
        // key and 1496 for the octave, whose last compared output reads file sample 1495 * 2 =
        // 2990.
        const int n = 3000 / c.step - 4;
        const auto out = render (c.note, n + 600);

        for (int ch = 0; ch < 2; ++ch)
        {
            // The argument of getBalance picks the side: false for the left channel, true for the
            // right.
            const float g = 0.5f * soundGain * sound->getBalance (ch == 1);

            for (int i = 0; i < n; ++i)
                ASSERT_NEAR (out[(size_t) ch][(size_t) i], data[(size_t) (i * c.step)] * g, 1.0e-5f)
                    << "note " << c.note << " channel " << ch << " sample " << i;

            // The voice ends with its sample.
            for (int i = n + 300; i < n + 600; ++i)
                ASSERT_EQ (out[(size_t) ch][(size_t) i], 0.0f) << "note " << c.note << " sample " << i;
        }

        // The voice must also be released, not just silent, so that the next case starts on an
        // idle sampler.
        EXPECT_EQ (rig.sampler->getNumActiveVoices(), 0);
    }
}

TEST_F (SamplerVoiceTest, ASampleLongerThanItsPreloadStreamsWithoutAGap)
{
    const int length = 60000;
    const auto file = rig.writeSample ("long.wav", length, 0.9f);
    // The sample is more than 14 times as long as this preload, so most of the note has to come
    // through the streaming buffers.
    rig.sampler->setAttribute (ModulatorSampler::PreloadSize, 4096.0f, juce::dontSendNotification);
    rig.sampler->setAttribute (ModulatorSampler::BufferSize, 2048.0f, juce::dontSendNotification);
    rig.load (SamplerRig::mapTree ("long", { mappedSample (file) }));
    ASSERT_NE (rig.sound (0), nullptr);
    // Guards the test itself: if the preload held the whole file, the comparison would pass
    // without any streaming.
    ASSERT_LT (rig.sound (0)->getReferenceToSound()->getPreloadBufferSize(), length);
    prepare();

    const auto data = SamplerRig::readSample (file);
    const auto out = render (60, length - 4);
    // The sampler's gain is left alone in this test, so only the sound's volume and balance enter
    // the factor.
    const float g = rig.sound (0)->getPropertyVolume() * rig.sound (0)->getBalance (false);

    for (int i = 0; i < length - 4; ++i)
        ASSERT_NEAR (out[0][(size_t) i], data[(size_t) i] * g, 1.0e-5f) << "sample " << i;
}

TEST_F (SamplerVoiceTest, MicPositionsPlayIntoTheirChannelPairs)
{
    // The two files get different levels, so positions that land in each other's channels fail the
    // comparison.
    const auto close = rig.writeSample ("close.wav", 2000, 0.5f);
    const auto room = rig.writeSample ("room.wav", 2000, 0.25f);

    auto s = mappedSample (close);
    // A sample with several mic positions names its files in child nodes, one per position,
    // instead of in a property of its own.
    s.removeProperty (SampleIds::FileName, nullptr);

    for (const auto& f : { close, room })
    {
        juce::ValueTree position ("file");
        position.setProperty (SampleIds::FileName, f.getFullPathName(), nullptr);
        s.addChild (position, -1, nullptr);
    }

    auto map = SamplerRig::mapTree ("mics", { s });
    // The names stand in the same order as the file children: the first child is "close", the
    // second "room".
    map.setProperty ("MicPositions", "close;room;", nullptr);
    rig.load (map);
    ASSERT_EQ (rig.sampler->getNumMicPositions(), 2);
    ASSERT_NE (dynamic_cast<MultiMicModulatorSamplerVoice*> (rig.sampler->getVoice (0)), nullptr);
    // Four outputs: each source channel goes to its own output.
    rig.sampler->getMatrix().setNumDestinationChannels (4);
    // Counts mic positions, not audio channels: two positions with a stereo pair each use the four
    // outputs set above.
    rig.sampler->setNumChannels (2);
    EXPECT_EQ (rig.sampler->getMatrix().getConnectionForSourceChannel (2), 2);
    // Checked again because the rest of the test depends on the multi-mic voice still being there
    // after the channel count was set.
    ASSERT_NE (dynamic_cast<MultiMicModulatorSamplerVoice*> (rig.sampler->getVoice (0)), nullptr);
    EXPECT_EQ (rig.sampler->getNumSounds(), 1);
    EXPECT_TRUE (rig.sound (0)->appliesToNote (60));
    prepare();

    const auto closeData = SamplerRig::readSample (close);
    const auto roomData = SamplerRig::readSample (room);
    // Close plays into outputs 0 and 1, room into 2 and 3; the left output of each pair is
    // compared. The 1500 samples stay well inside the 2000 of the files.
    const auto out = render (60, 1500, 4);
    const float g = rig.sound (0)->getPropertyVolume() * rig.sound (0)->getBalance (false);

    for (int i = 0; i < 1500; ++i)
    {
        ASSERT_NEAR (out[0][(size_t) i], closeData[(size_t) i] * g, 1.0e-5f) << i;
        ASSERT_NEAR (out[2][(size_t) i], roomData[(size_t) i] * g, 1.0e-5f) << i;
    }
}

// A position whose sample is purged never starts: the others play the whole note. A missing file
// keeps its whole sound from every key, so no voice meets it.
TEST (SamplerVoiceMics, PositionsWithAMissingOrPurgedSampleStaySilentAndTheOthersPlayOn)
{
    struct Case
    {
        const char* name;
        int missing; // the position whose file is not there, or -1
        int purged;  // the position switched off, or -1
    };

    const Case cases[] = {
        { "all enabled", -1, -1 },
        { "one purged", -1, 2 },
        { "one missing", 1, -1 },
        { "first purged", -1, 0 },
    };

    // Rendering stops before the samples end, so a silent position can't be mistaken for one that
    // has run out.
    constexpr int numMics = 4, length = 2000, rendered = 1500;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A test fixture is abstract until TestBody is defined. The empty body allows one to be
        // created by hand, which gives each case a fresh sampler and folder inside a single test.
        struct Rig : public SamplerVoiceTest
        {
            void TestBody() override {}
        } r;

        // This first write only serves to get a mapped sample node; the loop writes mic0.wav again
        // with the same level.
        auto s = SamplerVoiceTest::mappedSample (r.rig.writeSample ("mic0.wav", length, 0.5f));
        s.removeProperty (SampleIds::FileName, nullptr);
        std::vector<std::vector<float>> data;
        juce::String names;

        for (int i = 0; i < numMics; ++i)
        {
            // The levels fall from 0.5 to 0.2, so each position can be told apart in the output.
            const auto f = r.rig.writeSample ("mic" + juce::String (i) + ".wav", length, 0.5f - 0.1f * (float) i);
            data.push_back (SamplerRig::readSample (f));
            juce::ValueTree position ("file");
            // The replacement path lies in the same folder but is not written, while the real
            // file's data is still kept for the comparison.
            const auto path = i == c.missing ? f.getSiblingFile ("gone.wav") : f;
            position.setProperty (SampleIds::FileName, path.getFullPathName(), nullptr);
            s.addChild (position, -1, nullptr);
            names << "mic" << i << ";";
        }

        auto map = SamplerRig::mapTree ("mics", { s });
        map.setProperty ("MicPositions", names, nullptr);
        r.rig.load (map);
        ASSERT_EQ (r.rig.sampler->getNumMicPositions(), numMics);
        r.rig.sampler->getMatrix().setNumDestinationChannels (2 * numMics);
        r.rig.sampler->setNumChannels (numMics);
        ASSERT_NE (dynamic_cast<MultiMicModulatorSamplerVoice*> (r.rig.sampler->getVoice (0)), nullptr);
        ASSERT_NE (r.rig.sound (0), nullptr);

        if (c.purged >= 0)
        {
            r.rig.sampler->setMicEnabled (c.purged, false);
            // The purge has to be finished before its state is checked and the voice is started.
            SamplerRig::settle();
            ASSERT_TRUE (r.rig.sound (0)->getReferenceToSound (c.purged)->isPurged());
        }

        if (c.missing >= 0)
        {
            ASSERT_TRUE (r.rig.sound (0)->getReferenceToSound (c.missing)->isMissing());
            // One missing file takes the key away from the whole sound, including the three
            // positions whose files exist.
            EXPECT_FALSE (r.rig.sound (0)->appliesToNote (60));
        }

        r.prepare();
        const auto out = r.render (60, rendered, 2 * numMics);
        const float g = r.rig.sound (0)->getPropertyVolume() * r.rig.sound (0)->getBalance (false);

        for (int m = 0; m < numMics; ++m)
        {
            // With position 2 purged, outputs 0, 2 and 6 carry their files and output 4 stays at
            // zero. With a file missing, all four are expected silent.
            const bool plays = c.missing < 0 && m != c.purged;

            for (int i = 0; i < rendered; ++i)
                ASSERT_NEAR (out[(size_t) (2 * m)][(size_t) i], plays ? data[(size_t) m][(size_t) i] * g : 0.0f,
                             1.0e-5f)
                    << "position " << m << " sample " << i;
        }
    }
}

TEST_F (SamplerVoiceTest, AVoiceCountsTheMemoryOfTheLoadersOfEveryMicPosition)
{
    ModulatorSamplerVoice single (rig.sampler.get());
    MultiMicModulatorSamplerVoice three (rig.sampler.get(), 3);

    // The braced list needs a single element type, hence the cast of the derived pointer.
    for (auto* v : { &single, static_cast<ModulatorSamplerVoice*> (&three) })
        v->setLoaderBufferSize (4096);

    const auto perLoader = single.getStreamingVoice (0).getLoader().getMemoryUsage();
    // A lower bound of 16384 bytes; the exact size is left to the loader, and the checks below
    // compare against the measured value.
    EXPECT_GE (perLoader, (size_t) 4 * 4096);
    EXPECT_EQ (single.getMemoryUsage(), perLoader);
    EXPECT_EQ (three.getMemoryUsage(), 3 * perLoader);

    // Each read hands the usage over and starts again.
    single.getDiskUsage();
    EXPECT_EQ (single.getDiskUsage(), 0.0f);
}

TEST_F (SamplerVoiceTest, TheGlobalPitchFactorScalesEveryStartedVoice)
{
    // Long enough for the note to be still sounding after its one block, even at factor 2, where
    // 256 outputs use up 512 file samples.
    rig.load (SamplerRig::mapTree ("one", { mappedSample (rig.writeSample ("long.wav", 40000)) }));
    prepare();
    auto& settings = rig.mc.host()->getScriptedEngineSettings();

    for (const double factor : { 1.0, 2.0, 0.5 })
    {
        // Set before the note-on, because the check reads the pitch step of a voice started under
        // this factor.
        settings.setGlobalPitchFactor (factor);
        rig.renderBlock ({ SamplerRig::noteOn (1) }, samplerVoiceBlockSize);

        const ModulatorSamplerVoice* playing = nullptr;

        // An idle voice has no current sound, so the one that has a sound is the voice just
        // started.
        for (int i = 0; i < rig.sampler->getNumVoices(); ++i)
            if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (rig.sampler->getVoice (i));
                v != nullptr && v->getCurrentSamplerSound() != nullptr)
                playing = v;

        ASSERT_NE (playing, nullptr) << factor;
        EXPECT_NEAR (playing->getPitchStep(), factor, 1.0e-9) << "the root key at the file's rate";
        // Without this the voice of the previous factor could still be playing and be picked by
        // the search above.
        rig.sampler->resetAllVoices();
    }

    settings.setGlobalPitchFactor (1.0);
}

TEST_F (SamplerVoiceTest, ALowPassEnvelopeTakesTheHighsOutOfItsVoice)
{
    // White noise, so every frequency is there to lose.
    const int length = 4000;
    juce::AudioBuffer<float> noise (1, length);
    // The fixed seed gives the same noise in each run, which keeps the energy limits below
    // repeatable.
    juce::Random random (7);

    for (int i = 0; i < length; ++i)
        noise.setSample (0, i, random.nextFloat() - 0.5f);

    const auto file = rig.writeSample ("noise.wav", noise);

    rig.load (SamplerRig::mapTree ("noise", { mappedSample (file) }));
    ASSERT_NE (rig.sound (0), nullptr);
    // The sampler has no envelope filter as long as no sound has brought a low-pass table.
    EXPECT_EQ (rig.sampler->getEnvelopeFilter(), nullptr);
    prepare();

    // The energy of the sample-to-sample steps: the highs of the rendered voice.
    const auto highs = [this]
    {
        // The extra 600 samples let the voice run out, so the next call starts from silence.
        const auto out = render (60, length + 600);
        double sum = 0.0;

        // Stays 200 samples clear of the sample's end, where the step down to silence would count
        // as highs.
        for (int i = 1; i < length - 200; ++i)
            sum += juce::square ((double) out[0][(size_t) i] - (double) out[0][(size_t) (i - 1)]);

        return sum;
    };

    const double unfiltered = highs();
    ASSERT_GT (unfiltered, 0.0);

    // A flat curve at 0.05: a cutoff of about 200 Hz along the whole sample.
    SampleLookupTable curve;
    curve.setTablePoint (0, 0.0f, 0.05f, 0.5f);
    curve.setTablePoint (1, 1.0f, 0.05f, 0.5f);
    // Setting the table on a loaded sound is enough: the envelope and the sampler's filter are
    // there without loading the map again.
    rig.sound (0)->setSampleProperty (SampleIds::LowPassTable, curve.toBase64String(), false);
    ASSERT_NE (rig.sound (0)->getEnvelope (ModulatorSamplerSound::LowPass), nullptr);
    EXPECT_NEAR (rig.sound (0)->getEnvelope (ModulatorSamplerSound::LowPass)->getValueAtSample (1000.0), 204.0f, 2.0f);
    ASSERT_NE (rig.sampler->getEnvelopeFilter(), nullptr);
    EXPECT_EQ (rig.sampler->getNumEnvelopeFilterPoles(), 1);

    const double onePole = highs();
    EXPECT_LT (onePole, 0.05 * unfiltered);

    // "LowPassEnvelopeOrder" 18 runs three poles: fewer highs still.
    rig.sampler->setAttribute (ModulatorSampler::LowPassEnvelopeOrder, 18.0f, juce::dontSendNotification);
    EXPECT_EQ (rig.sampler->getAttribute (ModulatorSampler::LowPassEnvelopeOrder), 18.0f);
    EXPECT_EQ (rig.sampler->getNumEnvelopeFilterPoles(), 3);
    const double threePoles = highs();
    // Together with the limit above, three poles leave less than 0.05 * 0.2, or 1 %, of the
    // unfiltered energy.
    EXPECT_LT (threePoles, 0.2 * onePole);

    // The same voice plays on unfiltered once the table is gone; the filter set stays until the
    // sounds are cleared.
    rig.sound (0)->setSampleProperty (SampleIds::LowPassTable, juce::String(), false);
    EXPECT_EQ (rig.sound (0)->getEnvelope (ModulatorSamplerSound::LowPass), nullptr);
    EXPECT_NE (rig.sampler->getEnvelopeFilter(), nullptr);
    // The same noise and key must give the first result again to within a millionth, so nothing of
    // the filter may linger in the voice.
    EXPECT_NEAR (highs(), unfiltered, 1.0e-6 * unfiltered);
    rig.sampler->clearSampleMap();
    EXPECT_EQ (rig.sampler->getEnvelopeFilter(), nullptr);
}

} // namespace
} // namespace vezu::test
