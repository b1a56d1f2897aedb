// The editors of the combining control nodes: what the decision editors show for fixed logics
// (symbol, lamp sizes), the curves of the mapping editors, a minmax range preset written into
// the node's parameters, an editor polling while another thread sweeps the node's inputs, and
// pictures of each editor against references under data/radedodade/displays.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/core/WrapperNode.h"
#include "radedodade/nodes/control/MultiParameter.h"
#include "support/ModuleHostFixtures.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/NodeComponent.h"
#include "ui/radedodade/displays/CombinedParameterEditors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace radedodade::control
{
namespace
{

const juce::File combinedEditorFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("radedodade/displays");

template <typename Logic> using LogicNode = multi_parameter<1, parameter::dynamic_base_holder, Logic>;

juce::Image renderCombinedEditor (juce::Component& c)
{
    return vezu::test::renderComponent (c, juce::Colour (0xff333333), juce::Image::RGB);
}

struct CombinedEditors : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    NodePropertyRegistry::Holder registry;
    juce::TemporaryFile presetFile{ ".xml" };
};

TEST_F (CombinedEditors, CompareShowsItsComparatorAndSizesTheLampsByTheValues)
{
    struct Case
    {
        double left, right;
        int comparator;
        const char* symbol;
        float outputLampSize;
    };

    const Case cases[] = {
        { 0.3, 0.7, 6, "min", 3.0f }, // the smaller input: d = 3 + 5 * 0.7
        { 0.3, 0.7, 7, "max", 7.0f }, // the larger one
        { 1.0, 0.0, 2, ">", 10.0f },  // true: a full lamp
        { 0.0, 1.0, 2, ">", 0.0f },   // false: none
        { 0.5, 0.5, 0, "==", 10.0f }, { 0.5, 0.5, 1, "!=", 0.0f },
        { 0.2, 0.4, 5, "<=", 10.0f }, { 0.2, 0.4, 4, ">=", 0.0f },
    };

    LogicNode<multilogic::compare> node;
    compare_editor editor (&node, nullptr);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 256, 60));
    EXPECT_EQ (editor.getDragger().getBounds(), juce::Rectangle<int> (185, 16, 56, 28)) << "centred in the right third";

    for (const auto& c : cases)
    {
        node.setInput<0> (c.left);
        node.setInput<1> (c.right);
        node.setInput<2> ((double) c.comparator);
        editor.timerCallback();

        const auto& shown = editor.getLastData();
        EXPECT_EQ (getOperatorSymbol (shown), c.symbol) << c.comparator;
        const auto output = compare_editor::getLampFill (editor.getLamp (2), shown.getValue());
        EXPECT_FLOAT_EQ (output.getWidth(), c.outputLampSize) << c.symbol << " " << c.left << " " << c.right;
        EXPECT_EQ (output.getCentre(), editor.getLamp (2).getCentre());
    }

    EXPECT_EQ (editor.getLamp (0), juce::Rectangle<float> (34.5f, 22.0f, 16.0f, 16.0f));
    EXPECT_EQ (editor.getLamp (1), juce::Rectangle<float> (119.5f, 22.0f, 16.0f, 16.0f));
    EXPECT_EQ (editor.getLamp (2), juce::Rectangle<float> (219.0f, 22.0f, 16.0f, 16.0f));
}

TEST_F (CombinedEditors, LogicOpTreatsAnInputNeverSetAsOff)
{
    struct Case
    {
        int op;
        double right; // left is never set
        const char* symbol;
        bool output;
    };

    const Case cases[] = {
        { 0, 1.0, "AND", false }, { 1, 1.0, "OR", true }, { 1, 0.0, "OR", false }, { 2, 1.0, "XOR", true }
    };

    for (const auto& c : cases)
    {
        LogicNode<multilogic::logic_op> node;
        logic_op_editor editor (&node, nullptr);
        node.setInput<2> ((double) c.op);
        node.setInput<1> (c.right);
        editor.timerCallback();

        EXPECT_EQ (getOperatorSymbol (editor.getLastData()), c.symbol);
        EXPECT_EQ (editor.getLastData().left.get(), (int) multilogic::logic_op::Unset);
        EXPECT_EQ (editor.getLastData().getValue() > 0.5, c.output) << c.symbol << " " << c.right;
    }
}

TEST_F (CombinedEditors, MappingCurvesFollowTheLogicAndDrawTheTravelledPartSolid)
{
    LogicNode<multilogic::intensity> in;
    intensity_editor intensity (&in, nullptr);
    intensity.resized();
    const auto target = intensity.getArea().reduced (10.0f);

    // Intensity 0: output 1 for every input, a line along the top.
    in.setInput<1> (0.0);
    intensity.timerCallback();
    EXPECT_EQ (intensity.getFullPath().getBounds(), target) << "the frame corners fix the bounds";
    juce::Path::Iterator top (intensity.getFullPath());
    juce::Array<float> ys;

    while (top.next())
        if (top.elementType == juce::Path::Iterator::lineTo)
            ys.add (top.y1);

    ASSERT_EQ (ys.size(), 2);
    EXPECT_FLOAT_EQ (ys[0], target.getY());
    EXPECT_FLOAT_EQ (ys[1], target.getY());

    // Intensity 1, value 0.5: the diagonal, its lower half solid and ending at the middle.
    in.setInput<1> (1.0);
    in.setInput<0> (0.5);
    intensity.timerCallback();
    EXPECT_NEAR (intensity.getValuePath().getCurrentPosition().getDistanceFrom (target.getCentre()), 0.0f, 0.01f);

    // Bipolar: nothing solid at 0.5; 0.8 draws from the middle to 0.8 of the width.
    LogicNode<multilogic::bipolar> bi;
    bipolar_editor bipolar (&bi, nullptr);
    bipolar.resized();
    auto solidXs = [&bipolar]
    {
        juce::Array<float> xs;
        juce::Path::Iterator it (bipolar.getValuePath());

        while (it.next())
            xs.add (it.x1);

        xs.removeRange (0, 2); // the frame corners
        return xs;
    };

    bi.setInput<1> (1.0);
    bipolar.timerCallback();
    EXPECT_TRUE (solidXs().isEmpty());

    bi.setInput<0> (0.8);
    bipolar.timerCallback();
    const auto xs = solidXs();
    ASSERT_FALSE (xs.isEmpty());
    const float firstX = xs.getFirst(), lastX = xs.getLast();
    const auto t = bipolar.getArea().reduced (10.0f);
    EXPECT_NEAR ((firstX - t.getX()) / t.getWidth(), 0.5f, 0.02f);
    EXPECT_NEAR ((lastX - t.getX()) / t.getWidth(), 0.8f, 0.02f);

    // Minmax with the end not above the start: background and text only.
    LogicNode<multilogic::minmax> mm;
    minmax_editor minmax (&mm, nullptr, presetFile.getFile());
    mm.setInput<1> (1.0);
    mm.setInput<2> (1.0);
    minmax.timerCallback();
    EXPECT_TRUE (minmax.getFullPath().isEmpty());
    EXPECT_TRUE (minmax.getValuePath().isEmpty());
    mm.setInput<1> (0.0);
    minmax.timerCallback();
    EXPECT_FALSE (minmax.getFullPath().isEmpty());
}

struct MinmaxHolder final : public DspNetwork::Holder
{
    explicit MinmaxHolder (vezu::MainController& c) : mc (c) {}
    vezu::MainController* getHolderMainController() override { return &mc; }
    vezu::MainController& mc;
};

TEST_F (CombinedEditors, AnInvertedPresetSwapsMinimumAndMaximumAndSetsThePolarity)
{
    vezu::test::BareModuleHost mc;
    MinmaxHolder holder (*mc.controller());
    auto* network = holder.getOrCreate ("mm");
    auto rootNodes = network->getRootNode()->getValueTree().getOrCreateChildWithName (PropertyIds::Nodes, nullptr);
    rootNodes.appendChild (testing::makeNode ("minmax", "control.minmax"), nullptr);
    auto* node = network->getNodeWithId ("minmax");
    ASSERT_NE (node, nullptr);

    NodeComponent box (node);
    minmax_editor editor (nullptr, nullptr, presetFile.getFile());
    box.addAndMakeVisible (editor);

    editor.applyPreset (ParameterRange (20.0, 20000.0, 1.0, 0.3, true));

    auto valueOf = [node] (int i)
    { return (double) node->getParameterFromIndex (i)->getTreeData()[PropertyIds::Value]; };
    EXPECT_DOUBLE_EQ (valueOf (1), 20000.0) << "Minimum is the end";
    EXPECT_DOUBLE_EQ (valueOf (2), 20.0) << "Maximum is the start";
    EXPECT_DOUBLE_EQ (valueOf (3), 0.3);
    EXPECT_DOUBLE_EQ (valueOf (4), 1.0);
    EXPECT_DOUBLE_EQ (valueOf (5), 1.0) << "Polarity";

    const auto minimumRange = readRangeFromTree (node->getParameterFromIndex (1)->getTreeData());
    EXPECT_DOUBLE_EQ (minimumRange.range.getRange().getLength(), 19980.0);

    editor.applyPreset (ParameterRange (0.0, 10.0));
    EXPECT_DOUBLE_EQ (valueOf (1), 0.0);
    EXPECT_DOUBLE_EQ (valueOf (2), 10.0);
    EXPECT_DOUBLE_EQ (valueOf (5), 0.0);

    minmax_editor outside (nullptr, nullptr, presetFile.getFile());
    outside.applyPreset (ParameterRange (0.0, 5.0)); // no node box: nothing happens
    EXPECT_DOUBLE_EQ (valueOf (2), 10.0);
}

TEST_F (CombinedEditors, EachNodeTypeBuildsItsEditor)
{
    // Installed for this test only: other tests' node boxes keep their sizes.
    struct ScopedLogicEditors
    {
        ScopedLogicEditors() { registerCombinedParameterEditors(); }

        ~ScopedLogicEditors()
        {
            pimpl::combined_parameter_base<multilogic::intensity>::editorFactory = nullptr;
            pimpl::combined_parameter_base<multilogic::bipolar>::editorFactory = nullptr;
            pimpl::combined_parameter_base<multilogic::minmax>::editorFactory = nullptr;
            pimpl::combined_parameter_base<multilogic::compare>::editorFactory = nullptr;
            pimpl::combined_parameter_base<multilogic::logic_op>::editorFactory = nullptr;
        }
    } editors;
    vezu::test::BareModuleHost mc;
    MinmaxHolder holder (*mc.controller());
    auto* network = holder.getOrCreate ("types");
    auto nodes = network->getRootNode()->getValueTree().getOrCreateChildWithName (PropertyIds::Nodes, nullptr);

    for (auto* type : { "intensity", "bipolar", "minmax", "compare", "logic_op", "pma" })
        nodes.appendChild (testing::makeNode (type, juce::String ("control.") + type), nullptr);

    auto editorOf = [network] (const char* id)
    {
        auto* w = dynamic_cast<WrapperNode*> (network->getNodeWithId (id));
        return std::unique_ptr<juce::Component> (w != nullptr ? w->createExtraComponent() : nullptr);
    };

    auto compare = editorOf ("compare");
    ASSERT_NE (dynamic_cast<compare_editor*> (compare.get()), nullptr);
    EXPECT_NE (static_cast<compare_editor*> (compare.get())->getObject(), nullptr) << "bound to the node's logic";
    EXPECT_NE (dynamic_cast<intensity_editor*> (editorOf ("intensity").get()), nullptr);
    EXPECT_NE (dynamic_cast<bipolar_editor*> (editorOf ("bipolar").get()), nullptr);
    EXPECT_NE (dynamic_cast<logic_op_editor*> (editorOf ("logic_op").get()), nullptr);
    EXPECT_EQ (dynamic_cast<minmax_editor*> (editorOf ("pma").get()), nullptr);
}

TEST_F (CombinedEditors, AnEditorPollsWhileAnotherThreadSweepsTheInputs)
{
    LogicNode<multilogic::minmax> node;
    node.setInput<2> (0.0);
    minmax_editor editor (&node, nullptr, presetFile.getFile());
    editor.setSize (256, 128);
    editor.timerCallback(); // the poll of an opened editor, before the sweep

    std::atomic<bool> done{ false };
    std::thread sweeper (
        [&]
        {
            for (int k = 1; k <= 20000; ++k)
            {
                node.setInput<1> ((double) k);
                node.setInput<2> ((double) k + 0.5);
                node.setInput<0> ((double) (k % 100) / 100.0);
            }

            done = true;
        });

    int torn = 0;

    while (!done.load())
    {
        editor.timerCallback();
        const auto& shown = editor.getLastData();
        const double lo = shown.minimum, hi = shown.maximum;
        torn += (hi < lo - 1.0 || hi > lo + 0.5) ? 1 : 0;
    }

    sweeper.join();
    editor.timerCallback();
    EXPECT_EQ (torn, 0);
    EXPECT_DOUBLE_EQ (editor.getLastData().maximum.get(), 20000.5);
}

TEST_F (CombinedEditors, EditorsMatchTheirPictures)
{
    LogicNode<multilogic::compare> cmp;
    compare_editor compare (&cmp, nullptr);
    cmp.setInput<0> (0.3);
    cmp.setInput<1> (0.7);
    cmp.setInput<2> (6.0);
    compare.timerCallback();
    vezu::test::expectMatchesReference (renderCombinedEditor (compare), combinedEditorFolder, "compare-min", 0.01, 24,
                                        1);

    LogicNode<multilogic::logic_op> op;
    logic_op_editor logic (&op, nullptr);
    op.setInput<0> (1.0);
    op.setInput<1> (0.0);
    op.setInput<2> (2.0);
    logic.timerCallback();
    vezu::test::expectMatchesReference (renderCombinedEditor (logic), combinedEditorFolder, "logic-op-xor", 0.01, 24,
                                        1);

    LogicNode<multilogic::intensity> in;
    intensity_editor intensity (&in, nullptr);
    in.setInput<0> (0.7);
    in.setInput<1> (0.6);
    intensity.timerCallback();
    vezu::test::expectMatchesReference (renderCombinedEditor (intensity), combinedEditorFolder, "intensity", 0.01, 24,
                                        1);

    LogicNode<multilogic::bipolar> bi;
    bipolar_editor bipolar (&bi, nullptr);
    bipolar.resized();
    bi.setInput<0> (0.8);
    bi.setInput<1> (0.9);
    bi.setInput<2> (2.0);
    bipolar.timerCallback();
    vezu::test::expectMatchesReference (renderCombinedEditor (bipolar), combinedEditorFolder, "bipolar", 0.01, 24, 1);

    LogicNode<multilogic::minmax> mm;
    minmax_editor minmax (&mm, nullptr, presetFile.getFile());
    mm.setInput<0> (0.6);
    mm.setInput<2> (100.0);
    mm.setInput<3> (0.5);
    minmax.timerCallback();
    vezu::test::expectMatchesReference (renderCombinedEditor (minmax), combinedEditorFolder, "minmax", 0.01, 24, 1);
}

} // namespace
} // namespace radedodade::control
