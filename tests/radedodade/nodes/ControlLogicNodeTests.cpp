// The control nodes that combine or convert values: what each sends, in order, for a sequence of
// inputs inside or outside a voice; the fader and crossfade curves; inputs set from another
// thread while the audio thread sends, and the editor's copy of a logic taken meanwhile; and pma
// driving a gain in a network.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/ModulationSourceNode.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PolyHandler.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/nodes/control/FaderCurves.h"
#include "radedodade/nodes/control/FaderNodes.h"
#include "radedodade/nodes/control/MultiParameter.h"
#include "radedodade/nodes/control/ValueNodes.h"
#include "runtime/math/CrossfadeHelpers.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace radedodade::control
{
namespace
{

/** The values a node's output sends, in order. */
struct ControlLogicNodeRecorder
{
    // Static, so it converts to the plain function pointer that dynamic_base takes. The recorder
    // comes back as the untyped pointer given to attach, so that pointer must really be a
    // ControlLogicNodeRecorder.
    static void record (void* o, double v) { static_cast<ControlLogicNodeRecorder*> (o)->values.push_back (v); }
    std::vector<double> values;
};

// Makes r the target of the node's single output. The parameter keeps only r's address, so r must
// still exist whenever the node sends.
template <typename Node> void attach (Node& node, ControlLogicNodeRecorder& r)
{
    node.getParameterHolder()->setParameter (nullptr,
                                             new parameter::dynamic_base (&r, ControlLogicNodeRecorder::record));
    // Drops what an earlier node left in the same recorder and anything that arrived while
    // connecting, so each check starts from an empty list.
    r.values.clear();
}

// A null h prepares a node without voices. The block size of 512 is also the length of the buffer
// runLogic processes.
PrepareSpecs specsFor (PolyHandler* h)
{
    PrepareSpecs s;
    s.sampleRate = 44100.0;
    s.blockSize = 512;
    s.numChannels = 1;
    s.voiceIndex = h;
    return s;
}

/** One step of a case: an input (index, value), or a processing call of n samples (index -1). */
struct ControlLogicNodeStep
{
    // Zero and up is the position in the list that createParameters fills, so 1 is "Multiply" for
    // pma. A negative number makes the step a processing call.
    int input;
    double value;
};

// The sample count travels in the value field as a double and is cast back in runLogic, so both
// kinds of step fit in one list.
constexpr ControlLogicNodeStep block (int n)
{
    return { -1, (double) n };
}

struct LogicCase
{
    const char* what;
    // Hides which logic and voice count runLogic was instantiated with, so cases of different node
    // types can stand in one table.
    std::function<void (const std::vector<ControlLogicNodeStep>&, bool, ControlLogicNodeRecorder&)> run;
    std::vector<ControlLogicNodeStep> steps;
    // Applies to the input steps alone: a processing step is inside a voice whatever this says.
    bool insideVoice;
    // The full output in order. A missing or an extra send fails the case as much as a wrong value
    // does.
    std::vector<double> expected;
};

// Plays the steps on a node built for this one call, so no case sees the state another left. NV is
// the node's voice count: 1 from mono, 256 from poly.
template <typename Logic, int NV>
void runLogic (const std::vector<ControlLogicNodeStep>& steps, bool insideVoice, ControlLogicNodeRecorder& r)
{
    PolyHandler handler (true);
    multi_parameter<NV, parameter::dynamic_base_holder, Logic> node;
    // Connected before prepare, so a send made by the preparation would be recorded and would have
    // to appear in the expected values.
    attach (node, r);
    node.prepare (specsFor (&handler));

    ParameterDataList list;
    // Inputs are driven through the parameter callbacks, as a connection would drive them, which
    // also tests that createParameters lists them in the order the steps assume.
    node.createParameters (list);

    std::vector<float> audio (512);
    float* channels[1] = { audio.data() };

    for (const auto& s : steps)
    {
        // Lives for one step only. With insideVoice false, an input step therefore runs with no
        // voice set, even right after a processing step.
        std::unique_ptr<PolyHandler::ScopedVoiceSetter> voice;

        // The voice is 4 each time, so a value set in one step and the block that follows it
        // concern the same voice.
        if (insideVoice || s.input < 0)
            voice = std::make_unique<PolyHandler::ScopedVoiceSetter> (handler, 4);

        if (s.input >= 0)
            list.getReference (s.input).callback.call (s.value);
        else
        {
            ProcessDataDyn d;
            d.channels = channels;
            d.numChannels = 1;
            // Must not exceed the 512 samples allocated above, because the channel pointer carries
            // no length of its own.
            d.numSamples = (int) s.value;
            node.process (d);
        }
    }
}

template <typename Logic>
std::function<void (const std::vector<ControlLogicNodeStep>&, bool, ControlLogicNodeRecorder&)> mono()
{
    return runLogic<Logic, 1>;
}

template <typename Logic>
std::function<void (const std::vector<ControlLogicNodeStep>&, bool, ControlLogicNodeRecorder&)> poly()
{
    return runLogic<Logic, 256>;
}

TEST (ControlLogicNodes, EachLogicSendsItsResultWhenItsInputsAskForOne)
{
    using namespace multilogic;
    NodePropertyRegistry::Holder registry;

    // Some results by hand. Bipolar with gamma 2 takes 0.75 as 0.5 of the way from centre to top,
    // squares it to 0.25, and gives 0.5 + 0.25 / 2 = 0.625. Blend gives 0.2 + 0.25 x (0.6 - 0.2) =
    // 0.3. Intensity gives 1 - 0.5 + 0.5 x 0.2 = 0.6, and its 1.5 counts as 1, leaving the value
    // 0.2. Compare skips an input that repeats its value, yet sends 1.0 twice when a changed input
    // gives the same result.
    const LogicCase cases[] = {
        { "pma is limited", mono<pma>(), { { 0, 0.8 }, { 1, 2.0 }, { 2, 0.0 } }, false, { 0.8, 1.0, 1.0 } },
        { "pma_unscaled is not", mono<pma_unscaled>(), { { 0, 0.8 }, { 1, 2.0 } }, false, { 0.8, 1.6 } },
        { "bipolar with gamma 2",
          mono<bipolar>(),
          { { 1, 1.0 }, { 2, 2.0 }, { 0, 0.75 } },
          false,
          { 0.5, 0.5, 0.625 } },
        { "bipolar with gamma 1", mono<bipolar>(), { { 1, -1.0 }, { 0, 0.75 } }, false, { 0.5, 0.25 } },
        { "blend", mono<blend>(), { { 1, 0.2 }, { 2, 0.6 }, { 0, 0.25 } }, false, { 0.2, 0.2, 0.3 } },
        { "intensity is limited to 0 ... 1",
          mono<intensity>(),
          { { 1, 0.5 }, { 0, 0.2 }, { 1, 1.5 } },
          false,
          { 1.0, 0.6, 0.2 } },
        { "minmax maps and snaps",
          mono<minmax>(),
          { { 1, 0.2 }, { 2, 0.6 }, { 4, 0.1 }, { 0, 0.5 } },
          false,
          { 0.2, 0.2, 0.2, 0.4 } },
        { "minmax inverted", mono<minmax>(), { { 5, 1.0 }, { 0, 0.25 } }, false, { 1.0, 0.75 } },
        { "logic_op waits for both inputs",
          mono<logic_op>(),
          { { 0, 1.0 }, { 0, 0.0 }, { 1, 1.0 }, { 0, 1.0 } },
          false,
          { 0.0, 1.0 } },
        { "logic_op operator always sends",
          mono<logic_op>(),
          { { 2, 2.0 }, { 0, 1.0 }, { 1, 0.0 }, { 2, 5.0 } },
          false,
          { 0.0, 1.0, 1.0 } },
        { "compare MAX sends the larger input",
          mono<compare>(),
          { { 2, 7.0 }, { 0, 0.3 }, { 1, 0.7 }, { 1, 0.7 } },
          false,
          { 0.0, 0.3, 0.7 } },
        { "compare GT", mono<compare>(), { { 2, 2.0 }, { 0, 0.5 }, { 1, 0.25 } }, false, { 0.0, 1.0, 1.0 } },
        { "bang sends the value again",
          mono<bang>(),
          { { 0, 0.4 }, { 1, 1.0 }, { 1, 1.0 }, { 1, 0.0 }, { 0, 0.9 } },
          false,
          { 0.4, 0.4 } },
        { "change filters repeats", mono<change>(), { { 0, 0.3 }, { 0, 0.3 }, { 0, 0.5 } }, false, { 0.3, 0.5 } },
        { "delay_cable waits 100 samples",
          mono<delay_cable>(),
          { { 1, 100.0 }, { 0, 0.7 }, block (64), block (64), block (64) },
          false,
          { 0.7 } },
        { "delay_cable of 0 sends at the next call", mono<delay_cable>(), { { 0, 0.2 }, block (1) }, false, { 0.2 } },
        { "poly inside a voice sends at once", poly<pma>(), { { 0, 0.5 }, block (16) }, true, { 0.5 } },
        { "poly outside a voice sends at the voice's block",
          poly<pma>(),
          { { 0, 0.5 }, { 0, 0.25 }, block (16), block (16) },
          false,
          { 0.25 } },
        { "poly change set twice outside a voice sends nothing",
          poly<change>(),
          { { 0, 0.3 }, { 0, 0.3 }, block (16) },
          false,
          {} },
    };

    // On timing: 100 samples end within the second block of 64, and the third block shows that the
    // delayed value is sent once. Outside a voice, 0.5 is overwritten by 0.25 before any block
    // runs, so only 0.25 goes out. The repeated 0.3 of "change" replaces the pending first one and
    // counts as no change, so nothing is sent.
    for (const auto& c : cases)
    {
        ControlLogicNodeRecorder r;
        c.run (c.steps, c.insideVoice, r);
        // Has to stop the test rather than just report, since the loop below indexes the expected
        // values by the number received.
        ASSERT_EQ (r.values.size(), c.expected.size()) << c.what;

        for (size_t i = 0; i < r.values.size(); ++i)
            EXPECT_NEAR (r.values[i], c.expected[i], 1.0e-12) << c.what << ", value " << i;
    }
}

TEST (ControlLogicNodes, ValueNodesSendTheirConversionsAndSelections)
{
    NodePropertyRegistry::Holder registry;
    // Shared by all the nodes below and declared outside their blocks, so it outlives each of
    // them; attach empties it every time.
    ControlLogicNodeRecorder r;

    {
        converter c;
        attach (c, r);
        c.setValue (69.0 / 127.0);
        EXPECT_DOUBLE_EQ (r.values.back(), 69.0 / 127.0) << "no mode before the node binds one: the value as it is";

        struct Case
        {
            int mode;
            double input, expected;
        };

        // Mode 10 multiplies by 127 to get a note number: 69 gives 440, and 5 / 254 gives 2.5,
        // which rounds to 2, that is 67 semitones below 69. Modes 3 and 4 are inverses at 44.1
        // samples per millisecond: 10 becomes 441 and 4410 becomes 100. Mode 5 is 60000 / 500 =
        // 120, and mode 7 is 2 to the power 12 / 12. Mode -1 passes its input on.
        for (const auto& k :
             { Case{ 10, 69.0 / 127.0, 440.0 },
               Case{ 10, 5.0 / 254.0, 440.0 * std::pow (2.0, -67.0 / 12.0) }, // 2.5 to the even 2
               Case{ 12, 0.0, -100.0 }, Case{ 13, -100.0, 0.0 }, Case{ 3, 10.0, 441.0 }, Case{ 4, 4410.0, 100.0 },
               Case{ 5, 500.0, 120.0 }, Case{ 7, 12.0, 2.0 }, Case{ 2, 0.0005, 0.0 }, Case{ -1, 0.3, 0.3 } })
            EXPECT_NEAR (converter::convert (k.mode, k.input, 44100.0), k.expected, 1.0e-9) << k.mode;

        // A prepare sends the last input's conversion at the new rate.
        r.values.clear();
        c.prepare (specsFor (nullptr));
        EXPECT_EQ (r.values.size(), 1u);
    }

    {
        PolyHandler handler (true);
        input_toggle<256> t;
        attach (t, r);
        t.prepare (specsFor (&handler));
        // Held for all four calls, so each one acts on voice 2 and can send at once instead of
        // waiting for a block.
        PolyHandler::ScopedVoiceSetter voice (handler, 2);
        t.setValue1 (0.2);
        t.setValue2 (0.8);
        t.setInput (0.5);
        t.setInput (0.49);
        // Four calls give three sends: setValue1 is silent because the second value is the
        // selected one before any input arrives. Setting a value sends only if it is selected,
        // while setInput sends on each of these calls.
        EXPECT_EQ (r.values, (std::vector<double>{ 0.8, 0.8, 0.2 })) << "0.5 selects the second value";
    }

    {
        resetter reset;
        attach (reset, r);
        reset.setValue (0.3);
        // One input makes two sends, and 0.3 is in neither: the value only triggers the fall to 0
        // and the return to 1.
        EXPECT_EQ (r.values, (std::vector<double>{ 0.0, 1.0 }));

        // From here to the end of the block the name means this variable, no longer the type.
        random random;
        attach (random, r);
        random.setValue (0.5);
        random.setValue (0.5);
        ASSERT_EQ (r.values.size(), 2u);
        // The same input twice must draw twice: the value sent does not depend on the value
        // received.
        EXPECT_NE (r.values[0], r.values[1]);
        EXPECT_GE (r.values[0], 0.0);
        EXPECT_LT (r.values[0], 1.0);

        unscaler u;
        attach (u, r);
        u.setValue (7.5);
        // Well above 1, so a node that limited or normalised its input would show here.
        EXPECT_EQ (r.values, (std::vector<double>{ 7.5 }));
    }

    EXPECT_TRUE (NodePropertyRegistry::nodeHasProperty ("unscaler", PropertyIds::UseUnnormalisedModulation));
    EXPECT_TRUE (NodePropertyRegistry::nodeHasProperty ("converter", PropertyIds::HasModeTemplateArgument));
    EXPECT_FALSE (NodePropertyRegistry::nodeHasProperty ("normaliser", PropertyIds::UseUnnormalisedModulation));
}

TEST (ControlLogicNodes, FaderAndCrossfadeCurvesGiveEachSlotsGain)
{
    // These go to getFadeValue as plain integers, so their order has to match its mode numbers. An
    // entry put in the middle would shift every mode after it.
    enum
    {
        Switch,
        Linear,
        Overlap,
        Squared,
        RMS,
        Cosine,
        CosineHalf,
        Harmonics,
        Threshold
    };

    struct Case
    {
        int mode, numOutputs;
        double x;
        // One gain per slot. The loop below runs to numOutputs, so the list must be at least that
        // long.
        std::vector<double> gains;
    };

    // About 0.7071, the gain both sides have in the middle of an equal-power fade: the two squares
    // add up to 1.
    const double s45 = std::sin (juce::MathConstants<double>::pi / 4.0);

    // With three linear outputs the peaks lie at 0, 0.5 and 1, so 0.25 is halfway between the
    // first two. A single output gets 1 - x without a limit, hence -0.5 at 1.5. Switch takes the
    // whole part of x times the count: 0.999 x 3 = 2.997 gives slot 2, 0.333 x 3 = 0.999 gives
    // slot 0, and x = 1 is held at the last slot. Threshold opens every slot up to that one, and
    // harmonics gives slot i the gain (i + 1) x.
    const Case cases[] = {
        { Linear, 3, 0.25, { 0.5, 0.5, 0.0 } },
        { Linear, 2, 0.25, { 0.75, 0.25 } },
        { Linear, 1, 1.5, { -0.5 } },
        { Squared, 2, 0.25, { 0.5625, 0.0625 } },
        { RMS, 2, 0.25, { std::sqrt (0.75), 0.5 } },
        { Switch, 3, 1.0, { 0.0, 0.0, 1.0 } },
        { Switch, 3, 0.999, { 0.0, 0.0, 1.0 } },
        { Switch, 3, 0.333, { 1.0, 0.0, 0.0 } },
        { Threshold, 4, 0.5, { 1.0, 1.0, 1.0, 0.0 } },
        { Harmonics, 3, 0.5, { 0.5, 1.0, 1.5 } },
        { Overlap, 2, 0.5, { 1.0, 1.0 } },
        { Overlap, 3, 0.1, { 1.0, 0.3, 0.0 } },
        { Overlap, 4, 1.0 / 3.0, { 0.0, 0.0, 0.0, 0.0 } }, // defined for two and three outputs only
        { Overlap, 1, 0.5, { 0.0 } },
        { CosineHalf, 2, 0.5, { s45, s45 } },
        { CosineHalf, 1, 0.0, { 1.0 } },
        { Cosine, 2, 0.5, { 0.5, 0.5 } },
        { -1, 2, 0.5, { 0.0, 0.0 } },
    };

    for (const auto& c : cases)
        for (int i = 0; i < c.numOutputs; ++i)
            EXPECT_NEAR (faders::getFadeValue (c.mode, i, c.numOutputs, c.x), c.gains[(size_t) i], 1.0e-12)
                << "mode " << c.mode << ", " << c.numOutputs << " outputs at " << c.x << ", slot " << i;

    // By the linear rule slot 9 would get 0.25 here, as 0.75 x 11 = 8.25 lies between slots 8 and
    // 9. The zero thus comes from the slot's index and not from the position.
    EXPECT_EQ (faders::getFadeValue (Linear, 9, 12, 0.75), 0.0) << "the tenth output gets nothing";

    // The two crossfade families of the sampler's groups.
    EXPECT_DOUBLE_EQ (vezu::SineCrossfadeCurve<0>::getGain (2, 0.5), s45);
    EXPECT_DOUBLE_EQ (vezu::SineCrossfadeCurve<1>::getGain (2, 0.5), s45);
    // With a count of 1 the slot number plays no part: slot 5 still gets 1 - 0.25.
    EXPECT_DOUBLE_EQ (vezu::LinearCrossfadeCurve<5>::getGain (1, 0.25), 0.75);
    // Of four slots, slot 2 peaks at 2/3. The next two checks sit on the peaks of its neighbours,
    // 1/3 and 1, where it must be silent.
    EXPECT_DOUBLE_EQ (vezu::LinearCrossfadeCurve<2>::getGain (4, 2.0 / 3.0), 1.0);
    EXPECT_DOUBLE_EQ (vezu::LinearCrossfadeCurve<2>::getGain (4, 1.0 / 3.0), 0.0);
    EXPECT_DOUBLE_EQ (vezu::LinearCrossfadeCurve<2>::getGain (4, 1.0), 0.0);
    // An unlimited 1 - x would give 2 at this position.
    EXPECT_DOUBLE_EQ (vezu::LinearCrossfadeCurve<0>::getGain (2, -1.0), 0.0) << "clamped, not the position";
}

TEST (ControlLogicNodes, InputsSetFromAnotherThreadWhileTheAudioThreadSends)
{
    NodePropertyRegistry::Holder registry;
    PolyHandler handler (true);
    multi_parameter<256, parameter::dynamic_base_holder, multilogic::pma> node;
    std::atomic<int> sent{ 0 };
    // The counter is atomic because a send may run on either thread. The lambda captures nothing,
    // so it converts to the function pointer the parameter needs.
    node.getParameterHolder()->setParameter (
        nullptr, new parameter::dynamic_base (&sent, [] (void* o, double) { ++*static_cast<std::atomic<int>*> (o); }));
    node.prepare (specsFor (&handler));

    std::atomic<bool> done{ false };
    std::thread setter (
        [&]
        {
            // The last value is 4999 % 100 / 100 = 0.99, which the final check relies on.
            for (int i = 0; i < 5000; ++i)
                node.setInput<0> ((double) (i % 100) / 100.0);

            done = true;
        });

    std::vector<float> audio (64);
    float* channels[1] = { audio.data() };
    ProcessDataDyn d;
    d.channels = channels;
    d.numChannels = 1;
    d.numSamples = 64;

    // May run any number of times, even none if the setter finishes first, so nothing below
    // depends on how many blocks were processed here.
    while (!done.load())
    {
        PolyHandler::ScopedVoiceSetter voice (handler, 1);
        node.process (d);
    }

    // After the join no input can change any more. The extra block then picks up the last value
    // even when the loop missed it, and makes sure that at least one block has run.
    setter.join();
    PolyHandler::ScopedVoiceSetter voice (handler, 1);
    node.process (d);
    // No exact count is possible: several inputs set between two blocks may lead to a single send.
    EXPECT_GT (sent.load(), 0);
    EXPECT_DOUBLE_EQ (node.getLogic (1).value.get(), 0.99);
}

TEST (ControlLogicNodes, TheFamilysPathsBuildCableNodesWithTheirParameters)
{
    struct Case
    {
        const char* path;
        // The parameter names in tree order, separated by spaces. The order is part of the check,
        // since inputs are addressed by index.
        const char* parameters;
        bool normalised;
        // The network below is polyphonic, so false means that the node stays monophonic even
        // there.
        bool polyInPolyNetwork;
    };

    const Case cases[] = {
        { "control.bipolar", "Value Scale Gamma", true, true },
        { "control.blend", "Alpha Value1 Value2", false, true },
        { "control.intensity", "Value Intensity", true, true },
        { "control.pma", "Value Multiply Add", true, true },
        { "control.pma_unscaled", "Value Multiply Add", false, true },
        { "control.minmax", "Value Minimum Maximum Skew Step Polarity", false, true },
        { "control.logic_op", "Left Right Operator", true, true },
        { "control.compare", "Left Right Comparator", true, true },
        { "control.bang", "Value Bang", false, true },
        { "control.change", "Value", false, true },
        { "control.delay_cable", "Value DelayTimeSamples", false, true },
        { "control.input_toggle", "Input Value1 Value2", false, true },
        { "control.normaliser", "Value", true, false },
        { "control.unscaler", "Value", false, false },
        { "control.locked_mod", "Value", true, false },
        { "control.locked_mod_unscaled", "Value", false, false },
        { "control.random", "Value", true, false },
        { "control.resetter", "Value", true, false },
        { "control.converter", "Value", false, false },
        { "control.xfader", "Value", true, false },
        { "control.xy", "X Y", true, false },
    };

    NodePropertyRegistry::Holder registry;
    DspNetwork poly{ juce::ValueTree (PropertyIds::Network), nullptr, true };
    // Gives every node an id of its own, as all of them end up in the same network.
    int counter = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        auto tree = testing::makeNodeTree ("n" + juce::String (++counter), c.path);
        poly.getValueTree().appendChild (tree, nullptr);
        // The cast gives null both when the build fails and when the node is of another kind, so
        // the one assertion below covers both.
        auto* node = dynamic_cast<ModulationSourceNode*> (poly.buildNodeFromTree (true, tree, true));
        ASSERT_NE (node, nullptr);
        // Only the paths of xfader and xy start with "control.x". These two have no single output
        // to connect, so they return no holder.
        EXPECT_EQ (node->getParameterHolder() != nullptr, !juce::String (c.path).startsWith ("control.x"))
            << "list outputs connect per output";
        EXPECT_EQ (node->isUsingNormalisedRange(), c.normalised);
        EXPECT_EQ (node->isPolyphonic(), c.polyInPolyNetwork);
        EXPECT_EQ (node->getNodeDescription().isEmpty(), juce::String (c.path) == "control.xy");

        juce::StringArray names;

        for (auto p : tree.getChildWithName (PropertyIds::Parameters))
            names.add (p[PropertyIds::ID].toString());

        EXPECT_EQ (names.joinIntoString (" "), c.parameters);
    }

    // Mid travel of "Skew" and "Gamma" is 1.
    auto minmaxTree = testing::makeNodeTree ("mm", "control.minmax");
    poly.getValueTree().appendChild (minmaxTree, nullptr);
    poly.buildNodeFromTree (true, minmaxTree, true);
    auto skew = minmaxTree.getChildWithName (PropertyIds::Parameters).getChildWithProperty (PropertyIds::ID, "Skew");
    // The range is read from the tree the build filled in, so this checks what a control would
    // use: half its travel is a skew of 1, not the arithmetic middle of the range.
    EXPECT_NEAR (readRangeFromTree (skew).convertFrom0to1 (0.5, false), 1.0, 1.0e-5);
}

/** A cross-fader built from its tree in a network of its own. */
struct XFaderInNetwork
{
    // Runs after all the members below have been initialised, so the network and the tree already
    // exist. The tree joins the network's own before the node is built from it.
    XFaderInNetwork()
    {
        network.getValueTree().appendChild (tree, nullptr);
        node = network.buildNodeFromTree (true, tree, true);

        // The static_cast checks nothing: it is right only as long as the tree's path is
        // "control.xfader". If the build fails, fader stays null as well, so the tests assert on
        // node before they use it.
        if (node != nullptr)
            fader = static_cast<xfader<>*> (dynamic_cast<InterpretedCableNode&> (*node).getWrappedObject());
    }

    // Declared first, so it is created before the network and destroyed after it.
    NodePropertyRegistry::Holder registry;
    DspNetwork network{ juce::ValueTree (PropertyIds::Network) };
    juce::ValueTree tree = testing::makeNodeTree ("fader", "control.xfader");
    NodeBase* node = nullptr;
    xfader<>* fader = nullptr;
};

TEST (ControlLogicNodes, AListsOutputCountStaysWithinItsLimits)
{
    XFaderInNetwork f;
    ASSERT_NE (f.node, nullptr);
    auto& tree = f.tree;
    auto* node = f.node;
    auto* fader = f.fader;

    // All four counts go to the same node in turn. The last shows that a list emptied by -3 can
    // grow again.
    for (const auto& [count, expected] : { std::pair (5, 5), std::pair (1000000, parameter::dynamic_list::maxOutputs),
                                           std::pair (-3, 0), std::pair (2, 2) })
    {
        node->setNodeProperty (PropertyIds::NumParameters, count);
        EXPECT_EQ (fader->getOutputs().getNumOutputs(), expected) << count;
        // The outputs and their records in the tree must change together, since each connection is
        // stored under the record of its output.
        EXPECT_EQ (tree.getChildWithName (PropertyIds::SwitchTargets).getNumChildren(), expected) << count;
    }
}

TEST (ControlLogicNodes, TheCrossFaderSendsEachOutputItsGainByMode)
{
    XFaderInNetwork f;
    ASSERT_NE (f.node, nullptr);
    auto* node = f.node;
    auto* fader = f.fader;
    EXPECT_EQ (fader->getOutputs().getNumOutputs(), 2) << "a new fader gets two outputs";

    node->setNodeProperty (PropertyIds::NumParameters, 3);
    ASSERT_EQ (fader->getOutputs().getNumOutputs(), 3);

    // Sets the input through its property and returns what each output last received. It reads
    // three outputs, so the count must be 3 before it is called.
    auto sent = [&] (double x)
    {
        node->getParameterFromName ("Value")->setValueProperty (x);
        std::vector<double> v;

        for (int i = 0; i < 3; ++i)
            v.push_back (fader->getOutputs().getLastValue (i));

        return v;
    };

    // No mode has been set yet, so this also shows that a new fader starts with the linear curve.
    EXPECT_EQ (sent (0.25), (std::vector<double>{ 0.5, 0.5, 0.0 }));

    node->setNodeProperty ("Mode", "Switch");
    EXPECT_EQ (sent (1.0), (std::vector<double>{ 0.0, 0.0, 1.0 }));

    node->setNodeProperty ("Mode", "linear");
    // The names are matched by case: "Linear" would give 0, 1, 0 here. The zeros also show that
    // the outputs do not keep their former values.
    EXPECT_EQ (sent (0.5), (std::vector<double>{ 0.0, 0.0, 0.0 })) << "a text outside the list sends 0";

    // xy: X through output 0, Y through output 1.
    auto xyTree = testing::makeNodeTree ("pad", "control.xy");
    f.network.getValueTree().appendChild (xyTree, nullptr);
    auto* xyNode = f.network.buildNodeFromTree (true, xyTree, true);
    ASSERT_NE (xyNode, nullptr);
    auto* pad = static_cast<xy<>*> (dynamic_cast<InterpretedCableNode&> (*xyNode).getWrappedObject());
    EXPECT_EQ (pad->getOutputs().getNumOutputs(), 2) << "a new xy node gets its two outputs";
    // The count is written back to the node's property too, though nothing here has set it.
    EXPECT_EQ ((int) xyNode->getNodeProperty (PropertyIds::NumParameters), 2);
    xyNode->getParameterFromName ("X")->setValueProperty (0.25);
    // A negative value has to arrive as it is, so neither axis is limited to 0 ... 1.
    xyNode->getParameterFromName ("Y")->setValueProperty (-0.5);
    EXPECT_EQ (pad->getOutputs().getLastValue (0), 0.25);
    EXPECT_EQ (pad->getOutputs().getLastValue (1), -0.5);
}

TEST (ControlLogicNodes, PmaInANetworkMovesTheGainItIsConnectedTo)
{
    NodePropertyRegistry::Holder registry;
    auto pmaTree = testing::makeNode ("pma1", "control.pma");
    juce::ValueTree connection (PropertyIds::Connection);
    connection.setProperty (PropertyIds::NodeId, "gain1", nullptr);
    connection.setProperty (PropertyIds::ParameterId, "Gain", nullptr);
    // The connection is placed in the tree before the network is built, as in a saved network, so
    // building the nodes also has to make the link.
    pmaTree.getOrCreateChildWithName (PropertyIds::ModulationTargets, nullptr).appendChild (connection, nullptr);

    DspNetwork::Ptr network =
        new DspNetwork (testing::makeNetwork ("net", { testing::makeNode ("gain1", "core.gain"), pmaTree }));
    network->setNumChannels (2);
    network->prepareToPlay (44100.0, 64);

    auto* pmaNode = network->getNodeWithId ("pma1");
    auto* gain = network->getNodeWithId ("gain1");
    ASSERT_NE (pmaNode, nullptr);
    ASSERT_NE (gain, nullptr);

    pmaNode->getParameterFromName ("Multiply")->setValueProperty (0.5);
    pmaNode->getParameterFromName ("Add")->setValueProperty (0.1);
    // Each of the three settings may send. The last leaves the result checked below, when the
    // other two inputs are in place.
    pmaNode->getParameterFromName ("Value")->setValueProperty (0.8);

    // 0.8 x 0.5 + 0.1 = 0.5 of the gain's travel.
    auto* target = gain->getParameterFromName ("Gain");
    // Computed from the gain's own range, so this comparison would follow a change to that range.
    // The last check pins the midpoint itself to about -12.
    const auto expected = readRangeFromTree (target->getTreeData()).convertFrom0to1 (0.5, true);
    EXPECT_NEAR (target->getDynamicParameter()->getDisplayValue(), expected, 1.0e-4);
    EXPECT_NEAR (expected, -12.0, 0.01);
}

} // namespace
TEST (ControlLogicNodes, TheEditorsCopyOfALogicIsNeverTornByAWriterOnAnotherThread)
{
    // The writer moves the range up one step at a time, minimum first: every whole state has
    // maximum == minimum or one step below it. A copy taken across writes would mix a newer
    // maximum with an older minimum.
    NodePropertyRegistry::Holder registry;
    multi_parameter<1, parameter::dynamic_base_holder, multilogic::minmax> node;
    node.prepare (specsFor (nullptr));
    // Brings the maximum down to 0, so the writer's first step, minimum 1 with maximum 0, already
    // fits the rule of one step at most.
    node.setInput<2> (0.0);
    // An editor polls from the moment it opens: before the first poll the node's last whole copy
    // is still the logic's initial state, which this test's rule would count as torn.
    node.getUIData();

    std::atomic<bool> done{ false };
    std::thread writer (
        [&]
        {
            for (int k = 1; k <= 500000; ++k)
            {
                // The order carries the rule: at k = 7 the states are 7 and 6, then 7 and 7. With
                // the maximum first, whole states would have it above the minimum and be counted
                // as torn.
                node.setInput<1> ((double) k);
                node.setInput<2> ((double) k);
            }

            done = true;
        });

    int torn = 0, polls = 0;

    while (!done.load())
    {
        // Both limits must come from one call. Two calls could return two different whole states
        // and look torn.
        const auto copy = node.getUIData();
        const double lo = copy.minimum, hi = copy.maximum;
        // A minimum of 7 with a maximum of 8, or of 9 with 7, cannot come from a single moment. A
        // mix that happens to fit the rule goes unnoticed, hence the many steps.
        torn += (hi > lo || lo - hi > 1.0) ? 1 : 0;
        ++polls;
    }

    // With the writer finished nothing competes with the calls below, so they must return the
    // final state and not an older copy.
    writer.join();
    EXPECT_EQ (torn, 0) << "of " << polls << " polls";
    EXPECT_DOUBLE_EQ (node.getUIData().minimum.get(), 500000.0) << "a quiet node hands out its current state";
    EXPECT_DOUBLE_EQ (node.getUIData().maximum.get(), 500000.0);
}

} // namespace radedodade::control
