// The slots with behaviour of their own: slider packs sized by "NumParameters", the slider
// bank's pack sized by its outputs, audio files keeping their range in "MinValue"/"MaxValue",
// and display buffers taking their properties from the slot tree.

#include "support/radedodade/TestDataNodes.h"

namespace radedodade::testing
{
namespace
{

struct TypedSlotTest : public ::testing::Test
{
    template <class SlotType> SlotNode* make (juce::ValueTree tree)
    {
        nodes.push_back (SlotNode::create<SlotType> (network.get(), tree));
        return static_cast<SlotNode*> (nodes.back().get());
    }

    DataHost host;
    DspNetwork::Ptr network{ new DspNetwork (makeNetwork ("net"), &host) };
    std::vector<NodeBase::Ptr> nodes;
};

TEST_F (TypedSlotTest, SliderPacksFollowNumParametersAndIgnoreCountsBelowOne)
{
    auto* n = make<data::dynamic::sliderpack> (makeNodeTree ("pack"));
    auto* pack = dynamic_cast<vezu::SliderPackData*> (n->slot->getLinkedData());
    ASSERT_NE (pack, nullptr);
    EXPECT_EQ (pack->getNumSliders(), 16);
    EXPECT_EQ (n->records.back().first.numSamples, 16);

    auto slot = n->slot->getSlotTree();
    const std::pair<juce::var, int> steps[] = { { 8, 8 }, { 0, 8 }, { -3, 8 }, { "12", 12 }, { 2000, 1024 } };

    for (auto [value, expected] : steps)
    {
        slot.setProperty (PropertyIds::NumParameters, value, nullptr);
        EXPECT_EQ (pack->getNumSliders(), expected) << value.toString();
        // The node heard of the new size before the old values went.
        EXPECT_EQ (n->records.back().first.numSamples, expected) << value.toString();
        EXPECT_EQ (n->records.back().first.data, pack->getCachedData());
    }

    // The own pack's content is stored with the network.
    vezu::SliderPackData copy;
    ASSERT_TRUE (copy.fromBase64String (slot[PropertyIds::EmbeddedData].toString()));
    EXPECT_EQ (copy.getNumSliders(), 1024);
}

TEST_F (TypedSlotTest, TheSliderBankPackHasOneSliderPerOutput)
{
    auto withOutputs = makeNodeTree ("bank");
    auto targets = withOutputs.getOrCreateChildWithName (PropertyIds::SwitchTargets, nullptr);

    for (int i = 0; i < 3; ++i)
        targets.appendChild (juce::ValueTree (PropertyIds::SwitchTarget), nullptr);

    auto* bank = make<control::sliderbank_pack> (withOutputs);
    auto* pack = dynamic_cast<vezu::SliderPackData*> (bank->slot->getLinkedData());
    EXPECT_EQ (pack->getNumSliders(), 3);

    targets.appendChild (juce::ValueTree (PropertyIds::SwitchTarget), nullptr);
    EXPECT_EQ (pack->getNumSliders(), 4);

    targets.removeChild (0, nullptr);
    EXPECT_EQ (pack->getNumSliders(), 3);

    // Without outputs the pack stays as new.
    auto* lone = make<control::sliderbank_pack> (makeNodeTree ("lone"));
    EXPECT_EQ (dynamic_cast<vezu::SliderPackData*> (lone->slot->getLinkedData())->getNumSliders(), 16);
}

TEST_F (TypedSlotTest, AudioFilesKeepTheirRangeInTheSlotTreeOnceBound)
{
    // A stored range is applied when the listener attaches, not overwritten by the empty buffer.
    auto tree = slotTreeWith ("AudioFile", -1);
    auto slotTree = tree.getChildWithName (PropertyIds::ComplexData).getChild (0).getChild (0);
    slotTree.setProperty (PropertyIds::MinValue, 100, nullptr);
    slotTree.setProperty (PropertyIds::MaxValue, 300, nullptr);

    auto* n = make<data::dynamic::audiofile> (tree);
    auto* af = dynamic_cast<vezu::MultiChannelAudioBuffer*> (n->slot->getLinkedData());
    ASSERT_NE (af, nullptr);
    EXPECT_EQ ((int) slotTree[PropertyIds::MinValue], 100);
    EXPECT_EQ ((int) slotTree[PropertyIds::MaxValue], 300);

    juce::AudioBuffer<float> samples (2, 1000);
    samples.clear();
    af->loadBuffer (samples, 44100.0);

    EXPECT_EQ ((int) slotTree[PropertyIds::MinValue], 0);
    EXPECT_EQ ((int) slotTree[PropertyIds::MaxValue], 1000);
    EXPECT_EQ (slotTree[PropertyIds::EmbeddedData].toString(), "{INTERNAL}");

    const auto& last = n->records.back().first;
    EXPECT_EQ (last.numChannels, 2);
    EXPECT_EQ (last.numSamples, 1000);
    EXPECT_DOUBLE_EQ (last.sampleRate, 44100.0);

    // The tree drives the range; an empty or inverted one is ignored.
    slotTree.setProperty (PropertyIds::MinValue, 200, nullptr);
    EXPECT_EQ (af->getCurrentRange(), juce::Range<int> (200, 1000));
    EXPECT_EQ (n->records.back().first.numSamples, 800);

    slotTree.setProperty (PropertyIds::MaxValue, 100, nullptr);
    EXPECT_EQ (af->getCurrentRange(), juce::Range<int> (200, 1000));
}

TEST_F (TypedSlotTest, DisplayBuffersTakeThePropertiesFoundInTheSlotTree)
{
    // The base property object knows "BufferLength" and "NumChannels" once they were set.
    auto tree = slotTreeWith ("DisplayBuffer", -1);
    auto slotTree = tree.getChildWithName (PropertyIds::ComplexData).getChild (0).getChild (0);
    slotTree.setProperty ("BufferLength", 4096, nullptr);

    auto* node = new SlotNode (network.get(), tree);
    nodes.push_back (node);
    auto* slot = new data::dynamic::displaybuffer (*node, 0);
    node->slot.reset (slot);
    auto* rb = slot->getOwnObject();
    rb->setPropertyObject (new vezu::SimpleRingBuffer::PropertyObject());
    rb->setProperty ("BufferLength", 1024);
    rb->setProperty ("NumChannels", 1);
    slot->bindToNode (node);

    EXPECT_EQ (rb->getNumSamples(), 4096);
    EXPECT_EQ (rb->getNumChannels(), 1) << "an absent property changes nothing";
    EXPECT_EQ (node->records.back().first.numSamples, rb->getReadBuffer().getNumSamples());

    slotTree.setProperty ("BufferLength", 2048, nullptr);
    EXPECT_EQ (rb->getNumSamples(), 2048);
}

} // namespace
} // namespace radedodade::testing
