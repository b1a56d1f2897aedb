// The network holder and the network itself: registration by id, the instances every load
// replaces, and the lock that keeps the audio thread from ever waiting on a load.

#include "neural/DynamicModel.h"
#include "neural/NeuralNetwork.h"
#include "NeuralFailures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

using vezu::NeuralNetwork;

namespace
{
// The name becomes the prefix of the weight keys: a layer called "0" takes its values from
// "0.weight" and "0.bias", as the weight texts in these tests spell them.
juce::var neuralNetworkDense (const char* name, int inputs, int outputs)
{
    return vezu::DynamicModel::LayerDescription{ "Linear", name, inputs, outputs, false }.toVar();
}

juce::var oneLinearLayer()
{
    return juce::Array<juce::var>{ neuralNetworkDense ("0", 1, 1) };
}

// output = 2 × input + 1
const char* doubling = R"({"0.weight": [[2.0]], "0.bias": [1.0]})";

// -99 marks an output that was never written, so callers read it as a skipped step. One float goes
// in and one comes out, so the model run here must be at most one wide.
float neuralNetworkRun (NeuralNetwork& n, int instance, float x)
{
    float y = -99.0f;
    n.process (instance, &x, &y);
    return y;
}

/** Counts resets, and can hold a weight load until the test lets it go on. */
struct ProbeModel final : NeuralNetwork::ModelBase
{
    void reset() noexcept override { ++resets; }
    void clearState() noexcept override { ++clears; }
    // Adding 100 tells a real step from an untouched output: 1 gives 101. Infinity and NaN survive
    // the addition, which lets a test produce non-finite outputs simply by feeding them in.
    void process (const float* in, float* out) noexcept override { out[0] = in[0] + 100.0f; }
    int getNumInputs() const noexcept override { return 1; }
    int getNumOutputs() const noexcept override { return 1; }
    // A clone starts fresh: the hook, the isFirst mark and the counts are not carried over, so a
    // test has to set them on the cloned instance itself.
    ModelBase* clone() const override { return new ProbeModel(); }

    juce::Result loadWeights (const juce::String& text) override
    {
        // The hook runs inside the network's own loadWeights call, so blocking in it keeps that
        // load, and the lock it holds, in progress.
        if (onLoad)
            onLoad();
        // "fail-first" fails just in the instance marked isFirst, so a single load over several
        // instances can give mixed results.
        return text == "fail" || (text == "fail-first" && isFirst) ? juce::Result::fail ("probe failed")
                                                                   : juce::Result::ok();
    }

    std::function<void()> onLoad;
    bool isFirst = false;
    int resets = 0;
    int clears = 0;
};
} // namespace

TEST (NeuralNetworkHolder, OneNetworkPerIdInTheOrderOfFirstRequest)
{
    NeuralNetwork::Holder holder;
    auto a = holder.getOrCreate ("amp");
    auto b = holder.getOrCreate ("cab");
    // Asking again for a known id gives back the same object and adds no second entry to the id
    // list.
    EXPECT_EQ (a.get(), holder.getOrCreate ("amp").get());
    EXPECT_NE (a.get(), b.get());
    EXPECT_EQ (holder.getIdList(), juce::StringArray ({ "amp", "cab" }));
}

TEST (NeuralNetwork, ANewNetworkHoldsOneEmptyModelThatDoesNothing)
{
    NeuralNetwork::Holder holder;
    auto n = holder.getOrCreate ("empty");

    EXPECT_EQ (n->getNumInstances(), 1);
    EXPECT_NE (dynamic_cast<vezu::EmptyModel*> (n->getInstance (0)), nullptr);
    EXPECT_EQ (n->getNumInputs(), 0);
    EXPECT_EQ (n->getNumOutputs(), 0);
    // The empty model writes no output, so the marker value survives the call.
    EXPECT_EQ (neuralNetworkRun (*n, 0, 0.5f), -99.0f);
    EXPECT_EQ (neuralFailureOf ([&] { return n->loadWeights (doubling); }), "network is not initialised");
    EXPECT_TRUE (n->getModelJSON().isVoid());
}

TEST (NeuralNetwork, TheSourceHashIsTheIdsPolynomialHash)
{
    NeuralNetwork::Holder holder;
    auto n = holder.getOrCreate ("abc");
    // With 31 as the multiplier: 'a' 97 × 961 + 'b' 98 × 31 + 'c' 99 = 93217 + 3038 + 99 = 96354.
    EXPECT_EQ (n->getSourceHash(), 96354u);
    EXPECT_EQ (n->getRuntimeHash(), 96354);
    EXPECT_EQ (n->getType(), 3);

    const auto c = n->createConnection();
    EXPECT_EQ (c.source, static_cast<vezu::runtime_target::source_base*> (n.get()));
    EXPECT_EQ (c.connectFunction, nullptr);
    EXPECT_EQ (c.disconnectFunction, nullptr);
    EXPECT_EQ (c.getHash(), 96354);

    // Wraps around for long ids instead of overflowing a signed value.
    EXPECT_NE (holder.getOrCreate ("a rather long network id that wraps")->getSourceHash(), 0u);
}

TEST (NeuralNetwork, ALoadReplacesEveryInstanceAndKeepsTheCount)
{
    NeuralNetwork::Holder holder;
    auto source = holder.getOrCreate ("n");
    auto n = source->clone (4);
    EXPECT_EQ (holder.getIdList().size(), 1) << "clones are not registered";
    ASSERT_EQ (n->getNumInstances(), 4);

    // Building comes before the weights because it puts new instances in place; weights loaded
    // earlier would go with the old ones.
    ASSERT_TRUE (n->build (oneLinearLayer()).wasOk());
    ASSERT_EQ (n->getNumInstances(), 4);
    ASSERT_TRUE (n->loadWeights (doubling).wasOk());

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NE (dynamic_cast<vezu::DynamicModel*> (n->getInstance (i)), nullptr);
        // 2 × 3 + 1 = 7 in all four instances shows that the build and the weights reached every
        // one, not just the first.
        EXPECT_FLOAT_EQ (neuralNetworkRun (*n, i, 3.0f), 7.0f);
    }

    // Out of range (including -1) does nothing.
    EXPECT_EQ (neuralNetworkRun (*n, -1, 3.0f), -99.0f);
    // Valid indices here are 0 to 3, so 4 is the first one past the end.
    EXPECT_EQ (neuralNetworkRun (*n, 4, 3.0f), -99.0f);

    n->clearModel();
    EXPECT_EQ (n->getNumInstances(), 4);
    EXPECT_NE (dynamic_cast<vezu::EmptyModel*> (n->getInstance (3)), nullptr);

    // A network cloned with no instances gets one from the next load.
    auto none = source->clone (0);
    // With no instance to ask, the input count is 0 and a step leaves its output alone.
    EXPECT_EQ (none->getNumInstances(), 0);
    EXPECT_EQ (none->getNumInputs(), 0);
    EXPECT_EQ (neuralNetworkRun (*none, 0, 1.0f), -99.0f);
    ASSERT_TRUE (none->build (oneLinearLayer()).wasOk());
    EXPECT_EQ (none->getNumInstances(), 1);
}

TEST (NeuralNetwork, ClonesAreIndependentCopiesOfInstanceZero)
{
    NeuralNetwork::Holder holder;
    auto n = holder.getOrCreate ("n");
    ASSERT_TRUE (n->build (oneLinearLayer()).wasOk());
    ASSERT_TRUE (n->loadWeights (doubling).wasOk());

    auto copy = n->clone (3);
    ASSERT_EQ (copy->getNumInstances(), 3);
    EXPECT_NE (copy->getInstance (0), n->getInstance (0));
    // 2 × 1 + 1 = 3: the clone carries the loaded weights as well as the layer layout, and its
    // last instance has them too.
    EXPECT_FLOAT_EQ (neuralNetworkRun (*copy, 2, 1.0f), 3.0f);

    // New weights in the original do not reach the copy.
    ASSERT_TRUE (n->loadWeights (R"({"0.weight": [[0.0]], "0.bias": [5.0]})").wasOk());
    // 0 × 1 + 5 = 5 in the original, while the copy still gives 3, so the two share no weights.
    EXPECT_FLOAT_EQ (neuralNetworkRun (*n, 0, 1.0f), 5.0f);
    EXPECT_FLOAT_EQ (neuralNetworkRun (*copy, 0, 1.0f), 3.0f);
}

TEST (NeuralNetwork, LoadWeightsReportsTheFirstFailureAndResetsAll)
{
    NeuralNetwork::ModelFactory factory;
    factory.defaultCreator = [] { return new ProbeModel(); };
    // The factory's creator supplies the first instance, so this network starts with a probe
    // instead of an empty model. The factory is passed by address and is declared first, so it
    // outlives the network.
    NeuralNetwork first ("probe", &factory);
    auto n = first.clone (2);
    // Marked after cloning, since a cloned probe does not inherit the flag.
    static_cast<ProbeModel*> (n->getInstance (0))->isFirst = true;

    // Only instance 0 fails: a later success must not hide it.
    EXPECT_EQ (neuralFailureOf ([&] { return n->loadWeights ("fail-first"); }), "probe failed");
    EXPECT_TRUE (n->loadWeights ("ok").wasOk());

    // Two loads, one failed and one good, leave two resets in both instances: a failing load still
    // resets them all.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (static_cast<ProbeModel*> (n->getInstance (i))->resets, 2);

    // An index resets that instance alone, 5 is out of range and ignored, and -1 resets all. The
    // counts therefore go from 2 and 2 to 2 and 3, and then instance 0 reaches 3.
    n->reset (1);
    n->reset (5);
    EXPECT_EQ (static_cast<ProbeModel*> (n->getInstance (0))->resets, 2);
    EXPECT_EQ (static_cast<ProbeModel*> (n->getInstance (1))->resets, 3);
    n->reset (-1);
    EXPECT_EQ (static_cast<ProbeModel*> (n->getInstance (0))->resets, 3);
}

TEST (NeuralNetwork, ProcessSkipsWhileAnotherThreadLoadsButRunsOnTheLoadingThread)
{
    NeuralNetwork::ModelFactory factory;
    factory.defaultCreator = [] { return new ProbeModel(); };
    NeuralNetwork n ("probe", &factory);

    std::atomic<bool> loading{ false }, release{ false };
    float onWriterThread = 0.0f;
    auto* probe = static_cast<ProbeModel*> (n.getInstance (0));
    probe->onLoad = [&]
    {
        // This step runs on the thread that already holds the write lock and must still get
        // through. The result is stored before loading is set and read after the join, so the
        // plain float needs no atomic.
        onWriterThread = neuralNetworkRun (n, 0, 1.0f);
        loading = true;
        while (!release)
            std::this_thread::yield();
    };

    std::thread writer ([&] { n.loadWeights ("{}"); });

    // Once loading is set, the writer is inside the hook with the lock held. Without this wait the
    // step below could run before the load began and return 101.
    while (!loading)
        std::this_thread::yield();

    // The write lock is held: the step does nothing and the output keeps its content.
    EXPECT_EQ (neuralNetworkRun (n, 0, 1.0f), -99.0f);
    // This has to come before the join: the writer spins in the hook until it sees the flag.
    release = true;
    writer.join();

    EXPECT_EQ (onWriterThread, 101.0f);
    EXPECT_EQ (neuralNetworkRun (n, 0, 1.0f), 101.0f);
}

TEST (NeuralNetwork, AFailedBuildOrLoadThrowsToTheCallerAndKeepsThePreviousModel)
{
    NeuralNetwork::Holder holder;
    auto n = holder.getOrCreate ("n");
    ASSERT_TRUE (n->build (oneLinearLayer()).wasOk());
    ASSERT_TRUE (n->loadWeights (doubling).wasOk());

    auto bad = juce::Array<juce::var>{ vezu::DynamicModel::LayerDescription{ "Conv", "0", 1, 1, false }.toVar() };
    EXPECT_EQ (neuralFailureOf ([&] { return n->build (bad); }), "Can't create layer with ID Conv");

    // The text itself contains a parenthesis followed by a quote, which would end a plain raw
    // string, hence the json delimiter. The \n stays as two characters here and becomes a line
    // break when the JSON is parsed.
    auto doc = juce::JSON::parse (R"json({"layers": "Sequential(\n  (0): Conv1d(in_features=1, out_features=1)\n)",
                                          "weights": {}})json");
    EXPECT_EQ (neuralFailureOf ([&] { return n->loadPytorchModel (doc); }), "Can't create layer with ID Conv1d");
    // 2 × 3 + 1 = 7 needs both the old layer and its old weights, so neither failed call touched
    // them.
    EXPECT_FLOAT_EQ (neuralNetworkRun (*n, 0, 3.0f), 7.0f);

    // What the model code throws (the description's errors, the JSON library's) passes to the
    // caller, and the network keeps its model.
    EXPECT_THROW (n->build (bad), std::exception);
    EXPECT_THROW (n->loadPytorchModel (doc), std::exception);
    EXPECT_THROW (n->loadWeights ("{\"0.weight\": [["), std::exception);
    EXPECT_EQ (n->getNumInputs(), 1);
    EXPECT_FLOAT_EQ (neuralNetworkRun (*n, 0, 3.0f), 7.0f);
}

TEST (NeuralNetwork, ResetsOnAnotherThreadNeverMeetAStepOfTheSameInstance)
{
    // A recurrent model whose state a reset clears while the audio thread steps it.
    auto* gru = new juce::DynamicObject();
    gru->setProperty ("type", "gru");
    gru->setProperty ("shape", juce::Array<juce::var>{ juce::var(), 1 });
    gru->setProperty ("weights",
                      juce::JSON::parse ("[[[0.5, -0.5, 1.0]], [[0.2, 0.3, -0.4]], [[0.1, 0, 0.2], [0, 0.1, -0.1]]]"));
    // Both raw objects are reference counted and are owned by the juce::var they get wrapped in,
    // so nothing deletes them by hand.
    auto* doc = new juce::DynamicObject();
    doc->setProperty ("in_shape", juce::Array<juce::var>{ juce::var(), 1 });
    doc->setProperty ("layers", juce::Array<juce::var>{ juce::var (gru) });

    NeuralNetwork::Holder holder;
    auto n = holder.getOrCreate ("rnn");
    ASSERT_TRUE (n->loadTensorFlowModel (juce::var (doc)).wasOk());

    std::atomic<bool> stop{ false };
    std::atomic<int> bad{ 0 };
    std::thread audio (
        [&]
        {
            while (!stop)
            {
                // A skipped step leaves -99; a step always gives a GRU state in (-1, 1).
                float y = neuralNetworkRun (*n, 0, 1.0f);
                // The range test is negated as a whole so that NaN, which fails both comparisons,
                // is counted as bad.
                if (y != -99.0f && !(y > -1.0f && y < 1.0f))
                    ++bad;
            }
        });

    // Alternates between resetting all instances and resetting index 0, so both forms of the call
    // compete with the running steps.
    for (int i = 0; i < 2000; ++i)
        n->reset (i % 2 == 0 ? -1 : 0);

    stop = true;
    audio.join();
    EXPECT_EQ (bad.load(), 0);
}

TEST (NeuralNetwork, APrivateCopyGetsNewInstancesWhileAnotherThreadRunsIt)
{
    NeuralNetwork::Holder holder;
    auto doubling2 = holder.getOrCreate ("double");
    auto negate = holder.getOrCreate ("negate");
    ASSERT_TRUE (doubling2->build (oneLinearLayer()).wasOk());
    ASSERT_TRUE (doubling2->loadWeights (R"({"0.weight": [[2.0]], "0.bias": [0.0]})").wasOk());
    ASSERT_TRUE (negate->build (oneLinearLayer()).wasOk());
    ASSERT_TRUE (negate->loadWeights (R"({"0.weight": [[-1.0]], "0.bias": [0.0]})").wasOk());

    // Without a factory the network starts with no instances at all, so the audio thread has
    // nothing to run until the first replacement.
    NeuralNetwork copy ("copy", nullptr);
    EXPECT_EQ (copy.getNumInstances(), 0);

    std::atomic<bool> stop{ false };
    std::atomic<int> runs{ 0 }, wrong{ 0 };

    // Stands in for the audio thread: whatever it meets is a whole instance of one model.
    std::thread audio (
        [&]
        {
            while (!stop)
            {
                float x[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
                // Index 1 exists only while the copy holds two instances. A false return means
                // nothing ran, and the block is then not judged.
                if (copy.processInPlace (1, x, 4))
                {
                    ++runs;
                    // With zero bias, an input of 1 becomes 2 or -1. Equal first and last samples
                    // show that the model was not swapped in the middle of the block.
                    if (!(x[0] == x[3] && (x[0] == 2.0f || x[0] == -1.0f)))
                        ++wrong;
                }
            }
        });

    for (int i = 0; i < 300; ++i)
    {
        // The sequence runs null, negate, doubling, null, doubling, negate and repeats, so the
        // running thread meets changes between the models as well as from and to none.
        copy.replaceInstancesWithClonesOf (i % 3 == 0 ? nullptr : (i % 2 == 0 ? doubling2.get() : negate.get()), 2);
        std::this_thread::yield();
    }

    // Leaves a runnable model in place, so the wait for ten runs below can end even if the loop's
    // replacements let few steps through.
    copy.replaceInstancesWithClonesOf (negate.get(), 2);
    while (runs.load() < 10)
        std::this_thread::yield();

    stop = true;
    audio.join();
    EXPECT_EQ (wrong.load(), 0);

    // Only a one-in, one-out model runs in place; a wider one would read and write past.
    auto wide = holder.getOrCreate ("wide");
    ASSERT_TRUE (wide->build (juce::Array<juce::var>{ neuralNetworkDense ("0", 2, 2) }).wasOk());
    copy.replaceInstancesWithClonesOf (wide.get(), 1);
    float x[2] = { 1.0f, 2.0f };
    // Index 0 exists but is two wide, and index 3 does not exist; both are refused by the return
    // value.
    EXPECT_FALSE (copy.processInPlace (0, x, 1));
    EXPECT_FALSE (copy.processInPlace (3, x, 1));
}

TEST (NeuralNetwork, OutputsThatAreNotFiniteAreSilencedAndTheModelStateClearedWithoutItsFullReset)
{
    // Weights of 3e38 overflow to infinity; only the plug-in's output guard stopped them.
    NeuralNetwork::Holder holder;
    // The returned pointer is a temporary; the reference relies on the holder keeping the network.
    auto& n = *holder.getOrCreate ("line");
    ASSERT_TRUE (n.build (oneLinearLayer()).wasOk());
    ASSERT_TRUE (n.loadWeights (R"({"0.weight": [[3e38]], "0.bias": [3e38]})").wasOk());

    // The results would be 3e38, 4.5e38 and 2.25e38. Only the middle one exceeds the float range
    // of about 3.4e38, yet the whole block is silenced.
    float block[] = { 0.0f, 0.5f, -0.25f };
    EXPECT_TRUE (n.processInPlace (0, block, 3));
    EXPECT_EQ (std::vector<float> (block, block + 3), std::vector<float> (3, 0.0f));
    // Reading the report also clears it, so the next call answers false until another bad output
    // comes.
    EXPECT_TRUE (n.takeNonFiniteOutputReport());
    EXPECT_FALSE (n.takeNonFiniteOutputReport()) << "told once";

    float in = 0.5f, out = -1.0f;
    n.process (0, &in, &out);
    EXPECT_EQ (out, 0.0f);
    out = -1.0f;
    // A silenced step still counts as run and returns true. Setting out to -1 first proves that
    // the zero was written.
    EXPECT_TRUE (n.processChecked (0, &in, 1, &out, 1));
    EXPECT_EQ (out, 0.0f);
    EXPECT_TRUE (n.takeNonFiniteOutputReport());

    in = -1.0f; // 3e38 × -1 + 3e38: finite, passed on
    n.process (0, &in, &out);
    EXPECT_EQ (out, 0.0f);
    // A computed zero looks the same as a silenced output; the missing report tells them apart.
    EXPECT_FALSE (n.takeNonFiniteOutputReport());

    // The model that gave them starts again from a cleared state, never through its full reset
    // (a NAM model's runs 16384 steps inside the callback); finite outputs pass untouched.
    NeuralNetwork::ModelFactory probeFactory;
    probeFactory.defaultCreator = [] { return new ProbeModel(); };
    NeuralNetwork probe ("probe", &probeFactory);
    auto& model = *static_cast<ProbeModel*> (probe.getInstance (0));

    struct Case
    {
        float input, output;
        // A running total over the cases, not a count for one case, so their order matters.
        int clears;
    };

    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // 3e38 + 100 rounds back to 3e38, because neighbouring floats are far more than 100 apart
    // there. It is huge but finite, so it passes and the clears stay at 3.
    for (const auto& c : { Case{ 1.0f, 101.0f, 0 }, Case{ inf, 0.0f, 1 }, Case{ -inf, 0.0f, 2 }, Case{ nan, 0.0f, 3 },
                           Case{ 3.0e38f, 3.0e38f, 3 } })
    {
        EXPECT_EQ (neuralNetworkRun (probe, 0, c.input), c.output) << c.input;
        EXPECT_EQ (model.clears, c.clears) << c.input;
        EXPECT_EQ (model.resets, 0) << "the full reset stays off the audio call: " << c.input;
        EXPECT_EQ (probe.takeNonFiniteOutputReport(), c.output == 0.0f) << c.input;
    }

    // The outer samples would give 101 and 102, but the NaN between them silences all three. The
    // state is cleared once for the block, taking the total from 3 to 4.
    float blockOfProbe[] = { 1.0f, nan, 2.0f };
    EXPECT_TRUE (probe.processInPlace (0, blockOfProbe, 3));
    EXPECT_EQ (std::vector<float> (blockOfProbe, blockOfProbe + 3), std::vector<float> (3, 0.0f));
    EXPECT_EQ (model.clears, 4);
    EXPECT_EQ (model.resets, 0);
}
