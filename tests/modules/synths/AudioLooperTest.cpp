// The audio loop player: its attributes and state, and the positions its voices read, free
// running (once, looped, reversed, resampled) and synchronised to the host tempo.

#include "engine/KillStateHandler.h"
#include "engine/settings/ScriptedEngineSettings.h"
#include "modules/synths/AudioLooper.h"
#include "processors/data/ProcessorWithExternalData.h"
#include "processors/modulators/types/SimpleEnvelope.h"
#include "support/ModuleHostFixtures.h"
#include "support/SignalMeasures.h"

#include "SynthRendering.h"

#include <gtest/gtest.h>

#include <vector>

namespace vezu::test
{
namespace
{

// One looper on a bare host, prepared at 1000 Hz in blocks of 16. A file loaded at 1000 Hz then
// moves on by one sample per output sample, and with the ramp from load() an output value is the
// very position that was read.
struct AudioLooperTest : public ::testing::Test
{
    AudioLooperTest()
    {
        registerAudioRoadModuleTypes();
        // Unit gain and an open envelope let the samples through unscaled, so the tests can
        // compare the output with the ramp directly.
        looper.setGain (1.0f);
        addOpenGainEnvelope (looper);
        looper.prepareToPlay (1000.0, 16);
        mc.getKillStateHandler().tick();
    }

    /** A ramp: sample i holds i, on both channels. */
    void load (int length, double sampleRate = 1000.0)
    {
        juce::AudioSampleBuffer b (2, length);

        // A float holds whole numbers of this size exactly, so the ramp itself brings in no
        // rounding.
        for (int i = 0; i < length; ++i)
            for (int c = 0; c < 2; ++c)
                b.setSample (c, i, (float) i);

        looper.getBuffer().loadBuffer (b, sampleRate);
    }

    // Renders one block of n samples and returns its left channel. The looper keeps its voices
    // between calls, so a second call goes on where the first stopped; noteOn puts a new note in
    // front of the block.
    std::vector<float> render (int n, bool noteOn = false)
    {
        VezuEventList events;

        if (noteOn)
        {
            VezuEvent e (VezuEvent::Type::NoteOn, 64, 127, 1);
            e.setEventId (1);
            events.addEvent (e);
        }

        juce::AudioSampleBuffer out (2, n);
        out.clear();
        looper.renderNextBlock (out, events);
        // Copies the channel out, since the buffer ends with this call.
        return { out.getReadPointer (0), out.getReadPointer (0) + n };
    }

    // The cast is unchecked and relies on the looper creating only AudioLooperVoice objects. Tests
    // that read a position play a single note and expect it in voice 0.
    AudioLooperVoice& voice() { return *static_cast<AudioLooperVoice*> (looper.getVoice (0)); }

    BareModuleHost mc;
    // Declared after mc, so it is built once the host exists and destroyed before the host is.
    AudioLooper looper{ mc.host(), "looper", 4 };
};

TEST_F (AudioLooperTest, AttributesTakeTheirStoredForms)
{
    // A new looper runs free, without loop.
    EXPECT_TRUE (looper.isFreeRunning());
    EXPECT_FALSE (looper.isLoopEnabled());
    // The default differs from the starting state: a new looper has the loop off, yet the default
    // value of this attribute is 1.
    EXPECT_EQ (looper.getDefaultValue (AudioLooper::LoopEnabled), 1.0f);
    // The index just past the last parameter answers -1 instead of failing.
    EXPECT_EQ (looper.getAttribute (AudioLooper::numAudioLooperParameters), -1.0f);

    // SampleStartMod is held at 0 from below and loses its fraction (20.7 becomes 20), RootNote is
    // not limited to 127, and the switches store 0 or 1: 0.4 turns off, 0.6 turns on.
    const struct
    {
        int index;
        float value, stored;
    } cases[] = {
        { AudioLooper::SampleStartMod, -5.0f, 0.0f }, { AudioLooper::SampleStartMod, 20.7f, 20.0f },
        { AudioLooper::RootNote, 200.0f, 200.0f },    { AudioLooper::LoopEnabled, 0.6f, 1.0f },
        { AudioLooper::Reversed, 0.4f, 0.0f },        { AudioLooper::PitchTracking, 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        looper.setAttribute (c.index, c.value, juce::dontSendNotification);
        EXPECT_EQ (looper.getAttribute (c.index), c.stored) << c.index << " " << c.value;
    }

    // Mode 1 is left out because it is the free running one. Numbers outside the known modes, here
    // 10 and -1, still synchronise and fall back to one quarter.
    const struct
    {
        int mode;
        double quarters;
    } modes[] = { { 0, 1.0 }, { 2, 1.0 }, { 3, 2.0 }, { 5, 8.0 }, { 8, 48.0 }, { 9, 64.0 }, { 10, 1.0 }, { -1, 1.0 } };

    for (const auto& m : modes)
    {
        looper.setSyncMode (m.mode);
        EXPECT_FALSE (looper.isFreeRunning());
        EXPECT_EQ (looper.getSyncLengthInQuarters(), m.quarters) << m.mode;
    }
}

TEST_F (AudioLooperTest, FreeRunningPlaysTheRangeOnceThenEnds)
{
    load (20);

    // At equal rates the step is 1, so the first block reads positions 0 to 15 and leaves 4 of the
    // 20 samples.
    auto out = render (16, true);

    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ (out[(size_t) i], (float) i);

    // Past len - 2 the rest of the block is silent and the voice ends.
    out = render (16);
    EXPECT_FLOAT_EQ (out[0], 16.0f);
    EXPECT_FLOAT_EQ (out[2], 18.0f);
    // Index 3 would be position 19, the last sample, which has no following sample to interpolate
    // with; 18 is the last one heard.
    EXPECT_EQ (out[3], 0.0f);
    // The voice has to end within the block in which it runs out, not one block later.
    EXPECT_EQ (looper.getNumActiveVoices(), 0);

    // A file at twice the playback rate reads every second sample.
    load (40, 2000.0);
    out = render (8, true);
    // The step is 2000 / 1000 = 2, so output sample 3 reads position 6. The new note starts at 0
    // again.
    EXPECT_FLOAT_EQ (out[3], 6.0f);
}

TEST_F (AudioLooperTest, TheGlobalPitchFactorScalesTheReadSpeed)
{
    // Long enough for the fastest row: 8 samples at factor 2 reach position 14, far from the end.
    load (400);
    auto& settings = mc.host()->getScriptedEngineSettings();

    const struct
    {
        double factor;
        float third;
    } rows[] = { { 2.0, 6.0f }, { 0.5, 1.5f }, { 1.0, 3.0f } };

    for (const auto& row : rows)
    {
        settings.setGlobalPitchFactor (row.factor);
        const auto out = render (8, true);
        // Output sample 3 lies at 3 times the factor. At 0.5 that is 1.5, halfway between two
        // samples, which the ramp gives back as 1.5 by interpolation.
        EXPECT_FLOAT_EQ (out[3], row.third) << row.factor;
        // The voice is still sounding after 8 samples; left on, it would add to the next row's
        // output.
        looper.resetAllVoices();
    }

    settings.setGlobalPitchFactor (1.0);
}

TEST_F (AudioLooperTest, LoopedAndReversedReadsWrapInsideTheRange)
{
    load (10);
    looper.setAttribute (AudioLooper::LoopEnabled, 1.0f, juce::dontSendNotification);

    // Forward over a loop range [4, 8): after the lead-in the loop repeats.
    looper.getBuffer().setLoopRange ({ 4, 8 });
    auto out = render (16, true);
    // The end of the loop is exclusive: sample 7 is followed by 4, and 8 is not heard.
    EXPECT_EQ (std::vector<float> (out.begin(), out.begin() + 12),
               (std::vector<float>{ 0, 1, 2, 3, 4, 5, 6, 7, 4, 5, 6, 7 }));

    // A looped voice does not run out by itself, so it is stopped here before the range and
    // direction change for the next note.
    looper.killAllVoices();
    looper.resetAllVoices();

    // Reversed over the whole range: the first sample is the last, and after len samples the
    // read is back there.
    looper.getBuffer().setLoopRange ({ 0, 10 });
    looper.setAttribute (AudioLooper::Reversed, 1.0f, juce::dontSendNotification);
    out = render (12, true);
    EXPECT_EQ (out[0], 9.0f);
    // Position p reads sample 9 - p % 10: p = 9 gives 0, and p = 10 starts over at 9.
    EXPECT_EQ (out[9], 0.0f);
    EXPECT_EQ (out[10], 9.0f);
}

// Compares the voice with a separate model of the read: an unwrapped position, a wrap for each of
// the two neighbours, and a linear blend between them.
TEST_F (AudioLooperTest, FractionalStepsInterpolateBetweenWrappedNeighboursOverManyLoops)
{
    struct Row
    {
        bool reversed;
        int loopStart, loopEnd;
        // Divided by the module's 1000 Hz this is the step: 1.5, 1.25, 1.5, 0.7 and 2.75 for the
        // rows below, so reads both slower and faster than the file are covered.
        double fileRate;
    };

    for (const auto& row : { Row{ false, 3, 8, 1500.0 }, Row{ false, 0, 10, 1250.0 }, Row{ true, 0, 10, 1500.0 },
                             Row{ false, 2, 9, 700.0 }, Row{ true, 0, 10, 2750.0 } })
    {
        load (10, row.fileRate);
        looper.setAttribute (AudioLooper::LoopEnabled, 1.0f, juce::dontSendNotification);
        looper.setAttribute (AudioLooper::Reversed, row.reversed ? 1.0f : 0.0f, juce::dontSendNotification);
        looper.getBuffer().setLoopRange ({ row.loopStart, row.loopEnd });

        const int length = row.loopEnd - row.loopStart;
        // Turns an unwrapped position into a sample index, which on the ramp is also the sample's
        // value. With the loop [3, 8), 2 stays 2 in the lead-in and 8 becomes 3 + 5 % 5 = 3.
        const auto wrap = [&] (int p)
        {
            // The loop start plays no part here, which holds only because the reversed rows loop
            // over all ten samples. A reversed row with a shorter loop would need another formula.
            if (row.reversed)
                return 9 - p % length;

            return p < row.loopStart ? p : row.loopStart + (p - row.loopStart) % length;
        };

        std::vector<float> out;

        // Six blocks make 96 samples from one note, so the position must carry over between
        // blocks. At step 2.75 the last read is at 261.25, after 26 passes of ten samples.
        for (int block = 0; block < 6; ++block)
        {
            const auto b = render (16, block == 0);
            out.insert (out.end(), b.begin(), b.end());
        }

        const auto step = row.fileRate / 1000.0;

        for (size_t i = 0; i < out.size(); ++i)
        {
            // Multiplied out from the index instead of summed up, so an error that builds up in
            // the voice is not repeated here.
            const auto position = step * (double) i;
            const auto p = (int) position;
            const auto frac = (float) (position - p);
            // Each neighbour wraps on its own. In the loop [3, 8) at step 1.5, sample 5 lies at
            // 7.5: the neighbours are 7 and 3, which gives 5, where an unwrapped neighbour would
            // give 7.5.
            const auto expected = (1.0f - frac) * (float) wrap (p) + frac * (float) wrap (p + 1);
            // Stops at the first wrong sample, as one slip in the position would make the later
            // ones fail too.
            ASSERT_NEAR (out[i], expected, 1e-3f) << "sample " << i << (row.reversed ? " reversed" : "");
        }

        looper.killAllVoices();
        looper.resetAllVoices();
    }
}

TEST_F (AudioLooperTest, OnlySynchronisedModesKeepTheStretchersOn)
{
    load (4000);
    EXPECT_FALSE (voice().isStretcherEnabled());

    const struct
    {
        int mode;
        bool stretching;
    } steps[] = { { 5, true }, { 1, false }, { 3, true }, { 7, true }, { 1, false } };

    // No note is played: a change of mode must reach the idle voices as well. The steps go into,
    // between and out of the synchronised modes.
    for (const auto& s : steps)
    {
        looper.setSyncMode (s.mode);

        for (int i = 0; i < looper.getNumVoices(); ++i)
            EXPECT_EQ (static_cast<AudioLooperVoice*> (looper.getVoice (i))->isStretcherEnabled(), s.stretching)
                << s.mode << " voice " << i;
    }

    // Four seconds at 8 quarters: 120 beats per minute, which the followed tempo matches.
    looper.setSyncMode (5);
    // 4000 samples at 1000 Hz last four seconds; 8 quarters in that time are 2 per second, or 120
    // per minute.
    EXPECT_DOUBLE_EQ (looper.getSourceTempo(), 120.0);
    EXPECT_DOUBLE_EQ (looper.getTempoRatio(), 1.0);
}

TEST_F (AudioLooperTest, SynchronisedReadsStayInsideARangeShorterThanTheBlock)
{
    // Values outside the range are far off, so any read past it shows.
    juce::AudioSampleBuffer b (1, 32);

    // The four samples in the range hold 10 to 13, their own indices; the rest hold 1000.
    for (int i = 0; i < 32; ++i)
        b.setSample (0, i, (i >= 10 && i < 14) ? (float) i : 1000.0f);

    looper.getBuffer().loadBuffer (b, 1000.0);
    looper.getBuffer().setRange ({ 10, 14 });
    looper.setSyncMode (0);

    // Through the stretcher the output lags and rings around the range's values, but a single
    // read past the range would bring in a value a hundred times larger.
    for (int block = 0; block < 4; ++block)
    {
        const auto out = render (16, block == 0);

        // The limit of 26 is twice the largest value in the range, which leaves room for ringing
        // but none for a 1000.
        for (float x : out)
            EXPECT_LE (std::abs (x), 13.0f * 2.0f);
    }

    EXPECT_EQ (looper.getNumActiveVoices(), 1);
    // The read position counts from the start of the range, so it lies in [0, 4) and not in [10,
    // 14).
    EXPECT_GE (voice().getReadPosition(), 0.0);
    EXPECT_LT (voice().getReadPosition(), 4.0);
}

// A synchronised file at another rate than the module's keeps its length and its pitch: the
// stretcher reads it at its own rate and its output is resampled to the module's.
TEST_F (AudioLooperTest, ASynchronisedFileAtAnotherRateKeepsItsLengthAndItsPitch)
{
    constexpr double moduleRate = 44100.0;
    constexpr int block = 512;
    // Replaces the fixture's 1000 Hz, which is too low to carry a 440 Hz tone with any margin.
    looper.prepareToPlay (moduleRate, block);

    for (const double fileRate : { 48000.0, 44100.0, 22050.0 })
    {
        SCOPED_TRACE (fileRate);

        // Four seconds of 440 Hz: eight quarters at 120 beats per minute.
        const int length = (int) (4.0 * fileRate);
        juce::AudioSampleBuffer b (2, length);

        for (int i = 0; i < length; ++i)
            for (int c = 0; c < 2; ++c)
                b.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / fileRate));

        looper.getBuffer().loadBuffer (b, fileRate);
        looper.setSyncMode (5);
        // File samples per module sample: about 1.088 for 48000 Hz, 1 for 44100 Hz and 0.5 for
        // 22050 Hz.
        ASSERT_DOUBLE_EQ (looper.getResampleRatio(), fileRate / moduleRate);

        // 120 blocks of 512 last about 1.39 seconds, less than the four-second file, so the
        // position does not wrap and two readings can be subtracted.
        constexpr int numBlocks = 120;
        juce::AudioSampleBuffer out (2, block * numBlocks);
        double startPosition = 0.0;
        // The first 20 blocks, about 0.23 seconds, are left out of both measurements so that the
        // stretcher's start does not count.
        const int measuredFrom = 20;

        for (int i = 0; i < numBlocks; ++i)
        {
            VezuEventList events;

            if (i == 0)
            {
                VezuEvent e (VezuEvent::Type::NoteOn, 64, 127, 1);
                // Gives each pass its own id: 4800, 4410 and 2205.
                e.setEventId ((uint16_t) (fileRate / 10));
                events.addEvent (e);
            }

            // Read before block 20 is rendered, so the distance covers exactly the 100 blocks
            // counted in outputSeconds.
            if (i == measuredFrom)
                startPosition = voice().getReadPosition();

            juce::AudioSampleBuffer chunk (2, block);
            chunk.clear();
            looper.renderNextBlock (chunk, events);
            out.copyFrom (0, i * block, chunk, 0, 0, block);
        }

        // The file's own seconds pass at the host's: its rate's samples per second, at the tempo.
        const double outputSeconds = (double) (numBlocks - measuredFrom) * block / moduleRate;
        // 100 blocks last about 1.161 seconds. At 48000 Hz and a tempo ratio of 1 the read must
        // move on by about 55728 samples, give or take 279.
        const double expected = outputSeconds * fileRate * looper.getTempoRatio();
        EXPECT_NEAR (voice().getReadPosition() - startPosition, expected, expected * 0.005);

        const int skip = measuredFrom * block;
        // Without the resampling, the 48000 Hz file would sound at 440 * 44100 / 48000, about 404
        // Hz, far outside the 2.2 Hz allowed.
        EXPECT_NEAR (measureFrequency (out.getReadPointer (0, skip), out.getNumSamples() - skip, moduleRate), 440.0,
                     440.0 * 0.005);

        looper.resetAllVoices();
    }
}

TEST_F (AudioLooperTest, TheStateRoundTripsAndMissingValuesReadAsZero)
{
    AudioLooper source (mc.host(), "looper", 4);
    source.setAttribute (AudioLooper::RootNote, 70.0f, juce::dontSendNotification);
    source.setAttribute (AudioLooper::Reversed, 1.0f, juce::dontSendNotification);
    const auto v = source.exportAsValueTree();

    // Mode 1, free running, is written out as well, because a missing property does not stand for
    // it.
    EXPECT_EQ ((int) v.getProperty ("SyncMode"), 1);
    EXPECT_EQ ((int) v.getProperty ("RootNote"), 70);
    EXPECT_TRUE (v.hasProperty ("FileName"));

    AudioLooper copy (mc.host(), "looper", 4);
    copy.restoreFromValueTree (v);
    // Comparing a second export with the first covers each exported property, not just the two set
    // above.
    EXPECT_TRUE (copy.exportAsValueTree().isEquivalentTo (v));

    // Without "SyncMode" the looper synchronises to one quarter.
    auto stripped = v.createCopy();
    stripped.removeProperty ("SyncMode", nullptr);
    // The copy was free running before this call, so a result of 0 shows that a missing property
    // overwrites the old mode rather than leaving it.
    copy.restoreFromValueTree (stripped);
    EXPECT_EQ (copy.getSyncMode(), 0);
    EXPECT_EQ (copy.getSyncLengthInQuarters(), 1.0);
}

TEST (AudioLooperNotes, FrequenciesMapToTheNearestNote)
{
    EXPECT_EQ (AudioLooper::getNoteForFrequency (440.0), 69);
    // 452 Hz is about 0.47 of a semitone above note 69, just under the halfway point, so it still
    // rounds down.
    EXPECT_EQ (AudioLooper::getNoteForFrequency (452.0), 69);
    EXPECT_EQ (AudioLooper::getNoteForFrequency (880.0), 81);
    // The two ends differ: a pitch below note 0 is held at 0, while one above note 127 gives -1,
    // which a caller has to check for.
    EXPECT_EQ (AudioLooper::getNoteForFrequency (3.0), 0);
    EXPECT_EQ (AudioLooper::getNoteForFrequency (20000.0), -1);
}

} // namespace
TEST_F (AudioLooperTest, ALoadedFileGivesTheRootNoteOfItsPitchWhenPitchTrackingIsOn)
{
    // One second of a sine at the file's own rate; the looper plays at 1000 Hz.
    auto sine = [] (double hz, double fileRate)
    {
        juce::AudioSampleBuffer b (2, (int) fileRate);

        for (int i = 0; i < b.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                b.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / fileRate));

        return b;
    };

    // The first two rows differ in file rate as well as pitch, so the note must come from the
    // file's own rate. The last shows that a load with tracking off leaves the root note alone.
    const struct
    {
        bool tracking;
        double hz, fileRate;
        int rootNote;
    } cases[] = {
        { true, 440.0, 44100.0, 69 },
        { true, 220.0, 48000.0, 57 },
        { false, 440.0, 44100.0, 64 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hz) + " Hz at " + juce::String (c.fileRate));
        // Each row starts from 64, which neither tracked pitch gives, so a note left over from the
        // row before cannot pass.
        looper.setAttribute (AudioLooper::RootNote, 64.0f, juce::dontSendNotification);
        // Set before the load, because it is the load that detects the pitch.
        looper.setAttribute (AudioLooper::PitchTracking, c.tracking ? 1.0f : 0.0f, juce::dontSendNotification);
        looper.getBuffer().loadBuffer (sine (c.hz, c.fileRate), c.fileRate);
        EXPECT_EQ (looper.getRootNote(), c.rootNote);
        EXPECT_EQ (looper.getAttribute (AudioLooper::RootNote), (float) c.rootNote);
    }
}

TEST_F (AudioLooperTest, ALinkedAudioFileIsTheOneListenedToAndTheOldOneForgetsTheLooper)
{
    const auto sine = [] (double hz)
    {
        juce::AudioSampleBuffer b (2, 44100);

        for (int i = 0; i < b.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                b.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / 44100.0));

        return b;
    };

    looper.setAttribute (AudioLooper::PitchTracking, 1.0f, juce::dontSendNotification);
    // Holds a reference to the looper's first file, so that it outlives the link and can still be
    // loaded into afterwards.
    const juce::ReferenceCountedObjectPtr<MultiChannelAudioBuffer> own (&looper.getBuffer());

    // Another module's file, loaded before the link: the link alone retunes the looper.
    ProcessorWithSingleStaticExternalData other (mc.host(), diza::ExternalData::DataType::AudioFile, 1);
    auto* shared = other.getAudioFile (0);
    ASSERT_NE (shared, nullptr);
    shared->loadBuffer (sine (440.0), 44100.0);
    ASSERT_TRUE (looper.linkTo (diza::ExternalData::DataType::AudioFile, other, 0, 0));
    EXPECT_EQ (looper.getRootNote(), 69);

    shared->loadBuffer (sine (220.0), 44100.0);
    EXPECT_EQ (looper.getRootNote(), 57) << "a load into the linked file is followed";

    // 880 Hz would give 81 if the looper still listened to this file.
    own->loadBuffer (sine (880.0), 44100.0);
    EXPECT_EQ (looper.getRootNote(), 57) << "the file it had before is no longer its slot";

    // A looper gone after a link leaves no listener behind on its old file.
    {
        auto second = std::make_unique<AudioLooper> (mc.host(), "second", 1);
        // Keeps the file alive past its looper, so that the load below has a file to notify from.
        const juce::ReferenceCountedObjectPtr<MultiChannelAudioBuffer> secondOwn (&second->getBuffer());
        ASSERT_TRUE (second->linkTo (diza::ExternalData::DataType::AudioFile, other, 0, 0));
        second.reset();
        // Nothing is compared here: a listener left behind would make this load call into a
        // destroyed looper.
        secondOwn->loadBuffer (sine (440.0), 44100.0);
    }
}

} // namespace vezu::test
