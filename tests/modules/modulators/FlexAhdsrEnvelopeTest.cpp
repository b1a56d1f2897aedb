// The flexible AHDSR envelope: its segments at named samples in the three modes, the curve
// exponents, zero-length segments, the attribute defaults the node starts from, the graph's two
// calls and the stored state.

#include "modules/modulators/FlexAhdsrEnvelope.h"
#include "modules/synths/NoiseAndSilentSynths.h"
#include "processors/synth/ModulatorSynthVoice.h"
#include "support/EnvelopeDriving.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vezu::test
{
namespace
{

using Base = flex_ahdsr_base;

struct FlexAhdsrEnvelopeTest : public ::testing::Test, public EnvelopeDriving<FlexAhdsrEnvelopeTest>
{
    void prepare (double rate) { env.prepareToPlay (rate, 512); }

    int stageOf (int voice) { return env.getVoiceState (voice).stage; }

    BareModuleHost mc;
    FlexAhdsrEnvelope env{ mc.host(), "flex", 8, Modulation::GainMode };
};

TEST (FlexAhdsrVoiceState, TheSustainLevelRaisesTheAttackAndHoldLevelsToItAtLeast)
{
    struct Case
    {
        float attackLevel, sustain, attackAndHold;
    };

    const Case cases[] = { { 0.6f, 0.8f, 0.8f }, { 1.0f, 0.5f, 1.0f }, { 0.2f, 0.0f, 0.2f }, { 0.5f, 0.5f, 0.5f } };

    for (const auto& c : cases)
    {
        Base::FlexAhdsrVoiceState s;
        s.attackLevel = c.attackLevel;
        s.setSustainLevel (c.sustain);
        EXPECT_EQ (s.segments[Base::AttackStage].level.getTarget(), c.attackAndHold)
            << c.attackLevel << " " << c.sustain;
        EXPECT_EQ (s.segments[Base::HoldStage].level.getTarget(), c.attackAndHold);
        EXPECT_EQ (s.segments[Base::SustainStage].level.getTarget(), c.sustain);
        EXPECT_EQ (s.segments[Base::DecayStage].level.getTarget(), 0.5f) << "the decay level is the node's to set";
    }
}

TEST (FlexAhdsrVoiceState, ATickReadsTheLevelRampBeforeItStepsIt)
{
    Base::FlexAhdsrVoiceState s;

    for (auto& seg : s.segments)
    {
        seg.curve.prepare (44100.0, 20.0);
        seg.level.prepare (44100.0, 20.0);
    }

    // Every segment without length: the gate goes straight to the sustain of 0.5.
    s.setGate (true);
    ASSERT_EQ (s.stage, Base::SustainStage);

    s.setSustainLevel (0.7f);
    EXPECT_FLOAT_EQ (s.tick(), 0.5f) << "the level before the first of the 882 steps";
    EXPECT_FLOAT_EQ (s.tick(), 0.5f + 0.2f / 882.0f);
    EXPECT_FLOAT_EQ (s.tick(), 0.5f + 0.4f / 882.0f);
}

TEST (FlexAhdsrVoiceState, ALoopWithoutReleaseStartsEachAttackFromTheDecaysEnd)
{
    Base::FlexAhdsrVoiceState s;
    s.mode = Base::Loop;
    s.segments[Base::AttackStage].lengthSamples = 4.0f;
    s.segments[Base::DecayStage].lengthSamples = 4.0f;
    s.setSustainLevel (0.5f);

    for (auto& seg : s.segments)
        seg.level.jump();

    s.setGate (true);

    // Attack and decay give 5 values each; the release of no length is skipped.
    std::vector<float> out;

    for (int i = 0; i < 20; ++i)
        out.push_back (s.tick());

    EXPECT_EQ (out[9], 0.5f) << "the decay ends at its level";
    EXPECT_EQ (out[10], 0.5f) << "and the next attack starts there";
    EXPECT_EQ (*std::min_element (out.begin() + 5, out.end()), 0.5f);
}

TEST_F (FlexAhdsrEnvelopeTest, NoteModeRisesDecaysAndHoldsTheSustain)
{
    prepare (48000.0);
    set (FlexAhdsrEnvelope::Attack, 10.0f);
    set (FlexAhdsrEnvelope::Hold, 0.0f);
    set (FlexAhdsrEnvelope::Decay, 10.0f);
    set (FlexAhdsrEnvelope::Sustain, 0.6f);
    set (FlexAhdsrEnvelope::AttackLevel, 0.5f);
    prepare (48000.0);

    // 480 samples of attack give 481 values: the last is max (AttackLevel, Sustain) exactly.
    EXPECT_EQ (env.startVoice (0), 0.0f);
    const auto attack = block (0, 480);
    EXPECT_EQ (attack[479], 0.6f);
    EXPECT_NEAR (attack[239], 0.3f, 0.01f);

    // With Sustain above AttackLevel the decay stays flat; then the sustain holds until the gate closes.
    EXPECT_EQ (stageOf (0), Base::DecayStage);
    const auto decay = block (0, 2000);
    EXPECT_EQ (decay[100], 0.6f);
    EXPECT_EQ (stageOf (0), Base::SustainStage);
    EXPECT_EQ (block (0, 4)[3], 0.6f);

    env.stopVoice (0);
    EXPECT_EQ (stageOf (0), Base::ReleaseStage);
    block (0, 48000);
    EXPECT_EQ (stageOf (0), Base::Done);
    EXPECT_FALSE (env.isPlaying (0));
}

TEST_F (FlexAhdsrEnvelopeTest, TriggerAndLoopModes)
{
    prepare (1000.0);

    for (auto [name, value] :
         { std::pair (FlexAhdsrEnvelope::Attack, 4.0f), std::pair (FlexAhdsrEnvelope::Hold, 2.0f),
           std::pair (FlexAhdsrEnvelope::Decay, 4.0f), std::pair (FlexAhdsrEnvelope::Sustain, 0.5f),
           std::pair (FlexAhdsrEnvelope::Release, 4.0f) })
        set (name, value);

    prepare (1000.0);

    // Trigger: the release follows the decay while the note is still held.
    set (FlexAhdsrEnvelope::Mode, 0.0f);
    env.startVoice (1);
    block (1, 20);
    EXPECT_EQ (stageOf (1), Base::Done);
    EXPECT_FALSE (env.isPlaying (1));

    // Loop: the cycle repeats while the note is held, each release ending at 0 first.
    set (FlexAhdsrEnvelope::Mode, 2.0f);
    env.startVoice (2);
    int attacks = 0, previous = -1;
    float highestAtRestart = 0.0f;

    for (int i = 0; i < 60; ++i)
    {
        // The sample that ends a release is the one after which the attack starts again.
        const float v = block (2, 1)[0];
        const int stage = stageOf (2);

        if (stage == Base::AttackStage && previous == Base::ReleaseStage)
        {
            ++attacks;
            highestAtRestart = juce::jmax (highestAtRestart, v);
        }

        previous = stage;
    }

    EXPECT_GE (attacks, 2);
    EXPECT_EQ (highestAtRestart, 0.0f);

    env.stopVoice (2);
    block (2, 20);
    EXPECT_EQ (stageOf (2), Base::Done);
}

TEST_F (FlexAhdsrEnvelopeTest, CurvesZeroLengthsAndRelease)
{
    prepare (1000.0);
    set (FlexAhdsrEnvelope::Attack, 100.0f);
    set (FlexAhdsrEnvelope::Sustain, 1.0f);
    prepare (1000.0);

    // The middle of the attack: a straight line at 0.5, slow at curve 1, fast at curve 0.
    struct Case
    {
        float curve;
        float low, high;
    };

    for (const auto& c : { Case{ 0.5f, 0.499f, 0.501f }, Case{ 1.0f, 0.0f, 0.01f }, Case{ 0.0f, 0.99f, 1.0f } })
    {
        set (FlexAhdsrEnvelope::AttackCurve, c.curve);
        prepare (1000.0);
        env.startVoice (3);
        const float middle = block (3, 50)[49];
        EXPECT_GE (middle, c.low) << c.curve;
        EXPECT_LE (middle, c.high) << c.curve;
        env.reset (3);
    }

    // All of attack, hold and decay at 0: the voice starts in the sustain at its level.
    for (int i : { FlexAhdsrEnvelope::Attack, FlexAhdsrEnvelope::Hold, FlexAhdsrEnvelope::Decay })
        set (i, 0.0f);

    set (FlexAhdsrEnvelope::Sustain, 0.7f);
    prepare (1000.0);
    env.startVoice (4);
    EXPECT_EQ (stageOf (4), Base::SustainStage);
    EXPECT_FLOAT_EQ (block (4, 3)[2], 0.7f);

    // A release of 0 ends the voice at once.
    set (FlexAhdsrEnvelope::Release, 0.0f);
    env.stopVoice (4);
    EXPECT_FALSE (env.isPlaying (4));
    EXPECT_EQ (block (4, 2), (std::vector<float>{ 0.0f, 0.0f }));

    // A loop whose segments all have no length ends instead of spinning.
    set (FlexAhdsrEnvelope::Mode, 2.0f);
    env.startVoice (5);
    EXPECT_EQ (stageOf (5), Base::Done);
}

TEST (FlexAhdsrEnvelopeInASynth, ANoteOffOfTheVoiceEndsTheLoopOfAVoiceAlreadyReleasing)
{
    RootChainHost mc;
    auto* synth = new SilentSynth (mc.host(), "synth", 4);
    mc.root().getHandler()->add (synth, nullptr);
    auto* env = new FlexAhdsrEnvelope (mc.host(), "flex", 4, Modulation::GainMode);
    synth->getGainChain()->getHandler()->add (env, nullptr);

    for (auto [index, value] :
         { std::pair (FlexAhdsrEnvelope::Attack, 4.0f), std::pair (FlexAhdsrEnvelope::Hold, 0.0f),
           std::pair (FlexAhdsrEnvelope::Decay, 4.0f), std::pair (FlexAhdsrEnvelope::Release, 10.0f),
           std::pair (FlexAhdsrEnvelope::Mode, 2.0f) })
        env->setAttribute (index, value, juce::dontSendNotification);

    env->prepareToPlay (1000.0, 64);
    auto& voice = *synth->getSynthVoice (1);
    voice.setStartEvent (VezuEvent (VezuEvent::Type::NoteOn, 60, 100, 1));
    env->startVoice (1);

    auto tickUntil = [&] (int stage)
    {
        for (int i = 0; i < 100 && env->getVoiceState (1).stage != stage; ++i)
            env->getNode().getVoice (1).tick();
    };

    tickUntil (Base::ReleaseStage);
    ASSERT_EQ (env->getVoiceState (1).stage, Base::ReleaseStage);

    // A voice restarted by its note-off while it releases: the release goes on, no attack follows.
    voice.setStartEvent (VezuEvent (VezuEvent::Type::NoteOff, 60, 0, 1));
    env->startVoice (1);
    EXPECT_EQ (env->getVoiceState (1).stage, Base::ReleaseStage);
    tickUntil (Base::Done);
    EXPECT_EQ (env->getVoiceState (1).stage, Base::Done);
}

TEST_F (FlexAhdsrEnvelopeTest, TheNodeStartsFromTheAttributeDefaults)
{
    EXPECT_EQ (env.getAttribute (FlexAhdsrEnvelope::Decay), 100.0f);
    EXPECT_EQ (env.getNode().getTime (Base::Decay), 100.0);
    // Every index but "Monophonic" reports the module base's default.
    for (const int index :
         { (int) EnvelopeModulator::Retrigger, (int) FlexAhdsrEnvelope::Attack, (int) FlexAhdsrEnvelope::Decay,
           (int) FlexAhdsrEnvelope::Sustain, (int) FlexAhdsrEnvelope::Mode, (int) FlexAhdsrEnvelope::AttackCurve,
           (int) FlexAhdsrEnvelope::ReleaseCurve, 100 })
        EXPECT_EQ (env.getDefaultValue (index), 1.0f) << index;

    // Indexes past the last attribute (and below the first) are none.
    for (const int index : { (int) FlexAhdsrEnvelope::ReleaseCurve + 1, 100, -1 })
        EXPECT_EQ (env.getAttribute (index), -1.0f) << index;

    // The graph reads curves on 0 ... 1 and the mode as 0.
    set (FlexAhdsrEnvelope::DecayCurve, 0.75f);
    prepare (44100.0);
    Base::Parameters p;
    env.getNode().fillDisplayValues (p.values);
    EXPECT_NEAR (p.values[Base::DecayCurve], 0.75f, 1.0e-5f);
    EXPECT_EQ (p.values[Base::Mode], 0.0f);
    EXPECT_EQ (p.values[Base::Decay], 100.0f);

    // A graph drag becomes a module attribute.
    env.getNode().setParameterFromGraph (Base::Attack, 1234.0);
    EXPECT_EQ (env.getAttribute (FlexAhdsrEnvelope::Attack), 1234.0f);
    EXPECT_EQ (env.getNode().getTime (Base::Attack), 1234.0);

    // A tree without "AttackCurve" sets the exponent to 1/16.
    auto tree = env.exportAsValueTree();
    tree.removeProperty ("AttackCurve", nullptr);
    FlexAhdsrEnvelope copy (mc.host(), "copy", 8, Modulation::GainMode);
    copy.restoreFromValueTree (tree);
    EXPECT_EQ (copy.getAttribute (FlexAhdsrEnvelope::Attack), 1234.0f);
    EXPECT_EQ (copy.getVoiceState (0).segments[Base::AttackStage].curve.getTarget(), 1.0f / 16.0f);
}

} // namespace
} // namespace vezu::test
