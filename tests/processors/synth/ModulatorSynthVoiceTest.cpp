// The voice base: numbering, the start event's gain and detune, gain and pitch fades, the sound
// collector's fade-out, the kill fade and the release check against the synth's gain chain.

#include "../modulators/TestModulators.h"
#include "processors/synth/ModulatorSynth.h"
#include "processors/synth/ModulatorSynthVoice.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vezu::test
{
namespace
{

/** Writes 1.0 on both channels and advances its uptime one step per sample. */
class DcVoice : public ModulatorSynthVoice
{
public:
    using ModulatorSynthVoice::ModulatorSynthVoice;

    void calculateBlock (int startSample, int numSamples) override
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (voiceBuffer.getWritePointer (c, startSample), 1.0f, numSamples);

        voiceUptime += numSamples;

        if (auto* s = getOwnerSynth())
            firstInPass = s->isFirstRenderedVoice (getVoiceIndex());
    }

    bool firstInPass = false;
};

class DcSynth : public ModulatorSynth
{
public:
    DcSynth (ModuleHost* mc, int numVoices) : ModulatorSynth (mc, "dc", numVoices)
    {
        for (int i = 0; i < numVoices; ++i)
            addVoice (new DcVoice (this));
    }

    juce::Identifier getType() const override { return "TestDcSynth"; }
    juce::String getDescription() const override { return "test"; }

    DcVoice& voice (int i) { return *static_cast<DcVoice*> (getVoice (i)); }
};

struct ModulatorSynthVoiceTest : public ::testing::Test
{
    ModulatorSynthVoiceTest() { synth.prepareToPlay (1000.0, 16); }

    DcVoice& start (int index, const VezuEvent& e = VezuEvent (VezuEvent::Type::NoteOn, 60, 100, 1))
    {
        auto& v = synth.voice (index);
        v.setStartEvent (e);
        v.startNote (60, 1.0f, nullptr, 0);
        return v;
    }

    /** Keeps the voice alive until the envelope lets it go. */
    TestEnvelope& holdWithEnvelope()
    {
        auto* env = new TestEnvelope (mc.host(), "env", 4, Modulation::GainMode, 1.0f);
        synth.getGainChain()->getHandler()->add (env, nullptr);
        return *env;
    }

    std::vector<float> render (DcVoice& v, int n)
    {
        juce::AudioSampleBuffer out (2, n);
        out.clear();
        v.renderNextBlock (out, 0, n);
        return { out.getReadPointer (0), out.getReadPointer (0) + n };
    }

    BareModuleHost mc;
    DcSynth synth{ mc.host(), 4 };
};

TEST_F (ModulatorSynthVoiceTest, VoicesAreNumberedInCreationOrder)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (synth.voice (i).getVoiceIndex(), i);

    EXPECT_EQ (synth.voice (0).getVoiceBuffer().getNumSamples(), 16);
}

// The synth's per-voice hook reaches the envelopes of its chains: without the flag they start
// the voice again, with it they leave it.
TEST_F (ModulatorSynthVoiceTest, ThePerVoiceHookReachesTheEnvelopesOfTheChains)
{
    auto& env = holdWithEnvelope();

    const struct
    {
        bool flag;
        int voice;
        bool playing;
    } cases[] = { { false, 1, true }, { true, 2, false } };

    for (const auto& c : cases)
    {
        synth.restartVoice (c.flag, c.voice);
        EXPECT_EQ (env.isPlaying (c.voice), c.playing) << c.flag;
    }

    // A bypassed chain is left alone.
    synth.getGainChain()->setBypassed (true);
    synth.restartVoice (false, 3);
    EXPECT_FALSE (env.isPlaying (3));
}

TEST_F (ModulatorSynthVoiceTest, TheKillFadeDecaysPerSampleAndEndsTheVoiceAtTheReleaseCheck)
{
    auto& env = holdWithEnvelope();
    auto& v = start (1);
    env.startVoice (1);
    v.setKillFadeFactor (0.5f);

    // The envelope keeps it playing.
    render (v, 4);
    EXPECT_TRUE (v.isActive());

    v.killVoice();
    const auto out = render (v, 10);

    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ (out[(size_t) i], std::pow (0.5f, (float) (i + 1)));

    EXPECT_FALSE (v.isActive());

    // A factor of 0 silences at once.
    auto& w = start (2);
    env.startVoice (2);
    w.setKillFadeFactor (0.0f);
    w.killVoice();
    EXPECT_EQ (render (w, 3), (std::vector<float>{ 0.0f, 0.0f, 0.0f }));
    EXPECT_FALSE (w.isActive());
}

TEST_F (ModulatorSynthVoiceTest, WithoutAnEnvelopeAVoiceEndsAtItsFirstReleaseCheck)
{
    auto& v = start (0);
    EXPECT_EQ (render (v, 2), (std::vector<float>{ 1.0f, 1.0f }));
    EXPECT_FALSE (v.isActive());

    // An envelope still playing holds it until the note is released and the envelope stops.
    auto& env = holdWithEnvelope();
    auto& w = start (1);
    env.startVoice (1);
    render (w, 2);
    EXPECT_TRUE (w.isActive());
    w.stopNote (0.0f, true);
    EXPECT_TRUE (w.isReleased() || !w.isActive());
    EXPECT_FALSE (env.isPlaying (1));
    EXPECT_FALSE (w.isActive());
}

TEST_F (ModulatorSynthVoiceTest, StartEventGainAndVolumeFades)
{
    holdWithEnvelope().startVoice (0);

    auto e = VezuEvent (VezuEvent::Type::NoteOn, 60, 100, 1);
    e.setGain (-6);
    auto& v = start (0, e);
    EXPECT_FLOAT_EQ (render (v, 1)[0], std::pow (10.0f, -0.3f));

    // A linear ramp over floor (rate * seconds) samples landing on the target.
    v.setVolumeFade (0.004, 1.0f);
    const auto out = render (v, 6);
    EXPECT_FLOAT_EQ (out[3], 1.0f);
    EXPECT_FLOAT_EQ (out[5], 1.0f);
    EXPECT_LT (out[0], out[1]);

    // A fade to 0 at once ends the voice through the kill fade.
    v.setKillFadeFactor (0.5f);
    v.setVolumeFade (0.0, 0.0f);
    EXPECT_EQ (render (v, 16)[0], 0.0f);
    EXPECT_FALSE (v.isActive());
}

TEST_F (ModulatorSynthVoiceTest, TheCrossfadeOutStartsOncePassedAndNeverForStartsOfZero)
{
    holdWithEnvelope().startVoice (0);
    auto& v = start (0);

    v.setCrossfadeOut (0.0, 0.002);
    render (v, 8);
    EXPECT_EQ (render (v, 1)[0], 1.0f);

    v.setCrossfadeOut (10.0, 0.004);

    // The uptime passes 10 within this block, so its samples already fade.
    EXPECT_EQ (render (v, 2), (std::vector<float>{ 0.75f, 0.5f }));
    const auto out = render (v, 8);
    EXPECT_FLOAT_EQ (out[0], 0.25f);
    EXPECT_EQ (out[1], 0.0f);
    EXPECT_EQ (out[7], 0.0f);

    v.setKillFadeFactor (0.5f);
    render (v, 16);
    EXPECT_FALSE (v.isActive());
}

TEST_F (ModulatorSynthVoiceTest, DetuneAndPitchFadesReachEverySample)
{
    auto e = VezuEvent (VezuEvent::Type::NoteOn, 60, 100, 1);
    e.setCoarseDetune (12);
    auto& v = start (0, e);
    EXPECT_DOUBLE_EQ (v.getPitchFadeRatio(), 2.0);

    v.setPitchFade (0.01, 1.0);
    std::vector<float> pitch (10, 1.0f);
    EXPECT_TRUE (v.applyPitchFade (pitch.data(), 10));

    for (int i = 1; i < 10; ++i)
        EXPECT_LT (pitch[(size_t) i], pitch[(size_t) i - 1]);

    EXPECT_FLOAT_EQ (pitch[9], 1.0f);
    EXPECT_FALSE (v.applyPitchFade (pitch.data(), 10));
}

TEST_F (ModulatorSynthVoiceTest, TheSynthRendersItsActiveVoicesAndNamesTheFirst)
{
    auto& env = holdWithEnvelope();
    start (1);
    start (3);
    env.startVoice (1);
    env.startVoice (3);
    EXPECT_EQ (synth.getNumActiveVoices(), 2);

    juce::AudioSampleBuffer out (2, 16);
    out.clear();
    VezuEventList events;
    synth.renderNextBlock (out, events);

    EXPECT_TRUE (synth.voice (1).firstInPass);
    EXPECT_FALSE (synth.voice (3).firstInPass);
    EXPECT_FALSE (synth.isFirstRenderedVoice (1));

    synth.killAllVoices();
    EXPECT_TRUE (synth.voice (1).isBeingKilled());
    EXPECT_FALSE (synth.voice (0).isBeingKilled());
}

TEST_F (ModulatorSynthVoiceTest, AnEmptyGainChainGetsTheDefaultEnvelopeOnce)
{
    synth.addDefaultGainEnvelope();
    synth.addDefaultGainEnvelope();

    auto* chain = synth.getGainChain();
    ASSERT_EQ (chain->getNumChildProcessors(), 1);
    EXPECT_EQ (chain->getChildProcessor (0)->getType().toString(), "SimpleEnvelope");
    EXPECT_EQ (chain->getChildProcessor (0)->getId(), "DefaultEnvelope");
    EXPECT_EQ (chain->getChildProcessor (0)->getVoiceAmount(), 4);
}

} // namespace
} // namespace vezu::test
