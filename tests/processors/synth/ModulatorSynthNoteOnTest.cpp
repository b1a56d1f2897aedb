// Voices started from the synth's events: sub-block timing, the gain envelope a voice needs,
// note-offs, retriggers, the voice limit's releases, fades addressed by event id and the gain
// and pitch values the synth's chains give each voice.

#include "../modulators/TestModulators.h"
#include "engine/KillStateHandler.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "processors/modulators/types/MPEModulator.h"
#include "processors/synth/ModulatorSynth.h"
#include "processors/synth/ModulatorSynthVoice.h"
#include "engine/debug/DebugLogger.h"
#include "support/ModuleHostFixtures.h"
#include "support/ScopedTemporaryHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vezu::test
{
namespace
{

/** Writes 1.0 scaled by the synth's gain values and records its pitch step. */
class GainVoice : public ModulatorSynthVoice
{
public:
    using ModulatorSynthVoice::ModulatorSynthVoice;

    void startNote (int modulatorSynthNoteOnNote, float velocity, juce::SynthesiserSound* s, int wheel) override
    {
        ModulatorSynthVoice::startNote (modulatorSynthNoteOnNote, velocity, s, wheel);
        uptimeDelta = 1.0;
    }

    void calculateBlock (int startSample, int numSamples) override
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (voiceBuffer.getWritePointer (c, startSample), level, numSamples);

        auto* s = getOwnerSynth();
        applyGainModulation (s->getVoiceGainValues(), s->getConstantGainModValue(), startSample, numSamples);
        lastPitchStep = getPitchStep();
    }

    double lastPitchStep = 0.0;
    float level = 1.0f;
};

struct AnySound : public juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

/** Plays only the velocities of its range. */
struct VelocityRangeSound : public ModulatorSynthSound
{
    VelocityRangeSound (int lowest, int highest) : velocities (lowest, highest + 1) {}

    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
    bool appliesToVelocity (int velocity) override { return velocities.contains (velocity); }

    juce::Range<int> velocities;
};

class TestSynth : public ModulatorSynth
{
public:
    TestSynth (ModuleHost* mc, int numVoices) : ModulatorSynth (mc, "synth", numVoices)
    {
        for (int i = 0; i < numVoices; ++i)
            addVoice (new GainVoice (this));

        addSound (new AnySound());
        setGain (1.0f);
    }

    juce::Identifier getType() const override { return "TestGainSynth"; }
    juce::String getDescription() const override { return "test"; }

    GainVoice& voice (int i) { return *static_cast<GainVoice*> (getVoice (i)); }
};

VezuEvent modulatorSynthNoteOnNote (bool on, int number, juce::uint16 id, int timestamp = 0)
{
    VezuEvent e (on ? VezuEvent::Type::NoteOn : VezuEvent::Type::NoteOff, (juce::uint8) number, 100, 1);
    e.setEventId (id);
    e.setTimeStamp (timestamp);
    return e;
}

struct ModulatorSynthNoteOnTest : public ::testing::Test
{
    ModulatorSynthNoteOnTest()
    {
        synth.prepareToPlay (1000.0, 16);

        // The first block puts the engine into its running state; only then are notes played.
        mc.getKillStateHandler().tick();
    }

    TestEnvelope& addEnvelope (float value = 1.0f)
    {
        auto* env = new TestEnvelope (mc.host(), "env", 10, Modulation::GainMode, value);
        synth.getGainChain()->getHandler()->add (env, nullptr);
        return *env;
    }

    std::vector<float> render (std::initializer_list<VezuEvent> events, int n = 16)
    {
        VezuEventList list;

        for (const auto& e : events)
            list.addEvent (e);

        juce::AudioSampleBuffer out (2, n);
        out.clear();
        synth.renderNextBlock (out, list);
        return { out.getReadPointer (0), out.getReadPointer (0) + n };
    }

    BareModuleHost mc;
    TestSynth synth{ mc.host(), 10 };
};

TEST_F (ModulatorSynthNoteOnTest, ANoteOnStartsAVoiceAtItsTimestampAndItsNoteOffEndsIt)
{
    addEnvelope();

    auto out = render ({ modulatorSynthNoteOnNote (true, 60, 5, 4) });
    EXPECT_EQ (out[3], 0.0f);
    EXPECT_EQ (out[4], 1.0f);
    EXPECT_EQ (out[15], 1.0f);
    EXPECT_EQ (synth.getNumActiveVoices(), 1);
    EXPECT_EQ (synth.voice (0).getCurrentEvent().getEventId(), 5);
    EXPECT_TRUE (synth.isLastStartedVoice (&synth.voice (0)));

    // A note-off for another id leaves it; its own id stops the envelope and the voice.
    render ({ modulatorSynthNoteOnNote (false, 60, 6, 0) });
    EXPECT_EQ (synth.getNumActiveVoices(), 1);

    out = render ({ modulatorSynthNoteOnNote (false, 60, 5, 8) });
    EXPECT_EQ (out[7], 1.0f);
    EXPECT_EQ (out[8], 0.0f);
    EXPECT_EQ (synth.getNumActiveVoices(), 0);
}

TEST_F (ModulatorSynthNoteOnTest, ANoteOnStartsAVoiceOnlyWithASoundThatAppliesToItsVelocity)
{
    addEnvelope();
    synth.clearSounds();
    synth.addSound (new VelocityRangeSound (64, 100));

    const struct
    {
        int velocity;
        bool starts;
    } cases[] = { { 1, false }, { 63, false }, { 64, true }, { 100, true }, { 101, false }, { 127, false } };

    int expectedVoices = 0;
    juce::uint16 id = 1;

    for (const auto& c : cases)
    {
        VezuEvent e (VezuEvent::Type::NoteOn, (juce::uint8) (40 + id), (juce::uint8) c.velocity, 1);
        e.setEventId (id++);
        render ({ e });

        expectedVoices += c.starts ? 1 : 0;
        EXPECT_EQ (synth.getNumActiveVoices(), expectedVoices) << "velocity " << c.velocity;
    }
}

TEST_F (ModulatorSynthNoteOnTest, TheRenderStepsAreMeasuredAndCheckedWhileTheDebugLoggerRecords)
{
    ScopedTemporaryHome home;
    addEnvelope();
    auto& logger = mc.getDebugLogger();
    auto& statistics = AudioDebugLog::getStatistics();

    const struct
    {
        const char* name;
        int location;
    } scopes[] = { { "SynthRendering", AudioDebugLog::SynthRendering },
                   { "SynthVoiceRendering", AudioDebugLog::SynthVoiceRendering },
                   { "NoteOnCallback", AudioDebugLog::NoteOnCallback },
                   { "TimerCallback", AudioDebugLog::TimerCallback } };

    auto counts = [&]
    {
        std::vector<int> n;

        for (const auto& scope : scopes)
            n.push_back (statistics.counts[scope.location].load());

        return n;
    };

    const auto before = counts();
    synth.startSynthTimer (0, 0.005, 0);
    render ({ modulatorSynthNoteOnNote (true, 60, 1) });
    EXPECT_EQ (counts(), before) << "nothing is measured while the logger is off";

    logger.startLogging();
    synth.startSynthTimer (0, 0.005, 0);
    render ({ modulatorSynthNoteOnNote (true, 62, 2) });
    const auto after = counts();

    for (size_t i = 0; i < std::size (scopes); ++i)
        EXPECT_GT (after[i], before[i]) << scopes[i].name;

    // A voice far beyond full scale is caught by the sample-data check of the synth's block.
    logger.flush();
    EXPECT_FALSE (logger.getLogFile().loadFileAsString().contains ("### Burst"));

    for (int i = 0; i < 10; ++i)
        synth.voice (i).level = 40.0f;

    render ({});
    logger.flush();
    const auto text = logger.getLogFile().loadFileAsString();
    EXPECT_TRUE (text.contains ("### BurstLeft")) << text;
    EXPECT_TRUE (text.contains ("### BurstRight")) << text;
    EXPECT_TRUE (text.contains ("SynthRendering`")) << text;
    logger.stopLogging();
}

TEST_F (ModulatorSynthNoteOnTest, WithoutAGainEnvelopeNoVoiceStarts)
{
    EXPECT_EQ (render ({ modulatorSynthNoteOnNote (true, 60, 1) })[0], 0.0f);
    EXPECT_EQ (synth.getNumActiveVoices(), 0);

    // A bypassed gain chain counts as none.
    addEnvelope();
    synth.getGainChain()->setBypassed (true);
    render ({ modulatorSynthNoteOnNote (true, 60, 2) });
    EXPECT_EQ (synth.getNumActiveVoices(), 0);
}

TEST_F (ModulatorSynthNoteOnTest, WhenTheLastStartedVoiceEndsTheNewestActiveVoiceTakesItsPlace)
{
    struct Case
    {
        const char* name;
        std::vector<int> endedIds; // note-offs after notes 60 (id 1), 62 (id 2), 64 (id 3) started
        int expectedLastId;        // -1: no voice
        std::vector<int> expectedActiveIds;
    };

    const Case cases[] = {
        { "nothing ended", {}, 3, { 1, 2, 3 } },      { "the newest ended", { 3 }, 2, { 1, 2 } },
        { "an older one ended", { 1 }, 3, { 2, 3 } }, { "the newest two ended", { 3, 2 }, 1, { 1 } },
        { "all ended", { 3, 1, 2 }, -1, {} },
    };

    addEnvelope();

    for (const auto& c : cases)
    {
        synth.resetAllVoices();

        for (int i = 0; i < 3; ++i)
            render ({ modulatorSynthNoteOnNote (true, 60 + 2 * i, (juce::uint16) (i + 1)) });

        for (auto id : c.endedIds)
            render ({ modulatorSynthNoteOnNote (false, 58 + 2 * id, (juce::uint16) id) });

        auto* last = synth.getLastStartedVoice();
        EXPECT_EQ (last != nullptr ? (int) last->getCurrentEvent().getEventId() : -1, c.expectedLastId) << c.name;

        if (last != nullptr)
        {
            EXPECT_TRUE (last->isActive()) << c.name;
        }

        std::vector<int> active;

        for (int i = 0; i < synth.getNumVoicesInActiveList(); ++i)
            active.push_back (synth.getActiveListVoice (i)->getCurrentEvent().getEventId());

        EXPECT_EQ (active, c.expectedActiveIds) << c.name;
    }

    // A voice that ended and starts again is the newest in the list.
    synth.resetAllVoices();
    render ({ modulatorSynthNoteOnNote (true, 60, 1) });
    render ({ modulatorSynthNoteOnNote (true, 62, 2) });
    render ({ modulatorSynthNoteOnNote (false, 60, 1) });
    render ({ modulatorSynthNoteOnNote (true, 64, 3) });
    ASSERT_EQ (synth.getNumVoicesInActiveList(), 2);
    EXPECT_EQ (synth.getActiveListVoice (0), &synth.voice (1));
    EXPECT_EQ (synth.getActiveListVoice (1), &synth.voice (0));
    EXPECT_EQ (synth.getLastStartedVoice(), &synth.voice (0));
}

TEST_F (ModulatorSynthNoteOnTest, ARetriggeredNoteFadesTheOldVoiceOut)
{
    addEnvelope();
    render ({ modulatorSynthNoteOnNote (true, 60, 1) });
    render ({ modulatorSynthNoteOnNote (true, 60, 2) });

    EXPECT_TRUE (synth.voice (0).isBeingKilled());
    EXPECT_FALSE (synth.voice (1).isBeingKilled());

    synth.setShouldKillRetriggeredNote (false);
    render ({ modulatorSynthNoteOnNote (true, 60, 3) });
    EXPECT_FALSE (synth.voice (1).isBeingKilled());
}

TEST_F (ModulatorSynthNoteOnTest, TheSameNoteOnAnotherChannelRetriggersOnlyInMpeMode)
{
    addEnvelope();
    auto& data = mc.host()->getMidiAutomationHandler()->getMPEData();

    struct Case
    {
        bool mpe;
        bool oldVoiceKilled;
    };

    for (const auto& c : { Case{ false, false }, Case{ true, true } })
    {
        SCOPED_TRACE (c.mpe);
        synth.resetAllVoices();
        data.setMpeMode (c.mpe);

        auto second = modulatorSynthNoteOnNote (true, 60, 2);
        second.setChannel (2);
        render ({ modulatorSynthNoteOnNote (true, 60, 1) });
        render ({ second });

        EXPECT_EQ (synth.voice (0).isBeingKilled(), c.oldVoiceKilled);
        EXPECT_FALSE (synth.voice (1).isBeingKilled());
    }

    data.setMpeMode (false);
}

TEST_F (ModulatorSynthNoteOnTest, AFullVoiceLimitReleasesOneGroupAtOnceAndMarksASecond)
{
    addEnvelope();
    synth.setVoiceLimit (8);

    for (int i = 0; i < 8; ++i)
        render ({ modulatorSynthNoteOnNote (true, 40 + i, (juce::uint16) (i + 1)) });

    ASSERT_EQ (synth.getNumActiveVoices(), 8);
    EXPECT_EQ (synth.getNumFreeVoices(), 0);

    // No voice is free: the earliest one is reset at once and takes the new note, the next
    // one is only marked for the kill fade.
    render ({ modulatorSynthNoteOnNote (true, 70, 100) });
    EXPECT_EQ (synth.voice (0).getCurrentEvent().getEventId(), 100);
    EXPECT_TRUE (synth.voice (1).isBeingKilled());

    int marked = 0;

    for (int i = 0; i < 10; ++i)
        if (synth.voice (i).isActive() && synth.voice (i).isBeingKilled())
            ++marked;

    EXPECT_EQ (marked, 1);
    EXPECT_EQ (synth.getLastStartedVoice()->getCurrentEvent().getEventId(), 100);
}

TEST_F (ModulatorSynthNoteOnTest, FadesReachOnlyTheVoicesOfTheirEventId)
{
    addEnvelope();
    render ({ modulatorSynthNoteOnNote (true, 60, 1), modulatorSynthNoteOnNote (true, 62, 2) });

    // -100 dB is silence; a time of 0 jumps at once.
    render ({ VezuEvent::makeVolumeFade (2, 0, -100) });
    EXPECT_EQ (synth.voice (0).getGainFadeValue(), 1.0f);
    EXPECT_FALSE (synth.voice (1).isActive() && synth.voice (1).getGainFadeValue() != 0.0f);

    render ({ VezuEvent::makePitchFade (1, 0, 12, 0) });
    EXPECT_DOUBLE_EQ (synth.voice (0).getPitchFadeRatio(), 2.0);
    render ({});
    EXPECT_DOUBLE_EQ (synth.voice (0).lastPitchStep, 2.0);
}

TEST_F (ModulatorSynthNoteOnTest, VoicesTakeTheGainAndPitchValuesOfTheSynthsChains)
{
    addEnvelope (0.5f);
    auto* pitch = new TestVoiceStartModulator (mc.host(), "pitch", 10, Modulation::PitchMode, 1.0f);
    pitch->setIntensity (1.0f);
    synth.getPitchChain()->getHandler()->add (pitch, nullptr);

    // An octave up doubles the voice's step.
    const auto out = render ({ modulatorSynthNoteOnNote (true, 60, 1) });
    EXPECT_FLOAT_EQ (out[15], 0.5f);
    EXPECT_NEAR (synth.voice (0).lastPitchStep, 2.0, 1e-5);

    // Per-voice values for an index past the voices change nothing.
    synth.setPerVoiceGainValue (99, 0.1f);
    synth.setPerVoiceGainValue (-3, 0.25f);
    EXPECT_EQ (synth.voice (0).getPerVoiceGain(), 0.25f);
}

TEST_F (ModulatorSynthNoteOnTest, AnMpeGainModulatorFollowsThePressureOfEachVoicesChannel)
{
    auto* mpe = new MPEModulator (mc.host(), "mpe", 10, Modulation::GainMode);
    synth.getGainChain()->getHandler()->add (mpe, nullptr);
    mpe->setAttribute (MPEModulator::SmoothingTime, 0.0f, juce::dontSendNotification);
    mpe->setAttribute (MPEModulator::DefaultValue, 1.0f, juce::dontSendNotification);
    synth.prepareToPlay (1000.0, 16);

    // Off until the MPE data turns the mode on and connects it.
    auto& data = mc.host()->getMidiAutomationHandler()->getMPEData();
    data.setMpeMode (true);
    data.addConnection (mpe, juce::dontSendNotification);
    ASSERT_FALSE (mpe->isBypassed());

    VezuEvent first (VezuEvent::Type::NoteOn, 60, 127, 2);
    first.setEventId (1);
    VezuEvent second (VezuEvent::Type::NoteOn, 64, 127, 3);
    second.setEventId (2);

    // Both start at the default times the full velocity.
    auto out = render ({ first, second });
    EXPECT_FLOAT_EQ (out[15], 2.0f);

    // Pressure on the second note's channel moves only that voice.
    const VezuEvent pressure (VezuEvent::Type::Aftertouch, 32, 32, 3);
    out = render ({ pressure });
    const auto pressed = mpe->getGestureTable()->getInterpolatedValue (32.0 / 127.0, juce::dontSendNotification);
    EXPECT_NEAR (out[15], 1.0f + pressed, 1.0e-5f);

    // Turned off, the chain leaves it out: the voices play at full gain again.
    data.setMpeMode (false);
    out = render ({});
    EXPECT_FLOAT_EQ (out[15], 2.0f);
}

// The block's peaks: gain x the internal channel's peak x its balance gain, left from channel 0
// and right from channel 1; a silent internal buffer shows 0 on both sides.
TEST_F (ModulatorSynthNoteOnTest, ThePeaksOfABlockAreItsChannelPeaksScaledByGainAndBalance)
{
    addEnvelope();
    synth.setGain (0.5f);
    synth.setBalance (0.5f);
    synth.voice (0).level = 0.8f;

    render ({ modulatorSynthNoteOnNote (true, 60, 5, 4) });
    const auto shown = synth.getDisplayValues();
    EXPECT_FLOAT_EQ (shown.outL, 0.5f * 0.8f * synth.getBalance (false));
    EXPECT_FLOAT_EQ (shown.outR, 0.5f * 0.8f * synth.getBalance (true));
    EXPECT_LT (shown.outL, shown.outR);

    // Only the given samples count, and a cleared internal buffer is silent.
    synth.updatePeakValues (0);
    EXPECT_EQ (synth.getDisplayValues().outL, 0.0f);
    synth.updatePeakValues (16);
    EXPECT_FLOAT_EQ (synth.getDisplayValues().outR, shown.outR);
    synth.clearInternalBuffer();
    synth.updatePeakValues (16);
    EXPECT_EQ (synth.getDisplayValues().outL, 0.0f);
    EXPECT_EQ (synth.getDisplayValues().outR, 0.0f);
}

// A delayed start is due in a later block; a note-off of its event id that comes before it in
// that block removes the pending start and is handled as a note-off, so no voice starts and the
// note-off is not taken for the due start.
TEST_F (ModulatorSynthNoteOnTest, ANoteOffBeforeADueDelayedStartKeepsTheVoiceFromStarting)
{
    struct DelayingCollector final : public ModulatorSynth::SoundCollectorBase
    {
        explicit DelayingCollector (juce::SynthesiserSound* s) : sound (s) {}

        StartData getVoiceStartData (const VezuEvent&, const juce::SynthesiserSound*) override
        {
            StartData d;
            d.values[0] = 20.0;
            return d;
        }

        int collectSounds (const VezuEvent&, juce::SynthesiserSound** list, int capacity) override
        {
            if (capacity < 1)
                return 0;

            list[0] = sound;
            return 1;
        }

        juce::SynthesiserSound* sound;
    };

    addEnvelope();
    synth.setSoundCollector (std::make_unique<DelayingCollector> (synth.getSound (0).get()));

    for (const bool noteOff : { false, true })
    {
        SCOPED_TRACE (noteOff ? "note-off in the due block" : "no note-off");
        synth.resetAllVoices();

        // Started at sample 2 of a 16-sample block, 20 samples late: due at sample 6 of the next.
        render ({ modulatorSynthNoteOnNote (true, 60, 9, 2) });
        EXPECT_EQ (synth.getNumActiveVoices(), 0);

        const auto out = noteOff ? render ({ modulatorSynthNoteOnNote (false, 60, 9, 1) }) : render ({});
        EXPECT_EQ (synth.getNumActiveVoices(), noteOff ? 0 : 1);
        EXPECT_EQ (out[15], noteOff ? 0.0f : 1.0f);

        render ({});
        EXPECT_EQ (synth.getNumActiveVoices(), noteOff ? 0 : 1);
    }
}

TEST_F (ModulatorSynthNoteOnTest, TheGainChainShowsDecibelsAndThePitchChainSemitones)
{
    const auto gainText = synth.getGainChain()->getModulatorHandler().getTableValueConverter();
    const auto pitchText = synth.getPitchChain()->getModulatorHandler().getTableValueConverter();

    struct Case
    {
        float value;
        const char* gain;
        const char* pitch;
    };

    for (const auto& c : { Case{ 1.0f, "0.0 dB", "12.00 st" }, Case{ 0.5f, "-6.0 dB", "6.00 st" },
                           Case{ 0.0f, "-100.0 dB", "0.00 st" }, Case{ -0.25f, "-100.0 dB", "-3.00 st" } })
    {
        EXPECT_EQ (gainText (c.value), c.gain) << c.value;
        EXPECT_EQ (pitchText (c.value), c.pitch) << c.value;
    }
}

} // namespace
} // namespace vezu::test
