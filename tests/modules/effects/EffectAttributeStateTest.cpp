// The default answers of the effects and what a missing property restores, which differ.

#include "modules/effects/ChorusEffect.h"
#include "modules/effects/DelayEffect.h"
#include "modules/effects/GainEffect.h"
#include "modules/effects/HarmonicFilter.h"
#include "modules/effects/NoiseGrainPlayer.h"
#include "modules/effects/PhaseFX.h"
#include "modules/effects/SimpleReverbEffect.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace vezu::test
{
namespace
{

// Compares two answers that must not be mixed up: what getDefaultValue says and what a restore
// puts in place of a missing property. Each case asks a fresh effect for the first, then strips
// its exported tree and restores that into a second instance for the other. The delay, for one,
// answers notes 6 and 5 with the sync on, but restores 300 and 250 ms with it off. The later tests
// cover defaults that follow the current values, and notifications that reach a listener for each
// index.
TEST (EffectAttributeStateTest, DefaultAnswersAreTheirOwnAndAMissingPropertyStillRestoresAWorkingStage)
{
    RootChainHost mc;

    struct Case
    {
        const char* name;
        // Called twice per case, for the exported effect and for the restored one. The lambdas
        // hold the host by reference, so mc is declared before them.
        std::function<std::unique_ptr<Processor>()> make;
        std::vector<float> defaults; // getDefaultValue per index
        std::vector<float> restored; // the attributes after a restore that lacks every property
    };

    const Case cases[] = {
        { "gain",
          [&] { return std::make_unique<GainEffect> (mc.host(), "Gain"); },
          { 0, 0, 0, 0, 0 },
          { 0, 0, 100, 0, 0 } },
        { "delay",
          [&] { return std::make_unique<DelayEffect> (mc.host(), "Delay"); },
          { 6, 5, 0.3f, 0.3f, 20000, 40, 0.5f, 1 },
          { 300, 250, 0.3f, 0.3f, 20000, 40, 0.5f, 0 } },
        { "chorus",
          [&] { return std::make_unique<ChorusEffect> (mc.host(), "Chorus"); },
          { 1, 1, 1, 1 },
          { 0.3f, 0.43f, 0.3f, 1 } },
        { "phase",
          [&] { return std::make_unique<PhaseFX> (mc.host(), "Phase"); },
          { 1, 1, 1, 1 },
          { 400, 1600, 0.7f, 1 } },
        { "harmonic",
          [&] { return std::make_unique<HarmonicFilter> (mc.host(), "Harmonic", 4); },
          { 1, 1, 1, 1 },
          { 1, 12, 0.5f, 0 } },
        { "harmonic mono",
          [&] { return std::make_unique<HarmonicMonophonicFilter> (mc.host(), "Mono"); },
          { 1, 1, 1, 1 },
          { 1, 12, 0.5f, 0 } },
        { "noise grains",
          [&] { return std::make_unique<NoiseGrainPlayer> (mc.host(), "Grains", 4); },
          { 0, 0, 0, 0 },
          { 0, 1, 0, 6 } },
    };

    for (const auto& c : cases)
    {
        // Adds the case name to a failure, which would otherwise show little more than an index.
        SCOPED_TRACE (c.name);
        auto fx = c.make();

        for (int i = 0; i < (int) c.defaults.size(); ++i)
            EXPECT_FLOAT_EQ (fx->getDefaultValue (i), c.defaults[(size_t) i]) << i;

        auto state = fx->exportAsValueTree();

        for (int i = 0; i < fx->getNumParameters(); ++i)
            state.removeProperty (fx->getIdentifierForParameterIndex (i), nullptr);

        // The property names the harmonic filters store under.
        for (const char* key : { "NumFilterBands", "QFactor", "SemitoneTranspose", "CrossfadeValue" })
            state.removeProperty (key, nullptr);

        // A second instance, so that no value can come over from the exported one.
        auto restored = c.make();
        restored->restoreFromValueTree (state);

        for (int i = 0; i < (int) c.restored.size(); ++i)
            EXPECT_NEAR (restored->getAttribute (i), c.restored[(size_t) i], 1.0e-4f) << i;
    }
}

TEST (EffectAttributeStateTest, TheDelayAnswersItsCurrentTimesFeedbacksAndFiltersAsDefaults)
{
    RootChainHost mc;
    DelayEffect fx (mc.host(), "Delay");
    fx.setAttribute (DelayEffect::FeedbackLeft, 0.8f, juce::dontSendNotification);
    fx.setAttribute (DelayEffect::LowPassFreq, 5000.0f, juce::dontSendNotification);

    // The answer is the value set above, 0.8, where a fresh delay says 0.3, so a caller cannot use
    // it to get back to the start value.
    EXPECT_FLOAT_EQ (fx.getDefaultValue (DelayEffect::FeedbackLeft), 0.8f);
    EXPECT_FLOAT_EQ (fx.getDefaultValue (DelayEffect::LowPassFreq), 5000.0f);
    EXPECT_FLOAT_EQ (fx.getDefaultValue (DelayEffect::Mix), 0.5f);
    // numParameters is one past the last index and answers 0.
    EXPECT_FLOAT_EQ (fx.getDefaultValue (DelayEffect::numParameters), 0.0f);
}

// These effects add their names after the chains are made, which sized the notification source.
TEST (EffectAttributeStateTest, EveryAttributeChangeOfTheReverbChorusAndDelayReachesAListener)
{
    // Records the indexes in the order they arrive, so a missing, doubled or swapped one shows in
    // the comparison.
    struct Heard : Processor::AttributeListener
    {
        using Processor::AttributeListener::AttributeListener;
        void attributeChanged (Processor*, int index) override { indexes.add (index); }
        juce::Array<int> indexes;
    };

    RootChainHost mc;
    std::unique_ptr<Processor> effects[] = { std::make_unique<SimpleReverbEffect> (mc.host(), "Reverb"),
                                             std::make_unique<ChorusEffect> (mc.host(), "Chorus"),
                                             std::make_unique<DelayEffect> (mc.host(), "Delay") };

    for (auto& fx : effects)
    {
        const int n = fx->getNumParameters();
        // One slot per attribute: with fewer, the highest indexes would have no slot to be sent
        // through.
        EXPECT_EQ (fx->getDispatcher().getSlotSender (dispatch::library::Processor::Attributes)->getNumSlots(), n)
            << fx->getId();

        // Made anew for each effect, so its list starts empty and it is gone before the effect it
        // listens to.
        Heard heard (fx->getDispatcher().getManager().getRootObject());
        juce::Array<juce::uint16> all;
        juce::Array<int> expected;

        for (int i = 0; i < n; ++i)
        {
            all.add ((juce::uint16) i);
            expected.add (i);
        }

        heard.registerAt (fx.get(), all, dispatch::sendNotificationSync);

        // Each attribute is written with the value it already has, so the notification must not
        // depend on a change. Listener and writes both use synchronous sending, so the list is
        // complete when the loop ends.
        for (int i = 0; i < n; ++i)
            fx->setAttribute (i, fx->getAttribute (i), juce::sendNotificationSync);

        EXPECT_EQ (heard.indexes, expected) << fx->getId();
    }
}

} // namespace
} // namespace vezu::test
