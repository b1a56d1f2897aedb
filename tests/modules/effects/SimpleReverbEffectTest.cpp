// The simple reverb and the empty placeholder effect: attributes, level, state through the
// catalogue.

#include "EffectTestRoot.h"

#include "modules/effects/EffectModuleTypes.h"
#include "modules/effects/EmptyFX.h"
#include "modules/effects/SimpleReverbEffect.h"
#include "processors/factory/ProcessorCreators.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>
#include <memory>

namespace vezu::test
{
namespace
{

using R = SimpleReverbEffect;

// Sets up a prepared reverb and a route from a saved state back to a live module through the
// catalogue. The tests write attributes, run short buffers through the reverb and compare the
// samples, or export the state and compare what comes back. The reverb keeps its tail and its gain
// ramps between calls, so the order of the blocks within a test matters; across tests nothing
// carries over, as the fixture is built anew.
struct SimpleReverbEffectTest : public ::testing::Test
{
    SimpleReverbEffectTest()
    {
        // The catalogue must know the types before restoreThroughCatalogue asks for one. The
        // fixture is constructed for every test, so the registration has to accept being repeated.
        registerEffectModuleTypes();
        reverb.prepareToPlay (44100.0, 256);
    }

    /** A module of the state's type, created by the catalogue and restored from the state. */
    std::unique_ptr<Processor> restoreThroughCatalogue (const juce::ValueTree& state)
    {
        // Both the type and the ID come from the state itself, so the module is created under its
        // saved name before the attributes are restored.
        ProcessorCreationArgs args;
        args.mainController = mc.host();
        args.id = state["ID"].toString();

        std::unique_ptr<Processor> p (ProcessorCreators::create (state["Type"].toString(), args));

        // If the catalogue cannot create the type, the null pointer goes back to the caller, so
        // tests have to check the result before they use it.
        if (p != nullptr)
            p->restoreFromValueTree (state);

        return p;
    }

    // Declared before the reverb because members are constructed in this order and destroyed in
    // reverse, and the reverb needs the host for its constructor.
    RootChainHost mc{ 256 };
    SimpleReverbEffect reverb{ mc.host(), "Reverb" };
};

TEST_F (SimpleReverbEffectTest, TheDryLevelFollowsTheWetLevelAndIsOnlyReported)
{
    // One value per parameter in index order, as the loop runs to numParameters. Wet at 0.2 and
    // dry at 0.8 add up to 1 from the start.
    const float initial[] = { 0.8f, 0.6f, 0.2f, 0.8f, 0.8f, 0.1f };
    for (int i = 0; i < R::numParameters; ++i)
        EXPECT_FLOAT_EQ (reverb.getAttribute (i), initial[i]) << i;

    EXPECT_EQ (reverb.getAttribute (R::numParameters), 1.0f);
    // The default value is not the value a new reverb starts with: the room size begins at 0.8 but
    // reports 1 as its default.
    EXPECT_EQ (reverb.getDefaultValue (R::RoomSize), 1.0f);

    reverb.setAttribute (R::WetLevel, 0.3f, juce::dontSendNotification);
    // Written after the wet level on purpose: if the write counted, the dry level would read 0.1,
    // but it stays at 1 - 0.3 = 0.7.
    reverb.setAttribute (R::DryLevel, 0.1f, juce::dontSendNotification);

    EXPECT_FLOAT_EQ (reverb.getAttribute (R::WetLevel), 0.3f);
    EXPECT_FLOAT_EQ (reverb.getAttribute (R::DryLevel), 0.7f);
    EXPECT_FLOAT_EQ (reverb.getReverbParameters().dryLevel, 0.7f);
    EXPECT_FLOAT_EQ (reverb.getReverbParameters().wetLevel, 0.3f);
}

TEST_F (SimpleReverbEffectTest, WithoutWetSignalTheInputLevelStaysAndWithItATailFollows)
{
    reverb.setAttribute (R::WetLevel, 0.0f, juce::dontSendNotification);

    // The reverb ramps its gains over its first samples: let them settle before measuring.
    for (int block = 0; block < 40; ++block)
    {
        juce::AudioSampleBuffer b (2, 256);
        fillSine (b, 0, 0.5f, block * 256);
        fillSine (b, 1, 0.5f, block * 256);
        reverb.processEffectRange (b, 0, 256);

        if (block == 39)
        {
            juce::AudioSampleBuffer in (2, 256);
            fillSine (in, 0, 0.5f, block * 256);
            for (int i = 0; i < 256; ++i)
                EXPECT_NEAR (b.getSample (0, i), in.getSample (0, i), 1.0e-5f) << i;
        }
    }

    reverb.setAttribute (R::WetLevel, 0.5f, juce::dontSendNotification);

    // A single sample at full level, after which the input is silent: what sounds in the next
    // buffer can only come from the room.
    juce::AudioSampleBuffer impulse (2, 256);
    impulse.clear();
    impulse.setSample (0, 0, 1.0f);
    impulse.setSample (1, 0, 1.0f);
    reverb.processEffectRange (impulse, 0, 256);

    juce::AudioSampleBuffer tail (2, 4096);
    tail.clear();
    reverb.processEffectRange (tail, 0, 4096);
    EXPECT_GT (tail.getMagnitude (0, 0, 4096), 1.0e-4f) << "the room rings on after the input stops";

    // Runs while the room is still ringing. Silent input into an emptied room gives exact zeros,
    // so the comparison needs no tolerance.
    reverb.clearState();
    juce::AudioSampleBuffer afterReset (2, 256);
    afterReset.clear();
    reverb.processEffectRange (afterReset, 0, 256);
    EXPECT_EQ (afterReset.getMagnitude (0, 0, 256), 0.0f) << "the tail reset empties the room";
}

TEST_F (SimpleReverbEffectTest, AMonoBufferRingsThroughItsOneChannel)
{
    reverb.setAttribute (R::WetLevel, 0.5f, juce::dontSendNotification);

    // With one channel there is no second one to read or write, so the reverb has to take a path
    // of its own, and that path must feed the room as well.
    juce::AudioSampleBuffer impulse (1, 256);
    impulse.clear();
    impulse.setSample (0, 0, 1.0f);
    reverb.processEffectRange (impulse, 0, 256);

    juce::AudioSampleBuffer tail (1, 4096);
    tail.clear();
    reverb.processEffectRange (tail, 0, 4096);
    EXPECT_GT (tail.getMagnitude (0, 0, 4096), 1.0e-4f);
}

TEST_F (SimpleReverbEffectTest, OnlyTheGivenRangeIsProcessed)
{
    reverb.setAttribute (R::WetLevel, 0.0f, juce::dontSendNotification);

    juce::AudioSampleBuffer b (2, 64);
    fillConstant (b, 0, 0.25f);
    fillConstant (b, 1, 0.25f);
    // The arguments are a start and a length: samples 32 to 63 are processed, and the first half
    // has to keep its value bit for bit.
    reverb.processEffectRange (b, 32, 32);

    for (int i = 0; i < 32; ++i)
        ASSERT_EQ (b.getSample (0, i), 0.25f) << i;
}

TEST_F (SimpleReverbEffectTest, EveryChannelIsHalvedAlsoThoseTheReverbDoesNotProcess)
{
    reverb.setAttribute (R::WetLevel, 0.0f, juce::dontSendNotification);

    // More channels than the stereo reverb handles. With the wet level at 0, channels 2 and 3 show
    // the halving alone, whereas the first channel came back at its input level in the sine test
    // above.
    juce::AudioSampleBuffer b (4, 64);

    for (int c = 0; c < 4; ++c)
        fillConstant (b, c, 0.5f);

    reverb.processEffectRange (b, 32, 32);

    // Sample 0 lies before the range, 40 inside it, and 63 is its last sample. Halving 0.5 is
    // exact in floating point, so the values can be compared for equality.
    const struct
    {
        int channel;
        float before, inRange;
    } cases[] = { { 2, 0.5f, 0.25f }, { 3, 0.5f, 0.25f } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (b.getSample (c.channel, 0), c.before) << c.channel << ": outside the range";
        EXPECT_EQ (b.getSample (c.channel, 40), c.inRange) << c.channel;
        EXPECT_EQ (b.getSample (c.channel, 63), c.inRange) << c.channel;
    }
}

TEST_F (SimpleReverbEffectTest, BothEffectsRestoreThroughTheCatalogueAndRoundTrip)
{
    // Each value differs from the one a new reverb starts with, so a restore that did nothing
    // would be noticed.
    reverb.setAttribute (R::RoomSize, 0.4f, juce::dontSendNotification);
    reverb.setAttribute (R::Damping, 0.25f, juce::dontSendNotification);
    reverb.setAttribute (R::WetLevel, 0.35f, juce::dontSendNotification);
    reverb.setAttribute (R::Width, 0.5f, juce::dontSendNotification);
    reverb.setAttribute (R::FreezeMode, 0.75f, juce::dontSendNotification);

    const auto state = reverb.exportAsValueTree();
    EXPECT_EQ (state["Type"].toString(), "SimpleReverb");
    // The dry level is exported although it is derived: 1 - 0.35 is computed in float and then
    // widened, which is why the expected value goes through 0.65f.
    EXPECT_DOUBLE_EQ ((double) state["DryLevel"], (double) 0.65f);

    auto restored = restoreThroughCatalogue (state);
    // The cast proves the concrete type and also fails on a null pointer, so the module can be
    // used afterwards.
    ASSERT_NE (dynamic_cast<SimpleReverbEffect*> (restored.get()), nullptr);

    for (int i = 0; i < R::numParameters; ++i)
        EXPECT_FLOAT_EQ (restored->getAttribute (i), reverb.getAttribute (i)) << i;

    // Exporting the restored module again also catches a property that the attribute loop cannot
    // see, such as the ID.
    EXPECT_TRUE (restored->exportAsValueTree().isEquivalentTo (state));

    // An effect without parameters still has a type and an ID to save, and these alone have to
    // bring it back.
    EmptyFX empty (mc.host(), "Empty1");
    const auto emptyState = empty.exportAsValueTree();
    EXPECT_EQ (emptyState["Type"].toString(), "EmptyFX");

    auto restoredEmpty = restoreThroughCatalogue (emptyState);
    ASSERT_NE (dynamic_cast<EmptyFX*> (restoredEmpty.get()), nullptr);
    EXPECT_EQ (restoredEmpty->getNumParameters(), 0);
    EXPECT_TRUE (restoredEmpty->exportAsValueTree().isEquivalentTo (emptyState));
}

TEST_F (SimpleReverbEffectTest, MissingOrBrokenAttributesRestoreAsZeroAndTheDryLevelFollows)
{
    // Starts from the untouched reverb, so a value of 0 below cannot have come from the export.
    auto state = reverb.exportAsValueTree();
    state.removeProperty ("RoomSize", nullptr);
    state.setProperty ("WetLevel", "loud", nullptr);
    // A stored dry level that contradicts the wet level is ignored: the unreadable wet level
    // becomes 0, and the dry level follows as 1 - 0 = 1.
    state.setProperty ("DryLevel", 0.1, nullptr);

    auto restored = restoreThroughCatalogue (state);
    ASSERT_NE (restored, nullptr);

    // A missing attribute becomes 0, neither the initial 0.8 nor the reported default of 1, unlike
    // the waveshaper, which falls back to its defaults.
    EXPECT_EQ (restored->getAttribute (R::RoomSize), 0.0f);
    EXPECT_EQ (restored->getAttribute (R::WetLevel), 0.0f);
    EXPECT_EQ (restored->getAttribute (R::DryLevel), 1.0f);
    EXPECT_FLOAT_EQ (restored->getAttribute (R::Damping), 0.6f);
}

} // namespace
} // namespace vezu::test
