// The table envelope: its attack and release read from the drawn tables at named samples, the
// shortcuts (no attack time, a one-shot attack shape, no release time), the monophonic glide
// back to the attack's start, the value texts and the stored state.

#include "modules/modulators/ModulatorModuleTypes.h"
#include "modules/modulators/TableEnvelope.h"
#include "processors/factory/ProcessorCreators.h"
#include "support/EnvelopeDriving.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace vezu::test
{
namespace
{

using State = TableEnvelope::TableEnvelopeState;

struct TableEnvelopeTest : public ::testing::Test, public EnvelopeDriving<TableEnvelopeTest>
{
    // At 1000 Hz a time of 512 ms moves one table position per sample.
    TableEnvelopeTest()
    {
        env.prepareToPlay (1000.0, 16);
        set (TableEnvelope::Attack, 512.0f);
        set (TableEnvelope::Release, 512.0f);
    }

    int phaseOf (int voice) const { return env.getStateForVoice (voice)->phase; }

    float entry (Table* t, int i) const { return t->getLookupReadPointer()[i]; }

    BareModuleHost mc;
    TableEnvelope env{ mc.host(), "table", 4, Modulation::GainMode };
};

TEST_F (TableEnvelopeTest, AVoicePlaysTheAttackTableHoldsItsEndAndReleasesFromTheLevelAtNoteOff)
{
    auto* attack = env.getAttackTable();
    auto* release = env.getReleaseTable();
    ASSERT_NE (attack, nullptr);
    ASSERT_NE (release, nullptr);

    // A whole attack: one lookup entry per sample, then the last entry held.
    EXPECT_EQ (env.startVoice (0), entry (attack, 0));
    auto out = block (0, 600);
    EXPECT_NEAR (out[99], entry (attack, 100), 1.0e-6f);
    EXPECT_NEAR (out[510], entry (attack, 511), 1.0e-6f);
    EXPECT_EQ (phaseOf (0), State::Sustain);
    EXPECT_NEAR (out[599], entry (attack, 511), 1.0e-6f);

    // A note-off halfway through the attack releases from the value reached there.
    env.startVoice (1);
    const auto half = block (1, 255);
    const float atNoteOff = half.back();
    EXPECT_NEAR (atNoteOff, 0.5f, 0.01f);

    env.stopVoice (1);
    EXPECT_EQ (phaseOf (1), State::Release);
    out = block (1, 512);
    EXPECT_NEAR (out[0], entry (release, 1) * atNoteOff, 1.0e-6f);
    EXPECT_NEAR (out[255], entry (release, 256) * atNoteOff, 1.0e-6f);
    EXPECT_EQ (out[511], 0.0f);
    EXPECT_FALSE (env.isPlaying (1));

    // The default release is a falling line; the attack keeps the rising one.
    EXPECT_NEAR (entry (release, 0), 1.0f, 1.0e-6f);
    EXPECT_NEAR (entry (release, 511), 0.0f, 1.0e-6f);
    EXPECT_NEAR (entry (attack, 0), 0.0f, 1.0e-6f);
}

TEST_F (TableEnvelopeTest, ShortcutsForNoAttackAOneShotShapeAndNoRelease)
{
    // No attack time: the voice starts held at full level.
    set (TableEnvelope::Attack, 0.0f);
    EXPECT_EQ (env.startVoice (0), 1.0f);
    EXPECT_EQ (phaseOf (0), State::Sustain);

    // No release time: the whole release table passes in one step.
    set (TableEnvelope::Release, 0.0f);
    env.stopVoice (0);
    EXPECT_EQ (block (0, 1)[0], 0.0f);
    EXPECT_EQ (phaseOf (0), State::Idle);

    // An attack that ends silent: a polyphonic voice goes on into its release and ends.
    set (TableEnvelope::Attack, 512.0f);
    set (TableEnvelope::Release, 512.0f);
    env.getAttackTable()->setPoints ({ Table::CurvePoint{ 0.0f, 0.0f, 0.5f }, Table::CurvePoint{ 0.5f, 1.0f, 0.5f },
                                       Table::CurvePoint{ 1.0f, 0.0f, 0.5f } });
    env.startVoice (1);
    block (1, 511);
    EXPECT_EQ (phaseOf (1), State::Release);
    block (1, 512);
    EXPECT_FALSE (env.isPlaying (1));

    // ... and a monophonic one keeps the table's last value.
    set (EnvelopeModulator::Monophonic, 1.0f);
    noteOn (60);
    env.startVoice (0);
    block (0, 600);
    EXPECT_EQ (phaseOf (-1), State::Sustain);
    EXPECT_NEAR (block (0, 1)[0], entry (env.getAttackTable(), 511), 1.0e-6f);
}

TEST_F (TableEnvelopeTest, AMonophonicRetriggerGlidesBackToTheAttacksStart)
{
    set (EnvelopeModulator::Monophonic, 1.0f);
    set (EnvelopeModulator::Retrigger, 1.0f);

    noteOn (60);
    env.startVoice (0);
    block (0, 600);
    ASSERT_EQ (phaseOf (-1), State::Sustain);
    const float held = block (0, 1)[0];

    // A second held key: the value falls by 0.005 a sample to the table's first entry.
    noteOn (62);
    EXPECT_NEAR (env.startVoice (1), held - 0.005f, 1.0e-5f);
    EXPECT_EQ (phaseOf (-1), State::Retrigger);
    const auto glide = block (0, 100);
    EXPECT_NEAR (glide[99], held - 0.005f * 101.0f, 1.0e-4f);

    block (0, 110);
    EXPECT_EQ (phaseOf (-1), State::Attack);

    // A key released while another is held changes nothing; the last one releases.
    noteOff (62);
    env.stopVoice (1);
    EXPECT_EQ (phaseOf (-1), State::Attack);
    noteOff (60);
    env.stopVoice (0);
    EXPECT_EQ (phaseOf (-1), State::Release);
}

TEST_F (TableEnvelopeTest, TimesThatAreNoDurationCountAsNone)
{
    for (float bad : { -50.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        set (TableEnvelope::Attack, bad);
        EXPECT_EQ (env.getAttribute (TableEnvelope::Attack), 0.0f) << bad;
        EXPECT_EQ (env.startVoice (0), 1.0f) << bad;
        env.reset (0);
    }

    EXPECT_EQ (env.getAttribute (TableEnvelope::Release + 1), -1.0f);
    EXPECT_EQ (env.getDefaultValue (TableEnvelope::Release + 1), -1.0f);
}

TEST_F (TableEnvelopeTest, APolyphonicResetClearsTheDisplayedOutputValuesAndAMonophonicOneKeepsThem)
{
    for (const bool mono : { false, true })
    {
        set (EnvelopeModulator::Monophonic, mono ? 1.0f : 0.0f);
        env.startVoice (0);
        block (0, 16);
        env.setDisplayValues ({ 0.5f, 0.25f, 0.5f, 0.25f });
        env.reset (0);
        EXPECT_EQ (env.getDisplayValues().outL, mono ? 0.25f : 0.0f) << mono;
        EXPECT_EQ (env.getDisplayValues().inR, mono ? 0.5f : 0.0f) << mono;
    }
}

TEST_F (TableEnvelopeTest, TablesShowTheirPositionsAsMillisecondsOfTheirTimes)
{
    set (TableEnvelope::Attack, 500.0f);
    set (TableEnvelope::Release, 30.0f);
    EXPECT_EQ (env.getAttackTable()->getXValueText (0.5f), "250 ms");
    EXPECT_EQ (env.getReleaseTable()->getXValueText (0.5f), "15 ms");
}

TEST_F (TableEnvelopeTest, StateKeepsTimesAndDrawnTables)
{
    set (TableEnvelope::Attack, 120.0f);
    set (TableEnvelope::Release, 80.0f);

    auto tree = env.exportAsValueTree();
    EXPECT_EQ (tree["AttackTableData"].toString(), "");  // untouched: the default line
    EXPECT_NE (tree["ReleaseTableData"].toString(), ""); // the falling line is always written
    EXPECT_EQ ((double) tree["Attack"], 120.0);

    env.getAttackTable()->setPoints ({ Table::CurvePoint{ 0.0f, 0.2f, 0.5f }, Table::CurvePoint{ 1.0f, 0.7f, 0.5f } });
    tree = env.exportAsValueTree();

    TableEnvelope copy (mc.host(), "copy", 4, Modulation::GainMode);
    copy.restoreFromValueTree (tree);
    EXPECT_EQ (copy.getAttribute (TableEnvelope::Attack), 120.0f);
    EXPECT_EQ (copy.getAttribute (TableEnvelope::Release), 80.0f);
    EXPECT_EQ (copy.getAttackTable()->exportPoints(), env.getAttackTable()->exportPoints());
    EXPECT_EQ (copy.getReleaseTable()->exportPoints(), env.getReleaseTable()->exportPoints());

    // Without release data the release table is the table default (a rising line); a corrupt
    // attack text leaves the attack table as it was.
    tree.removeProperty ("ReleaseTableData", nullptr);
    tree.setProperty ("AttackTableData", "not base64 !!", nullptr);
    copy.restoreFromValueTree (tree);
    EXPECT_EQ (copy.getReleaseTable()->exportPoints(), "");
    EXPECT_EQ (copy.getAttackTable()->exportPoints(), env.getAttackTable()->exportPoints());
}

TEST (TableEnvelopeTypes, TheCatalogueCreatesIt)
{
    registerModulatorModuleTypes();
    BareModuleHost mc;
    std::unique_ptr<Processor> p (
        ProcessorCreators::create ("TableEnvelope", { mc.host(), "e", 8, Modulation::GainMode }));
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getType().toString(), "TableEnvelope");
    EXPECT_EQ (p->getNumChildProcessors(), 2);
    EXPECT_EQ (p->getChildProcessor (0)->getId(), "AttackTime Modulation");
    EXPECT_EQ (p->getChildProcessor (1)->getId(), "ReleaseTime Modulation");
}

} // namespace
} // namespace vezu::test
