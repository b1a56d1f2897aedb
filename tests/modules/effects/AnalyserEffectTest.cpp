// The analyser effect: blocks pass unchanged into its ring buffer, its two attributes retype and
// resize the buffer, and its state keeps both.

#include "EffectTestRoot.h"

#include "modules/effects/AnalyserEffect.h"
#include "processors/effects/EffectProcessorChain.h"
#include "radedodade/nodes/analyse/AnalyserHelpers.h"
#include "runtime/events/VezuEvent.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

constexpr int blockSize = 256;

struct AnalyserEffectTest : public ::testing::Test
{
    // The displays' property types are registered once per process, by the plug-in and by other
    // tests: registered here too, so that these cases do not depend on what ran before them.
    AnalyserEffectTest()
    {
        radedodade::analyse::Helpers::registerPropertyObjectTypes();
        fx.prepareToPlay (44100.0, blockSize);
    }

    RootChainHost mc{ 16 };
    AnalyserEffect fx{ mc.host(), "Analyser1" };
};

TEST_F (AnalyserEffectTest, ABlockPassesUnchangedAndReachesTheRingBuffer)
{
    auto* rb = fx.getRingBuffer();
    ASSERT_NE (rb, nullptr);
    EXPECT_EQ (rb->getNumChannels(), 2);
    EXPECT_EQ (rb->getNumSamples(), 8192);
    EXPECT_EQ (rb->getSamplerate(), 44100.0);
    EXPECT_EQ (fx.getDisplayBuffer (0), rb);

    juce::AudioSampleBuffer b (2, blockSize);
    fillSine (b, 0, 0.5f);
    fillSine (b, 1, 0.25f, 0, 300.0);
    const juce::AudioSampleBuffer before (b);

    // From the start sample on.
    fx.processEffectRange (b, 16, blockSize - 16);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (b.getSample (c, i), before.getSample (c, i));

    EXPECT_EQ (rb->getNumAvailable(), blockSize - 16);
    EXPECT_EQ (rb->getWriteBuffer().getSample (0, 0), before.getSample (0, 16));
    EXPECT_EQ (rb->getWriteBuffer().getSample (1, 5), before.getSample (1, 21));

    // A mono view shows on both channels.
    juce::AudioSampleBuffer mono (1, blockSize);
    fillSine (mono, 0, 0.75f);
    rb->clear();
    fx.processEffectRange (mono, 0, blockSize);
    EXPECT_EQ (rb->getWriteBuffer().getSample (1, 7), mono.getSample (0, 7));

    // An inactive buffer takes nothing.
    rb->clear();
    rb->setActive (false);
    fx.processEffectRange (b, 0, blockSize);
    EXPECT_EQ (rb->getNumAvailable(), 0);
}

TEST_F (AnalyserEffectTest, AttributesRetypeAndResizeTheBuffer)
{
    auto* rb = fx.getRingBuffer();

    EXPECT_EQ (fx.getType().toString(), "Analyser");
    EXPECT_EQ (fx.getDescription(), "A audio analysis module");
    EXPECT_EQ (fx.getAttribute (AnalyserEffect::PreviewType), 1.0f);

    for (int index : { -1, 2, 3, 100 })
        EXPECT_EQ (fx.getAttribute (index), -1.0f) << index;

    for (int index : { 0, 1, 5 })
        EXPECT_EQ (fx.getDefaultValue (index), 1.0f) << index;

    // Preview type → property type; 0 and unknown types keep what the buffer had.
    const std::pair<float, int> types[] = { { 0.0f, 0 },    { 4.0f, 3001 }, { 1.0f, 3001 },
                                            { 2.0f, 3003 }, { 3.7f, 3002 }, { 9.0f, 3002 } };

    for (auto [value, type] : types)
    {
        fx.setAttribute (AnalyserEffect::PreviewType, value, juce::dontSendNotification);
        EXPECT_EQ (fx.getAttribute (AnalyserEffect::PreviewType), (float) (int) value);
        EXPECT_EQ (rb->getPropertyTypeId(), type) << value;
    }

    fx.setAttribute (AnalyserEffect::BufferSize, 4096.0f, juce::dontSendNotification);
    EXPECT_EQ (fx.getAttribute (AnalyserEffect::BufferSize), 4096.0f);
    EXPECT_EQ (rb->getNumChannels(), 2);
}

TEST_F (AnalyserEffectTest, TheStateKeepsBothAttributesAndAMissingSizeAsksForNone)
{
    fx.setAttribute (AnalyserEffect::BufferSize, 2048.0f, juce::dontSendNotification);
    fx.setAttribute (AnalyserEffect::PreviewType, 3.0f, juce::dontSendNotification);

    const auto v = fx.exportAsValueTree();
    EXPECT_EQ ((int) v.getProperty ("BufferSize"), 2048);
    EXPECT_EQ ((int) v.getProperty ("PreviewType"), 3);

    AnalyserEffect other (mc.host(), "Analyser2");
    other.restoreFromValueTree (v);
    EXPECT_EQ (other.getAttribute (AnalyserEffect::BufferSize), 2048.0f);
    EXPECT_EQ (other.getAttribute (AnalyserEffect::PreviewType), 3.0f);
    EXPECT_EQ (other.getRingBuffer()->getPropertyTypeId(), 3002);

    // A length of 0 is what the buffer's validation makes of it (the oscilloscope allows 128 and
    // more).
    auto withoutSize = v.createCopy();
    withoutSize.removeProperty ("BufferSize", nullptr);
    other.restoreFromValueTree (withoutSize);
    EXPECT_EQ (other.getAttribute (AnalyserEffect::BufferSize), 128.0f);
}

constexpr int displayBlockSize = 64;

TEST (AnalyserEffectInTheModuleTree, ThePreviewTypeInstallsTheDisplaysPropertiesAndBlocksReachThem)
{
    radedodade::analyse::Helpers::registerPropertyObjectTypes();
    RootChainHost mc{ 16 };
    auto& root = mc.root();
    auto* fx = new AnalyserEffect (mc.host(), "Analyser1");
    root.getEffectChain()->getHandler()->add (fx, nullptr);
    root.prepareToPlay (44100.0, displayBlockSize);

    auto* rb = fx->getRingBuffer();
    fx->setAttribute (AnalyserEffect::PreviewType, 4.0f, juce::dontSendNotification);
    EXPECT_EQ (rb->getPropertyObject()->getClassIndex(), 3001);
    EXPECT_EQ (rb->getNumChannels(), 1);
    EXPECT_EQ (rb->getNumSamples(), 8192);

    juce::AudioSampleBuffer buffer (2, displayBlockSize);
    VezuEventList events;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < displayBlockSize; ++i)
            buffer.setSample (c, i, 0.5f * (float) std::sin (0.07 * (i + c)));

    const juce::AudioSampleBuffer before (buffer);
    root.renderNextBlock (buffer, events);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < displayBlockSize; ++i)
            ASSERT_EQ (buffer.getSample (c, i), before.getSample (c, i));

    EXPECT_EQ (rb->getNumAvailable(), displayBlockSize);

    // The goniometer and the oscilloscope take both channels; a size is validated by them.
    fx->setAttribute (AnalyserEffect::PreviewType, 2.0f, juce::dontSendNotification);
    EXPECT_EQ (rb->getPropertyObject()->getClassIndex(), 3003);
    EXPECT_EQ (rb->getNumChannels(), 2);

    fx->setAttribute (AnalyserEffect::BufferSize, 100000.0f, juce::dontSendNotification);
    EXPECT_EQ (fx->getAttribute (AnalyserEffect::BufferSize), 32768.0f);

    fx->setAttribute (AnalyserEffect::PreviewType, 3.0f, juce::dontSendNotification);
    EXPECT_EQ (rb->getPropertyObject()->getClassIndex(), 3002);
    EXPECT_EQ (rb->getNumChannels(), 2);
}

} // namespace
} // namespace vezu::test
