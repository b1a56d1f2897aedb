// The filter nodes: their parameters, the voices a change reaches, processing in blocks and
// frames, the on/off switch and the filter data object that displays read.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PolyHandler.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/nodes/filters/FilterNodes.h"
#include "support/AllocationCounter.h"
#include "support/radedodade/NodeTestKit.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace radedodade::filters
{
namespace
{

using EventType = vezu::ComplexDataUIUpdaterBase::EventType;

using Block = testing::ChannelBlock;

// Gathers a node's parameters without building a network around it. The callbacks in the returned
// list act on n itself, so n has to outlive any call made through the list.
template <class Node> ParameterDataList parametersOf (Node& n)
{
    ParameterDataList list;
    n.createParameters (list);
    return list;
}

TEST (FilterNode, SixParametersWithTheTypesModeNames)
{
    struct Expected
    {
        const char* name;
        float min, max, interval, defaultValue, skew;
    };
    // Row order is parameter order, since the loop uses the row number as the expected index. The
    // skews put 1000, 1.0 and 0.1 at the middle of their ranges: for Frequency, log (0.5) / log
    // ((1000 - 20) / (20000 - 20)) = 0.2299. The maximum of the Mode row is not used, because it
    // depends on how many modes a type has.
    const Expected common[] = {
        { "Frequency", 20.0f, 20000.0f, 0.0f, 1000.0f, 0.2299f },
        { "Q", 0.3f, 9.9f, 0.0f, 1.0f, 0.2647f },
        { "Gain", -18.0f, 18.0f, 0.0f, 0.0f, 1.0f },
        { "Smoothing", 0.0f, 1.0f, 0.0f, 0.01f, 0.3010f },
        { "Mode", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f },
        { "Enabled", 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    };

    // The ASSERT inside returns from this lambda only, so a type with the wrong parameter count is
    // reported and the remaining types are still checked. It also protects getReference below from
    // an index past the end of the list.
    auto check = [&] (const ParameterDataList& list, const juce::StringArray& modeNames, const char* type)
    {
        ASSERT_EQ (list.size(), 6) << type;
        for (int i = 0; i < 6; ++i)
        {
            const auto& p = list.getReference (i);
            const auto& e = common[i];
            EXPECT_EQ (p.info.index, i) << type;
            EXPECT_EQ (p.info.getId(), e.name) << type;
            EXPECT_FLOAT_EQ (p.info.min, e.min) << type << " " << e.name;
            // Mode runs from 0 to the last name's index: the five svf names give 4, the two
            // one_pole names give 1.
            EXPECT_FLOAT_EQ (p.info.max, i == 4 ? (float) (modeNames.size() - 1) : e.max) << type << " " << e.name;
            EXPECT_FLOAT_EQ (p.info.interval, e.interval) << type << " " << e.name;
            EXPECT_FLOAT_EQ (p.info.defaultValue, e.defaultValue) << type << " " << e.name;
            // The table holds four decimals of each skew, so this comparison needs a wider
            // tolerance than its neighbours.
            EXPECT_NEAR (p.info.skew, e.skew, 1e-4) << type << " " << e.name;
            EXPECT_EQ (p.info.mode != 0, i == 0) << type << " " << e.name << ": only Frequency has a converter";
            EXPECT_TRUE (p.callback.f != nullptr && p.callback.obj != nullptr) << type << " " << e.name;
        }
        EXPECT_EQ (list.getReference (4).valueNames, modeNames) << type;
        EXPECT_EQ (list.getReference (5).valueNames, juce::StringArray ({ "Off", "On" })) << type;
        // The info stores a converter as an index into this name table, and 0 means there is none.
        EXPECT_EQ (ParameterData::getValueToTextModeNames()[list.getReference (0).info.mode], "Frequency");
    };

    auto onePole = std::make_unique<one_pole<1>>();
    auto svfNode = std::make_unique<svf<256>>();
    auto eqNode = std::make_unique<svf_eq<1>>();
    auto biquadNode = std::make_unique<biquad<256>>();
    // One-voice and 256-voice instances are mixed on purpose of the same table: the parameter
    // layout does not depend on the voice count.
    check (parametersOf (*onePole), { "LP", "HP" }, "one_pole");
    check (parametersOf (*svfNode), { "LP", "HP", "BP", "Notch", "Allpass" }, "svf");
    check (parametersOf (*eqNode), { "LowPass", "HighPass", "LowShelf", "HighShelf", "Peak" }, "svf_eq");
    check (parametersOf (*biquadNode), { "LowPass", "High Pass", "Low Shelf", "High Shelf", "Peak", "Reso Low" },
           "biquad");

    EXPECT_EQ (one_pole<1>::getNodeTypeId().toString(), "one_pole");
    EXPECT_EQ (svf_eq<256>::getNodeTypeId().toString(), "svf_eq");
    EXPECT_STREQ (biquad<1>::getDescription(), "A filter node");
}

// Checks only what differs between filter types: the id and the Mode parameter. A failed ASSERT
// leaves this helper alone, so the caller goes on to its next type.
template <class Node> void expectModes (const char* id, const juce::StringArray& modeNames)
{
    auto n = std::make_unique<Node>();
    const auto list = parametersOf (*n);
    ASSERT_EQ (list.size(), 6) << id;
    const auto& mode = list.getReference (4);

    EXPECT_EQ (Node::getNodeTypeId().toString(), id);
    EXPECT_STREQ (Node::getDescription(), "A filter node");
    EXPECT_EQ (mode.valueNames, modeNames) << id;
    // One name leaves the range at 0..1, continuous.
    const bool single = modeNames.size() == 1;
    // The three moog names give a range of 0..2 in steps of 1. Applying the same formula to the
    // one ladder name would give an empty 0..0 range, which is why a single name is treated as its
    // own case.
    EXPECT_FLOAT_EQ (mode.info.max, single ? 1.0f : (float) (modeNames.size() - 1)) << id;
    EXPECT_FLOAT_EQ (mode.info.interval, single ? 0.0f : 1.0f) << id;
    EXPECT_EQ (list.getReference (1).info.getId(), "Q") << id;
}

TEST (FilterNode, TheLadderMoogRingAllpassAndCrossoverTypesAndTheirModes)
{
    expectModes<ladder<1>> ("ladder", { "LP24" });
    expectModes<moog<256>> ("moog", { "One Pole", "Two Poles", "Four Poles" });
    expectModes<ring_mod<1>> ("ring_mod", { "RingMod" });
    expectModes<allpass<256>> ("allpass", { "All Pass" });
    expectModes<linkwitzriley<1>> ("linkwitzriley", { "LP", "HP", "AP" });
}

TEST (FilterNode, TheLadderMoogRingAllpassAndCrossoverNodesBuildAndProcessInANetwork)
{
    // Declared before the networks, so it is destroyed after them and outlives the nodes they
    // build.
    NodePropertyRegistry::Holder registry;
    testing::MonoAndPolyNetworks networks ("f");

    for (auto* network : networks.both())
        for (auto* id : { "ladder", "moog", "ring_mod", "allpass", "linkwitzriley" })
        {
            SCOPED_TRACE (juce::String (id) + networks.kindOf (network));
            NodeBase::Ptr node = networks.build (*network, juce::String ("filters.") + id, network == &networks.poly);
            ASSERT_NE (node, nullptr);
            EXPECT_EQ (node->isPolyphonic(), network == &networks.poly);
            EXPECT_EQ (node->getNodeDescription(), "A filter node");

            // Both values arrive before prepare, so a node has to accept parameter changes while
            // it does not yet know its sample rate.
            node->getParameterFromName ("Frequency")->forwardToDynamicTarget (800.0);
            node->getParameterFromName ("Q")->forwardToDynamicTarget (3.0);
            node->prepare ({ 44100.0, 256, 2, nullptr });
            node->reset();

            Block b (2, 256, 0.0f);
            // Both channels carry the same sine, about 351 Hz at 44.1 kHz. Equal outputs below
            // then show that each channel has its own state: with a shared one, the second channel
            // would start from where the first ended.
            for (int i = 0; i < 256; ++i)
                b.data[0][(size_t) i] = b.data[1][(size_t) i] = std::sin (0.05f * i);
            // process overwrites the block in place, so the input is copied for the comparison
            // that rules out a plain pass-through.
            const auto input = b.data;
            node->process (b.d);

            for (const auto& c : b.data)
                for (float v : c)
                    ASSERT_TRUE (std::isfinite (v));
            EXPECT_NE (b.data[0], input[0]);
            EXPECT_EQ (b.data[0], b.data[1]);
        }
}

// The callbacks are called directly with raw values, some outside the parameter ranges, so the
// limits tested here are those of the filter and not those of the parameter.
TEST (FilterNode, SettersConvertAndLimitTheirValues)
{
    struct Case
    {
        int parameter;
        double value;
        double expected;
        // Selects which target value a row reads back, so one loop can cover gain, frequency and
        // Q.
        double (vezu::MultiChannelFilter<vezu::StateVariableEqSubType>::*getter)() const noexcept;
    };
    using F = vezu::MultiChannelFilter<vezu::StateVariableEqSubType>;
    // Gain comes in as decibels and is stored as a factor: 6 dB gives 10^(6/20) = 1.9953, and -100
    // dB or less gives exactly 0. Frequency is held within 20..20000. Q stops at 9.999, slightly
    // above the 9.9 that the parameter range ends at.
    const Case cases[] = {
        { 2, 6.0, 1.9952623149688795, &F::getTargetGain },
        { 2, 0.0, 1.0, &F::getTargetGain },
        { 2, -18.0, 0.12589254117941673, &F::getTargetGain },
        { 2, -100.0, 0.0, &F::getTargetGain },
        { 2, -130.0, 0.0, &F::getTargetGain },
        { 0, 5.0, 20.0, &F::getTargetFrequency },
        { 0, 30000.0, 20000.0, &F::getTargetFrequency },
        { 1, 12.0, 9.999, &F::getTargetQ },
    };

    for (const auto& c : cases)
    {
        // A new node for each row keeps the value set by one row from influencing the next.
        auto eq = std::make_unique<svf_eq<1>>();
        auto list = parametersOf (*eq);
        list.getReference (c.parameter).callback.call (c.value);
        EXPECT_NEAR ((eq->node.getFilter (0).*c.getter)(), c.expected, 1e-12) << c.parameter << " " << c.value;
    }

    auto eq = std::make_unique<svf_eq<1>>();
    // The fraction is cut off, not rounded: 2.7 selects mode 2, where rounding would select 3.
    eq->node.setMode (2.7);
    EXPECT_EQ (eq->node.getFilter (0).getMode(), 2);
    // The switch turns on strictly above 0.5, so 0.5 itself still counts as off.
    eq->node.setEnabled (0.5);
    EXPECT_FALSE (eq->node.isEnabled());
    eq->node.setEnabled (0.51);
    EXPECT_TRUE (eq->node.isEnabled());
}

TEST (FilterNode, OnePoleStepResponsesInBlocksAndFrames)
{
    for (int mode : { 0, 1 })
    {
        auto blockNode = std::make_unique<one_pole<1>>();
        auto frameNode = std::make_unique<one_pole<1>>();
        // Block and frame processing get a node each, so both start from a cleared state and must
        // produce the same first sample.
        for (auto* n : { &blockNode->node, &frameNode->node })
        {
            n->setMode (mode);
            n->prepare ({ 44100.0, 512, 2, nullptr });
            n->reset();
        }

        // The block is 4096 frames long although prepare announced 512, and the node has to filter
        // it in one call. The length also lets the response settle to its final value.
        Block step (2, 4096, 1.0f);
        blockNode->process (step.d);
        // At the default 1000 Hz the low pass moves by 1 - exp (-2 pi * 1000 / 44100) = 0.1328 of
        // the step in its first sample. The high pass outputs the rest, 1 - 0.1328 = 0.8672.
        const float first = mode == 0 ? 0.1328f : 0.8672f;
        const float last = mode == 0 ? 1.0f : 0.0f;
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_NEAR (step.data[(size_t) ch][0], first, 1e-4f) << mode;
            EXPECT_NEAR (step.data[(size_t) ch][4095], last, 1e-5f) << mode;
        }

        StereoFrame frame{ 1.0f, 1.0f };
        frameNode->processFrame (frame);
        EXPECT_NEAR (frame[0], first, 1e-4f) << "the first frame computes the coefficients before it is filtered";
        // A mono frame is accepted by a node prepared for two channels and continues the first
        // channel's state. The low pass therefore rises from 0.1328 to about 0.248, while a
        // cleared state would repeat the first value.
        MonoFrame mono{ 1.0f };
        frameNode->processFrame (mono);
        EXPECT_GT (mono[0], mode == 0 ? first : 0.0f);
    }
}

TEST (FilterNode, ADisabledNodePassesAudioAndShowsNoCurve)
{
    auto n = std::make_unique<svf<1>>();
    n->node.prepare ({ 44100.0, 64, 2, nullptr });
    // Leaves a changed frequency waiting when the node is switched off, so a disabled node that
    // still filtered would alter the samples compared below.
    n->node.setFrequency (200.0);
    n->node.setEnabled (0.0);

    Block b (2, 64, 0.5f);
    n->process (b.d);
    StereoFrame frame{ 0.25f, -0.25f };
    n->processFrame (frame);
    for (const auto& c : b.data)
        for (float x : c)
            ASSERT_EQ (x, 0.5f);
    EXPECT_EQ (frame[0], 0.25f);
    EXPECT_EQ (frame[1], -0.25f);

    // An off record has no stages and no custom function, so a display can tell it apart from a
    // filter with a flat response.
    const auto off = n->node.getDisplayCoefficients();
    EXPECT_TRUE (off.isOff());
    EXPECT_EQ (off.numStages, 0);
    EXPECT_EQ (off.customFunction, nullptr);

    // Switching back on needs no second prepare for the curve to return.
    n->node.setEnabled (1.0);
    const auto on = n->node.getDisplayCoefficients();
    EXPECT_FALSE (on.isOff());
    EXPECT_EQ (on.numStages, 1);
}

TEST (FilterNode, APolyphonicNodeChangesTheRenderedVoiceOnlyAndShowsVoiceZero)
{
    // Declared before the node that is given its address, so it is destroyed after it.
    PolyHandler poly (true);
    auto n = std::make_unique<svf_eq<256>>();
    auto& node = n->node;
    node.setMode (0);
    node.prepare ({ 48000.0, 64, 2, &poly });
    node.reset();

    // Writing the index directly stands in for a voice being rendered. The node reads it at the
    // time of each call, so it can change after prepare.
    poly.voiceIndex = 3;
    node.setFrequency (500.0);
    // The target frequency changes as soon as the setter returns. getFrequency, used further down,
    // follows only when the voice processes audio.
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ (node.getFilter (v).getTargetFrequency(), v == 3 ? 500.0 : 1000.0) << v;
    // Voice 3 is now at 500 Hz and voice 0 still at 1000 Hz, so the match with voice 0 shows that
    // the display ignores the rendered voice.
    EXPECT_EQ (
        node.getDisplayCoefficients().coefficients.coefficients[0],
        vezu::FilterDisplayCoefficients (node.getFilter (0).getDisplayCoefficients()).coefficients.coefficients[0]);

    // Blocks of voice 3 use voice 3's filter.
    Block b (2, 64, 0.0f);
    n->process (b.d);
    EXPECT_EQ (node.getFilter (3).getFrequency(), 500.0);
    EXPECT_EQ (node.getFilter (0).getFrequency(), 1000.0);

    // With no voice rendering a change reaches all 256 filters; blocks use voice 0's.
    poly.voiceIndex = -1;
    node.setFrequency (2000.0);
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ (node.getFilter (v).getTargetFrequency(), 2000.0) << v;
    n->process (b.d);
    EXPECT_EQ (node.getFilter (0).getFrequency(), 2000.0);

    // Mode 0 with the default Q of 1 must match JUCE's own low pass at the prepared rate. JUCE
    // keeps five coefficients, already divided by a0.
    const auto expected = juce::IIRCoefficients::makeLowPass (48000.0, 2000.0, 1.0);
    const auto shown = node.getDisplayCoefficients();
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ (shown.coefficients.coefficients[i], expected.coefficients[i]);

    // The parameter thread addresses every voice even while a voice renders.
    poly.voiceIndex = 7;
    // Makes the test's own thread count as the parameter thread. Without this, voice index 7 would
    // limit setQ to voice 7. It is cleared right after the call so that it affects nothing else.
    poly.parameterThread = juce::Thread::getCurrentThreadId();
    node.setQ (2.0);
    poly.parameterThread = nullptr;
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ (node.getFilter (v).getTargetQ(), 2.0) << v;
}

// The sample rate has to reach the data object in either order: prepare passes it to an object
// already connected, and connecting an object later passes on the rate from the earlier prepare.
TEST (FilterNode, PrepareLimitsTheChannelsAndHandsTheRateToTheDataObject)
{
    const struct
    {
        int channels, expected;
    } cases[] = { { 20, 16 }, { -1, 0 }, { 2, 2 } };

    // Counts above 16 are cut to 16 and negative ones become 0.
    for (const auto& c : cases)
    {
        auto n = std::make_unique<biquad<1>>();
        n->node.prepare ({ 48000.0, 64, c.channels, nullptr });
        EXPECT_EQ (n->node.getFilter (0).getNumChannels(), c.expected) << c.channels;
        EXPECT_EQ (n->slot.getOwnObject()->getSampleRate(), 48000.0) << "connected before prepare";
    }

    auto n = std::make_unique<biquad<1>>();
    n->node.prepare ({ 48000.0, 64, 2, nullptr });
    vezu::FilterDataObject::Ptr other = new vezu::FilterDataObject();
    // Connecting another object replaces the slot's own one, which must then no longer list the
    // node; indexOf reports that as -1.
    n->node.setExternalData (diza::ExternalData (other.get()), 0);
    EXPECT_EQ (other->getSampleRate(), 48000.0) << "connected after prepare";
    EXPECT_EQ (other->indexOf (&n->node), 0);
    EXPECT_EQ (n->slot.getOwnObject()->indexOf (&n->node), -1) << "the old object dropped the node";
}

TEST (FilterNode, ManyNodesCanShareOneDataObject)
{
    // More nodes than an updater has listener slots: each is still listed and shown.
    vezu::FilterDataObject::Ptr shared = new vezu::FilterDataObject();
    std::vector<std::unique_ptr<one_pole<1>>> nodes;
    for (int i = 0; i < 140; ++i)
    {
        nodes.push_back (std::make_unique<one_pole<1>>());
        EXPECT_NO_THROW (nodes.back()->node.setExternalData (diza::ExternalData (shared.get()), 0));
    }

    EXPECT_EQ (shared->getNumFilters(), 140);
    // Indices follow the order of connection, so the last of 140 nodes has index 139.
    EXPECT_EQ (shared->indexOf (&nodes.back()->node), 139);
}

TEST (FilterNode, ParameterChangesLeaveADisplayNoticeThatPullsTheRecord)
{
    auto n = std::make_unique<one_pole<1>>();
    auto* data = n->slot.getOwnObject();
    ASSERT_NE (data, nullptr);
    ASSERT_EQ (data->indexOf (&n->node), 0) << "the slot connects its own object at construction";
    n->node.prepare ({ 44100.0, 64, 2, nullptr });

    auto& updater = data->getUpdater();
    // Puts the pending type back to Idle, so that whatever is pending afterwards comes from the
    // setters below and not from construction or prepare.
    updater.postComplexDataEvent (EventType::Idle, {}, juce::sendNotificationSync, true);
    n->node.setSmoothing (0.1);
    EXPECT_EQ (updater.getPendingType(), EventType::Idle) << "Smoothing posts no notice";

    n->node.setFrequency (441.0);
    EXPECT_EQ (updater.getPendingType(), EventType::DisplayPosition);
    EXPECT_EQ (updater.getLastDisplayPosition(), 0.0f);

    // The updater's tick delivers it on the message thread; deliver it here.
    data->sendDisplayPositionMessage (0.0f, juce::sendNotificationSync, true);
    const auto record = data->getCoefficients (0);
    // For the one pole the first coefficient holds the cutoff as a fraction of the sample rate,
    // 441 / 44100 = 0.01. The custom function turns it into a magnitude, which at the cutoff is 1
    // / sqrt (2), the -3 dB point.
    EXPECT_FLOAT_EQ (record.coefficients.coefficients[0], 0.01f);
    ASSERT_NE (record.customFunction, nullptr);
    EXPECT_NEAR (record.getMagnitude (0.01), 1.0 / std::sqrt (2.0), 1e-6);
}

TEST (FilterNode, RunsInsideAnInterpretedNode)
{
    NodePropertyRegistry::Holder registry;
    DspNetwork network{ juce::ValueTree (PropertyIds::Network) };
    auto tree = testing::makeNodeTree ("one_pole1", "filters.one_pole");
    network.getValueTree().appendChild (tree, nullptr);
    NodeBase::Ptr node = InterpretedNode::create<one_pole<256>> (&network, tree);

    // The property is looked up by the type name, one_pole, and not by the instance name
    // one_pole1.
    EXPECT_TRUE (NodePropertyRegistry::nodeHasProperty ("one_pole", PropertyIds::IsPolyphonic));

    // The inline editor is handed the data slot, which sits behind the node in the object.
    auto& wrapper = dynamic_cast<WrapperNode&> (*node);
    // This cast is unchecked, so its type must repeat the one given to create, voice count
    // included. The dynamic_cast above throws if the node is not a wrapper.
    auto* object = static_cast<one_pole<256>*> (wrapper.getWrappedObject());
    // The offset is counted in bytes from the start of the wrapped object, hence the comparison of
    // byte pointers.
    EXPECT_EQ (static_cast<uint8_t*> (wrapper.getWrappedObject()) + wrapper.extraComponentOffset,
               reinterpret_cast<uint8_t*> (&object->slot));
    EXPECT_EQ (object->slot.getOwnObject()->indexOf (&object->node), 0);
    ASSERT_NE (node->getParameterFromName ("Frequency"), nullptr);
    ASSERT_NE (node->getParameterFromName ("Enabled"), nullptr);

    node->prepare ({ 44100.0, 64, 1, nullptr });
    Block step (1, 64, 1.0f);
    node->process (step.d);
    // The first low pass sample of a unit step at the default 1000 Hz, as in the step response
    // test.
    EXPECT_NEAR (step.data[0][0], 0.1328f, 1e-4f);

    node->getParameterFromName ("Enabled")->forwardToDynamicTarget (0.0);
    Block passed (1, 64, 1.0f);
    node->process (passed.d);
    EXPECT_EQ (passed.data[0][0], 1.0f);
}

TEST (FilterNode, AStoredNodeOfTheEmbeddedNetworksLoadsItsParameters)
{
    NodePropertyRegistry::Holder registry;
    DspNetwork network{ juce::ValueTree (PropertyIds::Network) };
    auto tree = juce::ValueTree::fromXml (R"(
        <Node ID="hp1" FactoryPath="filters.one_pole" Bypassed="0" Folded="0">
          <ComplexData><Filters><Filter Index="-1" EmbeddedData=""/></Filters></ComplexData>
          <Parameters>
            <Parameter MinValue="20" MaxValue="20000" ID="Frequency" Automated="0" Value="90"/>
            <Parameter MinValue="0.3" MaxValue="9.9" ID="Q" Automated="0" Value="1"/>
            <Parameter MinValue="-18" MaxValue="18" ID="Gain" Automated="0" Value="0"/>
            <Parameter MinValue="0" MaxValue="1" ID="Smoothing" Automated="0" Value="0.01"/>
            <Parameter MinValue="0" MaxValue="1" ID="Mode" Automated="0" Value="1"/>
            <Parameter MinValue="0" MaxValue="1" ID="Enabled" Automated="0" Value="1"/>
          </Parameters>
        </Node>)");
    // Malformed XML yields an invalid tree, so this stops the test before an empty node is built
    // from it.
    ASSERT_TRUE (tree.isValid());
    network.getValueTree().appendChild (tree, nullptr);
    NodeBase::Ptr node = InterpretedNode::create<one_pole<1>> (&network, tree);

    auto* object = static_cast<one_pole<1>*> (dynamic_cast<WrapperNode&> (*node).getWrappedObject());
    // Frequency and Mode are the two stored values that differ from the defaults of 1000 and 0, so
    // only they can show that the tree was read.
    EXPECT_EQ (object->node.getFilter (0).getTargetFrequency(), 90.0);
    EXPECT_EQ (object->node.getFilter (0).getMode(), 1);
    EXPECT_EQ (node->getParameterFromName ("Mode")->getValue(), 1.0);
}

TEST (FilterNode, ABlockWithMoreThanSixteenChannelsFiltersTheFirstSixteen)
{
    auto n = std::make_unique<one_pole<1>>();
    n->node.prepare ({ 44100.0, 64, 40, nullptr });
    n->node.reset();

    for (int blockIndex = 0; blockIndex < 2; ++blockIndex)
    {
        // Each round gets a new block of ones because process writes in place; only the node's
        // state links the two rounds.
        Block step (40, 64, 1.0f);
        n->process (step.d);
        EXPECT_LT (step.data[15][0], 1.0f);
        EXPECT_EQ (step.data[16][0], 1.0f);
        EXPECT_EQ (step.data[39][63], 1.0f);
        if (blockIndex == 1)
        {
            // After 64 samples the low pass has almost reached 1, so the second block starts near
            // 0.9999. A state cleared between blocks would start at 0.1328 again.
            EXPECT_GT (step.data[0][0], 0.9f) << "the state of the first 16 carries over";
        }
    }
    EXPECT_EQ (n->node.getFilter (0).getNumChannels(), 16);
}

TEST (FilterNode, ProcessingAndParameterChangesAllocateNothing)
{
    PolyHandler poly (true);
    auto n = std::make_unique<svf_eq<256>>();
    n->node.prepare ({ 48000.0, 64, 2, &poly });
    n->node.reset();
    Block b (2, 64, 0.25f);

    // Counting starts after the node, its prepare call and the block, whose allocations are
    // allowed.
    vezu::test::ScopedAllocationCounter allocations;
    for (int i = 0; i < 200; ++i)
    {
        // Every third round has no voice, so its changes go to all 256 filters; the others address
        // the single voice i. Both paths must stay free of allocations.
        poly.voiceIndex = i % 3 == 0 ? -1 : i % 256;
        n->node.setFrequency (100.0 + i);
        n->node.setGain ((i % 12) - 6.0);
        n->node.setMode (i % 5);
        n->process (b.d);
        StereoFrame f{ 0.1f, 0.2f };
        n->processFrame (f);
    }
    EXPECT_EQ (allocations.getCount(), 0u);
}

// The finite check catches a filter driven unstable by inconsistent coefficients. Built with a
// thread sanitizer, the same loop also reports unsynchronised access.
TEST (FilterNode, ParameterChangesFromAnotherThreadDoNotRaceTheAudio)
{
    auto n = std::make_unique<svf_eq<1>>();
    n->node.prepare ({ 48000.0, 64, 2, nullptr });
    n->node.reset();

    std::atomic<bool> done{ false };
    std::thread control (
        [&]
        {
            for (int i = 0; !done.load(); ++i)
            {
                n->node.setFrequency (200.0 + (i % 40) * 100.0);
                n->node.setGain ((i % 13) - 6.0);
                n->node.setMode (i % 5);
                // Only multiples of 50 get here, and these leave 0 or 2 when divided by 4, so
                // smoothing alternates between 0 and 0.02 while audio runs.
                if (i % 50 == 0)
                    n->node.setSmoothing ((i % 4) * 0.01);
            }
        });

    for (int i = 0; i < 2000; ++i)
    {
        Block b (2, 64, 0.25f);
        n->process (b.d);
        ASSERT_TRUE (std::isfinite (b.data[1][63]));
    }

    // The flag is what ends the control loop, so it has to be set before join, which would
    // otherwise wait forever.
    done = true;
    control.join();
}

} // namespace
} // namespace radedodade::filters
