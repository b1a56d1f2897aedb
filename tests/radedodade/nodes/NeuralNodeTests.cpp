// The math.neural node: the network its "Model" names in the main controller, the runtime
// connection that takes and drops it, the private copy it runs per channel (and voice), a NAM
// model rendered through a network, and a copy replaced while another thread renders.

#include "neural/DynamicModel.h"
#include "neural/NAMModel.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/nodes/math/Neural.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"
#include "support/radedodade/NodeTestKit.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace radedodade::math
{
namespace
{

using vezu::NeuralNetwork;

struct Holder final : public DspNetwork::Holder
{
    Holder (vezu::MainController* c, bool poly) : mc (c), polyphonic (poly) {}
    vezu::MainController* getHolderMainController() override { return mc; }
    bool isPolyphonic() const override { return polyphonic; }
    vezu::MainController* mc;
    bool polyphonic;
};

/** numChannels channels of numSamples samples: a slow sine, a different phase per channel. */
/** A sine per channel, each a radian later than the one before. */
struct Block : testing::ChannelBlock
{
    Block (int numChannels, int numSamples)
        : ChannelBlock (numChannels, numSamples,
                        [] (int c, int i) { return 0.5f * std::sin (0.05f * (float) i + (float) c); })
    {
    }
};

juce::var layer (const char* type, const char* name, int inputs, int outputs)
{
    return vezu::DynamicModel::LayerDescription{ type, name, inputs, outputs, false }.toVar();
}

/** y = a × x + b, one input, one output. */
void loadLine (NeuralNetwork& n, float a, float b)
{
    ASSERT_TRUE (n.build (juce::Array<juce::var>{ layer ("Linear", "0", 1, 1) }).wasOk());
    ASSERT_TRUE (
        n.loadWeights ("{\"0.weight\": [[" + juce::String (a) + "]], \"0.bias\": [" + juce::String (b) + "]}").wasOk());
}

/** A NAM document of small deterministic numbers, as trained weights look. */
juce::var namDocument()
{
    juce::Array<juce::var> w;
    for (int i = 0; i < vezu::NAMModel::numWeights; ++i)
        w.add (0.08 * std::sin (0.37 * i) * std::cos (0.011 * i));
    w.set (vezu::NAMModel::numWeights - 1, 1.5); // the output gain

    auto* o = new juce::DynamicObject();
    o->setProperty ("weights", w);
    return juce::var (o);
}

struct NeuralNodes : public ::testing::Test
{
    NodePropertyRegistry::Holder registry;
    vezu::test::BareModuleHost mc;
    Holder mono{ mc.controller(), false }, poly{ mc.controller(), true };

    static juce::ValueTree nodeTree (const juce::String& modelId)
    {
        auto t = testing::makeNodeTree ("nn", "math.neural");
        juce::ValueTree props (PropertyIds::Properties);
        juce::ValueTree p (PropertyIds::Property);
        p.setProperty (PropertyIds::ID, "Model", nullptr);
        p.setProperty (PropertyIds::Value, modelId, nullptr);
        props.appendChild (p, nullptr);
        t.appendChild (props, nullptr);
        return t;
    }

    DspNetwork* network (Holder& h, const juce::String& modelId, int numChannels = 2)
    {
        auto* n = h.getOrCreate (h.polyphonic ? "poly" : "mono");
        auto rootNodes = n->getRootNode()->getValueTree().getOrCreateChildWithName (PropertyIds::Nodes, nullptr);
        rootNodes.appendChild (nodeTree (modelId), nullptr);
        n->setNumChannels (numChannels);
        n->prepareToPlay (44100.0, 64);
        return n;
    }

    template <int NV> static neural<NV>& objectOf (DspNetwork* n)
    {
        auto* node = dynamic_cast<InterpretedNode*> (n->getNodeWithId ("nn"));
        EXPECT_NE (node, nullptr);
        return *static_cast<neural<NV>*> (node->getOpaqueNode().getObjectPtr());
    }

    static juce::ValueTree modelProperty (DspNetwork* n)
    {
        return n->getNodeWithId ("nn")->getValueTree().getChildWithName (PropertyIds::Properties).getChild (0);
    }
};

TEST_F (NeuralNodes, TheModelPropertyNamesANetworkOfTheMainControllerAndTheNodeRunsIt)
{
    auto amp = mc.getNeuralNetworks().getOrCreate ("amp");
    loadLine (*amp, 2.0f, 0.25f);

    auto* n = network (mono, "amp");
    auto& obj = objectOf<1> (n);
    EXPECT_EQ (obj.getConnectedNetwork(), amp.get());
    ASSERT_EQ (obj.getPrivateCopy()->getNumInstances(), 2);
    EXPECT_NE (obj.getPrivateCopy()->getInstance (0), amp->getInstance (0)) << "the node runs copies";
    EXPECT_EQ (juce::String (neural<1>::getDescription()),
               "Runs a per-sample inference on the first channel of the signal using a neural network");

    Block b (2, 64), dry (2, 64);
    ASSERT_TRUE (n->process (b.d));

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; i += 9)
            EXPECT_FLOAT_EQ (b.data[(size_t) c][(size_t) i], 2.0f * dry.data[(size_t) c][(size_t) i] + 0.25f);

    // A new model in the network reaches the node when it prepares again.
    loadLine (*amp, -1.0f, 0.0f);
    n->prepareToPlay (44100.0, 64);
    Block again (2, 64);
    ASSERT_TRUE (n->process (again.d));
    EXPECT_FLOAT_EQ (again.data[1][5], -dry.data[1][5]);

    // Preparing with no channels keeps the copy.
    auto* before = obj.getPrivateCopy()->getInstance (0);
    obj.prepare ({ 44100.0, 64, 0, nullptr });
    EXPECT_EQ (obj.getPrivateCopy()->getInstance (0), before);
}

TEST_F (NeuralNodes, AModelWhoseOutputIsNotFiniteIsSilencedAndReported)
{
    // Weights of 3e38 give infinity: only the plug-in's output guard stopped it reaching the host.
    auto hot = mc.getNeuralNetworks().getOrCreate ("hot");
    loadLine (*hot, 3.0e38f, 3.0e38f);
    auto* n = network (mono, "hot");
    auto& obj = objectOf<1> (n);

    Block b (2, 64);
    ASSERT_TRUE (n->process (b.d));
    EXPECT_EQ (b.data, std::vector<std::vector<float>> (2, std::vector<float> (64, 0.0f)));

    StereoFrame frame{ { 0.5f, 0.25f } };
    obj.processFrame (frame);
    EXPECT_EQ (frame[0], 0.0f);
    EXPECT_EQ (frame[1], 0.0f);

    // Told on the message thread, once for what one tick saw.
    EXPECT_TRUE (vezu::test::pumpUntil ([&] { return obj.getNumNonFiniteReports() > 0; }));
    EXPECT_EQ (obj.getNumNonFiniteReports(), 1);

    // A model of finite outputs passes its signal and tells nothing.
    loadLine (*hot, 2.0f, 0.0f);
    n->prepareToPlay (44100.0, 64);
    Block finite (2, 64), dry (2, 64);
    ASSERT_TRUE (n->process (finite.d));
    EXPECT_FLOAT_EQ (finite.data[0][7], 2.0f * dry.data[0][7]);
    const auto until = juce::Time::getMillisecondCounter() + 150; // five of the reporter's ticks
    vezu::test::pumpUntil ([&] { return juce::Time::getMillisecondCounter() >= until; });
    EXPECT_EQ (obj.getNumNonFiniteReports(), 1);
}

TEST_F (NeuralNodes, ConnectionsFollowTheModelPropertyAndIgnoreOtherNetworks)
{
    // No model: no connection, the signal passes.
    auto* n = network (mono, "");
    auto& obj = objectOf<1> (n);
    EXPECT_EQ (obj.getConnectedNetwork(), nullptr);
    EXPECT_EQ (obj.getPrivateCopy()->getNumInstances(), 0);
    Block b (2, 64), dry (2, 64);
    ASSERT_TRUE (n->process (b.d));
    EXPECT_EQ (b.data, dry.data);

    // An id no network has yet makes an empty one, and the node connects to it.
    modelProperty (n).setProperty (PropertyIds::Value, "new", nullptr);
    EXPECT_EQ (mc.getNeuralNetworks().getIdList(), juce::StringArray ("new"));
    auto fresh = mc.getNeuralNetworks().getOrCreate ("new");
    EXPECT_EQ (obj.getConnectedNetwork(), fresh.get());
    EXPECT_EQ (obj.getPrivateCopy()->getNumInstances(), 2);
    ASSERT_TRUE (n->process (b.d));
    EXPECT_EQ (b.data, dry.data) << "empty models change nothing";

    // The same network again changes nothing; one of another id is ignored.
    loadLine (*fresh, 3.0f, 0.0f);
    auto* copied = obj.getPrivateCopy()->getInstance (0);
    obj.connectToRuntimeTarget (true, fresh->createConnection());
    EXPECT_EQ (obj.getPrivateCopy()->getInstance (0), copied);

    auto other = mc.getNeuralNetworks().getOrCreate ("other");
    obj.connectToRuntimeTarget (true, other->createConnection());
    obj.connectToRuntimeTarget (false, other->createConnection());
    EXPECT_EQ (obj.getConnectedNetwork(), fresh.get());
    struct OtherKind final : vezu::runtime_target::source_base
    {
        int getRuntimeHash() const override { return (int) vezu::NeuralNetwork::hashOf ("new"); }
        int getType() const override { return 4; }
    } otherKind;
    obj.connectToRuntimeTarget (true, otherKind.createConnection());
    EXPECT_EQ (obj.getPrivateCopy()->getInstance (0), copied) << "another type is no network";

    // The main controller's offers (as after a recompilation) keep the connection.
    mc.host()->connectRuntimeTargets (
        [&] (bool add, const vezu::runtime_target::connection& r) { obj.connectToRuntimeTarget (add, r); }, true);
    EXPECT_EQ (obj.getConnectedNetwork(), fresh.get());

    // Clearing the id disconnects; the signal passes again.
    modelProperty (n).setProperty (PropertyIds::Value, "", nullptr);
    EXPECT_EQ (obj.getConnectedNetwork(), nullptr);
    EXPECT_EQ (obj.getPrivateCopy()->getNumInstances(), 0);
    Block after (2, 64);
    ASSERT_TRUE (n->process (after.d));
    EXPECT_EQ (after.data, dry.data);
}

TEST_F (NeuralNodes, AModelOfOtherSizesIsNotRunOnTheSignal)
{
    // Two inputs would read the next sample, two outputs write past the one given.
    auto wide = mc.getNeuralNetworks().getOrCreate ("wide");
    ASSERT_TRUE (wide->build (juce::Array<juce::var>{ layer ("Linear", "0", 2, 2) }).wasOk());

    auto* n = network (mono, "wide");
    EXPECT_EQ (objectOf<1> (n).getPrivateCopy()->getNumInstances(), 2);
    Block b (2, 64), dry (2, 64);
    ASSERT_TRUE (n->process (b.d));
    EXPECT_EQ (b.data, dry.data);
}

TEST_F (NeuralNodes, ThePolyphonicNodeHasOneInstancePerChannelAndVoice)
{
    auto amp = mc.getNeuralNetworks().getOrCreate ("amp");
    loadLine (*amp, 0.5f, 0.0f);

    auto* n = network (poly, "amp");
    auto& obj = objectOf<256> (n);
    EXPECT_EQ (obj.getPrivateCopy()->getNumInstances(), 2 * 256);
    EXPECT_EQ (neural<256>::numInstancesFor (1), 256);

    Block b (2, 64), dry (2, 64);
    ASSERT_TRUE (n->process (b.d));
    EXPECT_FLOAT_EQ (b.data[1][7], 0.5f * dry.data[1][7]);
}

TEST_F (NeuralNodes, TheBoxStartsFromA128By100RectangleInBothVariants)
{
    for (auto* h : { &mono, &poly })
    {
        auto* node = network (*h, "")->getNodeWithId ("nn");
        ASSERT_NE (node, nullptr);
        EXPECT_EQ (node->getPositionInCanvas ({ 10, 20 }), juce::Rectangle<int> (10, 20, 128, 100)) << h->polyphonic;
        EXPECT_EQ (node->isPolyphonic(), h->polyphonic);
    }
}

TEST_F (NeuralNodes, ANAMModelRendersThroughANetworkAsTheModelItselfDoes)
{
    const auto doc = namDocument();
    auto amp = mc.getNeuralNetworks().getOrCreate ("nam");
    ASSERT_TRUE (amp->loadNAMModel (doc).wasOk());

    auto* n = network (mono, "nam", 1);

    // The model by itself, from the state the node starts in (the response to silence).
    vezu::NAMModel direct (doc);
    direct.reset();

    for (int block = 0; block < 4; ++block)
    {
        Block b (1, 64);
        auto expected = b.data[0];

        for (auto& x : expected)
            direct.process (&x, &x);

        ASSERT_TRUE (n->process (b.d));
        EXPECT_EQ (b.data[0], expected) << "block " << block;
    }

    Block last (1, 64), dry (1, 64);
    ASSERT_TRUE (n->process (last.d));
    EXPECT_NE (last.data, dry.data);
}

TEST_F (NeuralNodes, TheCopyIsReplacedWhileAnotherThreadRendersAndNeverFreedThere)
{
    auto a = mc.getNeuralNetworks().getOrCreate ("a");
    auto b = mc.getNeuralNetworks().getOrCreate ("b");
    loadLine (*a, 2.0f, 0.0f);
    loadLine (*b, -1.0f, 0.0f);

    auto* n = network (mono, "a");
    auto& obj = objectOf<1> (n);
    std::atomic<bool> stop{ false };
    std::atomic<int> blocks{ 0 }, wrong{ 0 };

    // The audio thread's stand-in renders the node itself while the model property switches
    // networks on this thread, each switch replacing the copy's instances.
    std::thread audio (
        [&]
        {
            Block blk (2, 64), dry (2, 64);

            while (!stop.load())
            {
                blk = dry;
                blk.pointers = { blk.data[0].data(), blk.data[1].data() };
                blk.d.channels = blk.pointers.data();
                obj.process (blk.d);

                const auto x = dry.data[0][3], y = blk.data[0][3];
                if (y != x && y != 2.0f * x && y != -x)
                    ++wrong;

                ++blocks;
            }
        });

    for (int i = 0; i < 200; ++i)
    {
        modelProperty (n).setProperty (PropertyIds::Value, i % 3 == 2 ? "" : (i % 2 == 0 ? "b" : "a"), nullptr);
        std::this_thread::yield();
    }

    while (blocks.load() < 50)
        std::this_thread::yield();

    stop = true;
    audio.join();
    EXPECT_EQ (wrong.load(), 0);
}

} // namespace
} // namespace radedodade::math
