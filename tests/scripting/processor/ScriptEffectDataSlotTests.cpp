// The script effect as the host of its network's data slots, in the shape of the shipped
// equaliser network: three filter nodes linked to the effect's filter data 0, 1 and 2, and a
// peak meter keeping its own display buffer.

#include "support/ModuleHostFixtures.h"

#include "processors/data/ProcessorWithExternalData.h"
#include "scripting/processor/JavascriptMasterEffect.h"
#include "support/radedodade/TestDataNodes.h"

namespace vezu::test
{
namespace
{
namespace rt = radedodade::testing;
namespace PropertyIds = radedodade::PropertyIds;

TEST (ScriptEffectDataSlots, FilterNodesPublishIntoTheEffectsFilterDataByIndex)
{
    HeadlessModuleHost mc;
    JavascriptMasterEffect fx{ mc.controller(), "UltraEqs" };

    juce::ValueTree state ("Processor");
    state.setProperty (diza::ExternalData::getNumIdentifier (rt::DataType::Filter), 3, nullptr);
    ProcessorWithExternalData::restoreDataCounts (fx, state, rt::DataType::Filter);
    ASSERT_EQ (fx.getNumDataObjects (rt::DataType::Filter), 3);

    auto* network = static_cast<radedodade::DspNetwork::Holder&> (fx).getOrCreate ("script_fx1");
    std::vector<radedodade::NodeBase::Ptr> nodes;

    // Stored networks hold "Index" as text and an empty "EmbeddedData".
    for (auto index : { "0", "1", "2" })
    {
        auto tree = rt::slotTreeWith ("Filter", index);
        tree.getChildWithName (PropertyIds::ComplexData)
            .getChild (0)
            .getChild (0)
            .setProperty (PropertyIds::EmbeddedData, "", nullptr);
        nodes.push_back (new rt::FilterNode (network, tree));
    }

    radedodade::NodeBase::Ptr peak (rt::SlotNode::create<radedodade::data::dynamic::displaybuffer> (
        network, rt::slotTreeWith ("DisplayBuffer", "-1")));

    for (int i = 0; i < 3; ++i)
    {
        auto* node = static_cast<rt::FilterNode*> (nodes[(size_t) i].get());
        node->gain = 0.5 * (i + 1);
        auto* fd = fx.getFilterData (i);

        ASSERT_EQ (node->getExternalData().obj, fd) << i;
        EXPECT_EQ (fd->indexOf (node), 0);
        EXPECT_EQ (fd->getUpdater().getGlobalUIUpdater(), mc.host()->getGlobalUIUpdater());

        node->sendCoefficientUpdate();
        fd->sendDisplayPositionMessage (0.0f, juce::sendNotificationSync, true);
        EXPECT_FLOAT_EQ (fd->getCoefficients (0).coefficients.coefficients[0], (float) node->gain);
    }

    auto* meter = static_cast<rt::SlotNode*> (peak.get());
    EXPECT_TRUE (meter->slot->isUsingOwnData());
    EXPECT_EQ (meter->current(), meter->slot->getOwnData());
}

TEST (ScriptEffectDataSlots, OwnAudioFilesLoadThroughTheInstancesPoolAndOfferMultiSampleSets)
{
    HeadlessModuleHost mc;
    JavascriptMasterEffect fx{ mc.controller(), "Player" };
    auto* network = static_cast<radedodade::DspNetwork::Holder&> (fx).getOrCreate ("player");

    radedodade::NodeBase::Ptr node (
        rt::SlotNode::create<radedodade::data::dynamic::audiofile> (network, rt::makeNodeTree ("file")));
    auto* own = dynamic_cast<MultiChannelAudioBuffer*> (static_cast<rt::SlotNode*> (node.get())->slot->getOwnData());
    ASSERT_NE (own, nullptr);

    EXPECT_NE (own->getProvider(), nullptr);
    const auto sets = own->getAvailableXYZProviders();
    EXPECT_TRUE (sets.contains ("SampleMap"));
    EXPECT_TRUE (sets.contains ("SFZ"));

    // An SFZ file is named by its full path: a pool reference loads nothing.
    EXPECT_FALSE (own->fromBase64String ("{XYZ::SFZ}{PROJECT_FOLDER}drums.sfz"));
    EXPECT_TRUE (own->isXYZ());
    EXPECT_TRUE (own->copyXYZItems().isEmpty());
}

} // namespace
} // namespace vezu::test
