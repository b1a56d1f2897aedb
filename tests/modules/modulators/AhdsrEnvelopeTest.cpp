// The AHDSR envelope module: attribute clamps and decibel conversions, its stages at named
// samples, the monophonic retrigger and legato rules, the sustain ramp, the display buffer, the
// chain queries and the stored state.

#include "processors/factory/ProcessorCreators.h"
#include "processors/modulators/ModulationQueries.h"
#include "modules/modulators/AhdsrEnvelope.h"
#include "modules/modulators/NetworkModulatorTypes.h"
#include "support/EnvelopeDriving.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vezu::test
{
namespace
{

using Voice = AhdsrEnvelopeVoice;

struct AhdsrEnvelopeTest : public ::testing::Test, public EnvelopeDriving<AhdsrEnvelopeTest>
{
    // At 1000 Hz one millisecond is one sample.
    AhdsrEnvelopeTest() { env.prepareToPlay (1000.0, 16); }

    int phaseOf (int voice) const { return env.getStateForVoice (voice)->state; }

    BareModuleHost mc;
    AhdsrEnvelope env{ mc.host(), "ahdsr", 4, Modulation::GainMode };
};

TEST_F (AhdsrEnvelopeTest, AttributesAreClampedConvertedAndReadBack)
{
    // A new module: the two curves start at 0 although their defaults are 1.
    EXPECT_EQ (env.getAttribute (AhdsrEnvelope::AttackCurve), 0.0f);
    EXPECT_EQ (env.getAttribute (AhdsrEnvelope::DecayCurve), 0.0f);
    EXPECT_EQ (env.getDefaultValue (AhdsrEnvelope::AttackCurve), 1.0f);
    EXPECT_EQ (env.getAttribute (AhdsrEnvelope::Attack), 20.0f);
    EXPECT_EQ (env.getAttribute (AhdsrEnvelope::Decay), 300.0f);

    struct Case
    {
        int index;
        float written, read;
    };

    const Case cases[] = {
        { AhdsrEnvelope::Attack, 40000.0f, 30000.0f }, { AhdsrEnvelope::Attack, -5.0f, 0.0f },
        { AhdsrEnvelope::Hold, 50.0f, 50.0f },         { AhdsrEnvelope::Hold, 1.0e6f, 30000.0f },
        { AhdsrEnvelope::Decay, 0.0f, 1.0f },          { AhdsrEnvelope::Release, -3.0f, 1.0f },
        { AhdsrEnvelope::AttackLevel, -6.0f, -6.0f },  { AhdsrEnvelope::AttackLevel, -120.0f, -100.0f },
        { AhdsrEnvelope::AttackLevel, 6.0f, 6.0f },    { AhdsrEnvelope::Sustain, -12.0f, -12.0f },
        { AhdsrEnvelope::Sustain, 6.0f, 0.0f },        { AhdsrEnvelope::Sustain, -100.0f, -100.0f },
        { AhdsrEnvelope::AttackCurve, 0.25f, 0.25f },  { AhdsrEnvelope::DecayCurve, 2.0f, 1.0f },
        { AhdsrEnvelope::EcoMode, 0.0f, 1.0f },        { AhdsrEnvelope::Attack, std::nanf (""), 0.0f },
    };

    for (const auto& c : cases)
    {
        set (c.index, c.written);
        EXPECT_NEAR (env.getAttribute (c.index), c.read, 1.0e-3f) << c.index << " " << c.written;
    }

    EXPECT_EQ (env.getAttribute (AhdsrEnvelope::numTotalParameters), -1.0f);
    EXPECT_EQ (env.getDefaultValue (AhdsrEnvelope::numTotalParameters), -1.0f);
    EXPECT_EQ (env.getAttribute (-1), 0.0f);
}

TEST_F (AhdsrEnvelopeTest, StagesRunAtTheirTimes)
{
    set (AhdsrEnvelope::Attack, 10.0f);
    set (AhdsrEnvelope::Hold, 5.0f);
    set (AhdsrEnvelope::Decay, 20.0f);
    set (AhdsrEnvelope::Sustain, -6.0206f);
    set (AhdsrEnvelope::Release, 10.0f);
    env.prepareToPlay (1000.0, 16);

    const float first = env.startVoice (0);
    EXPECT_GT (first, 0.0f);
    EXPECT_LT (first, 0.5f);

    // Ticks 2 to 5 still rise; by tick 12 the attack is over and the hold holds the level.
    const auto attack = block (0, 4);
    EXPECT_EQ (phaseOf (0), Voice::ATTACK);

    for (size_t i = 1; i < attack.size(); ++i)
        EXPECT_GT (attack[i], attack[i - 1]);

    block (0, 7);
    EXPECT_EQ (phaseOf (0), Voice::HOLD);
    EXPECT_EQ (block (0, 2), (std::vector<float>{ 1.0f, 1.0f }));

    block (0, 60);
    EXPECT_EQ (phaseOf (0), Voice::SUSTAIN);
    EXPECT_NEAR (block (0, 4)[3], 0.5f, 1.0e-3f);

    env.stopVoice (0);
    EXPECT_EQ (phaseOf (0), Voice::RELEASE);
    block (0, 200);
    EXPECT_FALSE (env.isPlaying (0));
    EXPECT_EQ (block (0, 2), (std::vector<float>{ 0.0f, 0.0f }));
}

TEST_F (AhdsrEnvelopeTest, ZeroAttackFullSustainAndSilentSustain)
{
    // Attack 0 jumps to the attack level on the first sample.
    set (AhdsrEnvelope::Attack, 0.0f);
    set (AhdsrEnvelope::AttackLevel, -6.0206f);
    set (AhdsrEnvelope::Sustain, -100.0f);
    EXPECT_NEAR (env.startVoice (1), 0.5f, 1.0e-4f);

    // A sustain of -100 dB ends the voice after the decay.
    block (1, 2000);
    EXPECT_FALSE (env.isPlaying (1));

    // Sustain and attack level both 0 dB: no hold, no decay.
    set (AhdsrEnvelope::AttackLevel, 0.0f);
    set (AhdsrEnvelope::Sustain, 0.0f);
    set (AhdsrEnvelope::Attack, 5.0f);
    env.startVoice (2);
    block (2, 8);
    EXPECT_EQ (phaseOf (2), Voice::SUSTAIN);
    EXPECT_EQ (block (2, 3), (std::vector<float>{ 1.0f, 1.0f, 1.0f }));
}

TEST_F (AhdsrEnvelopeTest, ASustainChangeRampsOverOneBlock)
{
    set (AhdsrEnvelope::Attack, 0.0f);
    set (AhdsrEnvelope::Hold, 0.0f);
    set (AhdsrEnvelope::Sustain, 0.0f);
    env.startVoice (0);
    block (0, 4);
    ASSERT_EQ (phaseOf (0), Voice::SUSTAIN);

    set (AhdsrEnvelope::Sustain, -6.0206f);
    const auto ramp = block (0, 4);
    EXPECT_FLOAT_EQ (ramp[0], 1.0f);
    EXPECT_NEAR (ramp[1], 0.875f, 1.0e-4f);
    EXPECT_NEAR (ramp[3], 0.625f, 1.0e-4f);
    EXPECT_NEAR (block (0, 2)[0], 0.5f, 1.0e-4f);
}

TEST_F (AhdsrEnvelopeTest, MonophonicLegatoAndRetrigger)
{
    set (EnvelopeModulator::Monophonic, 1.0f);
    set (EnvelopeModulator::Retrigger, 0.0f);
    set (AhdsrEnvelope::Attack, 4.0f);
    set (AhdsrEnvelope::Hold, 0.0f);
    set (AhdsrEnvelope::Sustain, 0.0f);

    noteOn (60);
    env.startVoice (0);
    block (-1, 10);
    ASSERT_EQ (phaseOf (-1), Voice::SUSTAIN);

    // Legato: a second held key does not restart the envelope.
    noteOn (62);
    env.startVoice (1);
    EXPECT_EQ (phaseOf (-1), Voice::SUSTAIN);

    // Releasing one of two keys keeps it; the last one releases it.
    noteOff (60);
    EXPECT_EQ (phaseOf (-1), Voice::SUSTAIN);
    noteOff (62);
    EXPECT_EQ (phaseOf (-1), Voice::RELEASE);

    // Retrigger on: a start while the envelope still sounds restarts from its current value.
    set (EnvelopeModulator::Retrigger, 1.0f);
    block (-1, 2);
    const float before = block (-1, 1)[0];
    ASSERT_GT (before, 0.0f);
    noteOn (64);
    const float restarted = env.startVoice (2);
    EXPECT_EQ (phaseOf (-1), Voice::ATTACK);
    EXPECT_GT (restarted, before);
    EXPECT_TRUE (env.isPlaying (3));
}

TEST_F (AhdsrEnvelopeTest, DisplayBufferQueriesAndState)
{
    // The display buffer holds the settings from the start.
    auto* rb = env.getRingBuffer();
    ASSERT_NE (rb, nullptr);
    ASSERT_GT (rb->getWriteBuffer().getNumSamples(), 6);
    EXPECT_EQ (rb->getWriteBuffer().getSample (0, 0), 20.0f);
    EXPECT_EQ (rb->getWriteBuffer().getSample (0, 3), 300.0f);

    set (AhdsrEnvelope::Attack, 100.0f);
    EXPECT_EQ (env.AhdsrEnvelope::Core::getDisplayValue (0), 100.0f);

    // Only the five modulated settings answer a chain query.
    for (int i = 0; i < AhdsrEnvelope::numTotalParameters; ++i)
    {
        const bool modulated = i == AhdsrEnvelope::Attack || i == AhdsrEnvelope::AttackLevel ||
                               i == AhdsrEnvelope::Decay || i == AhdsrEnvelope::Sustain || i == AhdsrEnvelope::Release;
        EXPECT_EQ (env.getChainOutputQuery (i) != nullptr, modulated) << i;
    }

    EXPECT_EQ (env.getNumChildProcessors(), 5);
    EXPECT_EQ (env.getChildProcessor (3)->getId(), "Sustain Level");

    set (AhdsrEnvelope::Hold, 42.0f);
    set (AhdsrEnvelope::Sustain, -12.0f);
    set (AhdsrEnvelope::AttackCurve, 0.7f);
    const auto tree = env.exportAsValueTree();

    AhdsrEnvelope copy (mc.host(), "copy", 4, Modulation::GainMode);
    copy.restoreFromValueTree (tree);

    for (int i = AhdsrEnvelope::Attack; i < AhdsrEnvelope::numTotalParameters; ++i)
        EXPECT_NEAR (copy.getAttribute (i), env.getAttribute (i), 1.0e-4f) << i;
}

TEST (AhdsrEnvelopeTypes, TheCatalogueCreatesTheEnvelopes)
{
    registerNetworkModulatorTypes();
    BareModuleHost mc;

    for (const char* type : { "AHDSR", "EventDataEnvelope", "FlexAHDSR" })
    {
        ProcessorCreationArgs args;
        args.mainController = mc.host();
        args.id = "e";
        args.numVoices = 8;
        std::unique_ptr<Processor> p (ProcessorCreators::create (type, args));
        ASSERT_NE (p, nullptr) << type;
        EXPECT_EQ (p->getType().toString(), type);
    }
}

} // namespace
} // namespace vezu::test
