// The simple envelope: its straight and exponential segments per voice, the monophonic legato
// and retrigger rules, the attack chain's per-voice scaling, attributes and stored state.

#include "../TestModulators.h"
#include "processors/TestModules.h"
#include "processors/modulators/types/SimpleEnvelope.h"
#include "support/EnvelopeDriving.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace vezu::test
{
namespace
{

using State = SimpleEnvelope::SimpleEnvelopeState;

// Each test drives a four-voice envelope in gain mode sample by sample and compares the exact
// steps. The helpers block, noteOn and noteOff come from EnvelopeDriving, which receives this
// fixture as its template argument. Voices own their segments in polyphonic mode, while in
// monophonic mode they all move one shared state, read as voice -1.
struct SimpleEnvelopeTest : public ::testing::Test, public EnvelopeDriving<SimpleEnvelopeTest>
{
    // At 1000 Hz one millisecond is one sample.
    SimpleEnvelopeTest() { env.prepareToPlay (1000.0, 16); }

    // Turns the monophonic mode on and chooses whether each new start runs the attack again or
    // only the first held key does.
    void setMonophonic (bool retrigger)
    {
        env.setAttribute (EnvelopeModulator::Monophonic, 1.0f, juce::dontSendNotification);
        env.setAttribute (EnvelopeModulator::Retrigger, retrigger ? 1.0f : 0.0f, juce::dontSendNotification);
    }

    BareModuleHost mc;
    SimpleEnvelope env{ mc.host(), "env", 4, Modulation::GainMode };
};

TEST_F (SimpleEnvelopeTest, AttackOfZeroStartsAtOneAndSustainsInBothModes)
{
    for (float linear : { 1.0f, 0.0f })
    {
        env.setAttribute (SimpleEnvelope::LinearMode, linear, juce::dontSendNotification);
        env.setAttribute (SimpleEnvelope::Attack, 0.0f, juce::dontSendNotification);

        EXPECT_EQ (env.startVoice (1), 1.0f) << linear;
        EXPECT_EQ (block (1, 3), (std::vector<float>{ 1.0f, 1.0f, 1.0f })) << linear;
        EXPECT_EQ (env.getStateForVoice (1)->phase, State::Sustain);
        // The second pass uses the same voice, so it is reset before the other curve is tried.
        env.reset (1);
    }
}

TEST_F (SimpleEnvelopeTest, LinearSegmentsRiseHoldAndFallToIdle)
{
    env.setAttribute (SimpleEnvelope::Attack, 4.0f, juce::dontSendNotification);
    env.setAttribute (SimpleEnvelope::Release, 2.0f, juce::dontSendNotification);

    EXPECT_EQ (env.startVoice (0), 0.0f);
    // Four milliseconds are four samples, so each one adds 1 / 4. startVoice returned 0, and the
    // first rendered sample is already one step further.
    EXPECT_EQ (block (0, 6), (std::vector<float>{ 0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f }));
    EXPECT_TRUE (env.isPlaying (0));

    env.stopVoice (0);
    EXPECT_EQ (block (0, 4), (std::vector<float>{ 0.5f, 0.0f, 0.0f, 0.0f }));
    EXPECT_FALSE (env.isPlaying (0));

    // A note-off during the attack falls from where the attack got to.
    env.startVoice (2);
    block (2, 2);
    env.stopVoice (2);
    // The attack had reached 0.5 after two samples. A release of 2 ms falls by 0.5 per sample from
    // any height, because its slope is that of a full fall from 1 to 0, so one sample is enough
    // here.
    EXPECT_FLOAT_EQ (block (2, 1)[0], 0.0f);
    EXPECT_FALSE (env.isPlaying (2));

    // Release 0 ends in the first release sample.
    env.setAttribute (SimpleEnvelope::Release, 0.0f, juce::dontSendNotification);
    env.startVoice (3);
    block (3, 5);
    env.stopVoice (3);
    EXPECT_EQ (block (3, 1)[0], 0.0f);
    EXPECT_FALSE (env.isPlaying (3));
}

TEST_F (SimpleEnvelopeTest, ExponentialAttackReachesOneAfterAboutItsTime)
{
    env.setAttribute (SimpleEnvelope::LinearMode, 0.0f, juce::dontSendNotification);
    env.setAttribute (SimpleEnvelope::Attack, 10.0f, juce::dontSendNotification);
    env.startVoice (0);

    const auto v = block (0, 16);
    int firstOne = -1;

    for (int i = 0; i < 16 && firstOne < 0; ++i)
        if (v[(size_t) i] == 1.0f)
            firstOne = i;

    // The index has to be 9 or 10. An attack that never reached exactly 1 would leave firstOne at
    // -1 and fail here as well.
    EXPECT_NEAR (firstOne, 9.5, 1.0);

    for (int i = 1; i < firstOne; ++i)
        EXPECT_GT (v[(size_t) i], v[(size_t) i - 1]);

    // Release 0 in the exponential mode also ends at once.
    env.setAttribute (SimpleEnvelope::Release, 0.0f, juce::dontSendNotification);
    env.stopVoice (0);
    EXPECT_EQ (block (0, 1)[0], 0.0f);
    EXPECT_FALSE (env.isPlaying (0));
}

TEST_F (SimpleEnvelopeTest, ARestartedPolyphonicVoiceStartsAgainFromZero)
{
    env.setAttribute (SimpleEnvelope::Attack, 4.0f, juce::dontSendNotification);
    env.setAttribute (SimpleEnvelope::Release, 100.0f, juce::dontSendNotification);
    env.startVoice (1);
    block (1, 8);
    env.stopVoice (1);
    // The long release has only fallen to about 0.98 by now, so a restart that went on from the
    // current value would be easy to tell from one that begins at 0.
    block (1, 2);

    env.startVoice (1);
    EXPECT_EQ (block (1, 1)[0], 0.25f);

    // A running attack keeps its speed when "Attack" changes.
    env.setAttribute (SimpleEnvelope::Attack, 1.0f, juce::dontSendNotification);
    // With the new time of 1 ms the step would be 1 and the output 1.0. The expected 0.5 is the
    // old step of 0.25 taken once more.
    EXPECT_EQ (block (1, 1)[0], 0.5f);
}

TEST_F (SimpleEnvelopeTest, MonophonicLegatoAndRetrigger)
{
    setMonophonic (false);
    env.setAttribute (SimpleEnvelope::Attack, 4.0f, juce::dontSendNotification);

    noteOn (60);
    env.startVoice (0);
    EXPECT_EQ (block (0, 2), (std::vector<float>{ 0.25f, 0.5f }));

    // A second held key neither restarts the attack nor is released by one key going up.
    noteOn (62);
    // The start joins the running attack and returns its present value, and the next sample goes
    // on to 0.75.
    EXPECT_EQ (env.startVoice (1), 0.5f);
    EXPECT_EQ (block (1, 1)[0], 0.75f);
    noteOff (60);
    // The note-off comes before stopVoice, so the envelope knows which keys are left. Key 62 is
    // still down, and therefore the attack runs on to 1.
    env.stopVoice (0);
    EXPECT_EQ (block (0, 2), (std::vector<float>{ 1.0f, 1.0f }));
    EXPECT_TRUE (env.isPlaying (0));

    noteOff (62);
    env.stopVoice (1);
    // The last key is up, so the release runs with its default of 10 ms: four steps of 0.1 down
    // from 1 give 0.6.
    EXPECT_NEAR (block (0, 4)[3], 0.6f, 1.0e-6f);

    // With Retrigger every start continues the attack from the current value.
    setMonophonic (true);
    // A very long release keeps the value from dropping noticeably, so the step of the new attack
    // can be seen clearly.
    env.setAttribute (SimpleEnvelope::Release, 1000.0f, juce::dontSendNotification);
    noteOn (64);
    env.startVoice (2);
    const auto before = env.getStateForVoice (-1)->currentValue;
    // One attack step of 1 / 4 on top of the value at the start, where a restart from zero would
    // give 0.25 alone.
    EXPECT_NEAR (block (2, 1)[0], before + 0.25f, 1.0e-6f);
}

TEST_F (SimpleEnvelopeTest, TheAttackChainScalesTheAttackOfOneVoice)
{
    auto* m = new TestVoiceStartModulator (mc.host(), "scale", 4, Modulation::GainMode, 0.5f);
    env.getAttackChain()->getHandler()->add (m, nullptr);
    // The fixture prepared the envelope before the modulator was in the chain, so it is prepared
    // once more to include it.
    env.prepareToPlay (1000.0, 16);
    env.setAttribute (SimpleEnvelope::Attack, 4.0f, juce::dontSendNotification);

    noteOn (60);
    env.startVoice (0);
    // The factor 0.5 shortens 4 ms to 2 ms, so each sample adds 0.5.
    EXPECT_EQ (block (0, 2), (std::vector<float>{ 0.5f, 1.0f }));

    // The factor is read when a voice starts, so voice 1 gets the full 4 ms and steps of 0.25.
    m->value = 1.0f;
    noteOn (61);
    env.startVoice (1);
    EXPECT_EQ (block (1, 2), (std::vector<float>{ 0.25f, 0.5f }));
}

TEST_F (SimpleEnvelopeTest, AttributesClampAndReportTheirRange)
{
    EXPECT_EQ (env.getType().toString(), "SimpleEnvelope");
    EXPECT_EQ (env.getName(), "Simple Envelope");
    EXPECT_EQ (env.getNumChildProcessors(), 1);
    EXPECT_EQ (env.getChildProcessor (0)->getId(), "Attack Time Modulation");

    env.setAttribute (SimpleEnvelope::Attack, -3.0f, juce::dontSendNotification);
    env.setAttribute (SimpleEnvelope::Release, -1.0f, juce::dontSendNotification);
    env.setAttribute (SimpleEnvelope::LinearMode, 0.7f, juce::dontSendNotification);
    // No attribute has the index 7: writing it must change nothing, and reading it or its default
    // gives -1.
    env.setAttribute (7, 3.0f, juce::dontSendNotification);

    EXPECT_EQ (env.getAttribute (SimpleEnvelope::Attack), 0.0f);
    EXPECT_EQ (env.getAttribute (SimpleEnvelope::Release), 0.0f);
    // The mode is a switch, so the 0.7 written above reads back as 1 and not as 0.7.
    EXPECT_EQ (env.getAttribute (SimpleEnvelope::LinearMode), 1.0f);
    EXPECT_EQ (env.getAttribute (7), -1.0f);
    EXPECT_EQ (env.getDefaultValue (7), -1.0f);
    EXPECT_EQ (env.getDefaultValue (SimpleEnvelope::Attack), 5.0f);
    EXPECT_EQ (env.getDefaultValue (SimpleEnvelope::Release), 10.0f);
}

TEST_F (SimpleEnvelopeTest, StateRoundTripsAndMissingTimesReadAsZero)
{
    env.setAttribute (SimpleEnvelope::Attack, 12.0f, juce::dontSendNotification);
    env.setAttribute (SimpleEnvelope::Release, 34.0f, juce::dontSendNotification);
    env.setAttribute (SimpleEnvelope::LinearMode, 0.0f, juce::dontSendNotification);

    const auto tree = env.exportAsValueTree();
    EXPECT_EQ ((double) tree.getProperty ("Attack"), 12.0);
    EXPECT_EQ ((double) tree.getProperty ("LinearMode"), 0.0);

    // Built with the same id, voice count and mode, so the two exported trees can be compared as a
    // whole.
    SimpleEnvelope copy (mc.host(), "env", 4, Modulation::GainMode);
    copy.restoreFromValueTree (tree);
    EXPECT_TRUE (copy.exportAsValueTree().isEquivalentTo (tree));

    auto bare = tree.createCopy();
    bare.removeProperty ("Attack", nullptr);
    bare.removeProperty ("Release", nullptr);
    bare.removeProperty ("LinearMode", nullptr);
    // Missing times become 0, not their defaults of 5 and 10, while a missing "LinearMode" becomes
    // 1 although the copy held 0 before.
    copy.restoreFromValueTree (bare);
    EXPECT_EQ (copy.getAttribute (SimpleEnvelope::Attack), 0.0f);
    EXPECT_EQ (copy.getAttribute (SimpleEnvelope::Release), 0.0f);
    EXPECT_EQ (copy.getAttribute (SimpleEnvelope::LinearMode), 1.0f);
}

} // namespace
} // namespace vezu::test
