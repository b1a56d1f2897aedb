// The editors of the value control nodes: the pma labels and arcs for fixed records, the blend
// thumb and text, the midi_cc context check and fading bar, the sliderbank and file analyser
// layouts, each node type building its editor, and pictures of the editors against references
// under data/radedodade/displays.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/core/WrapperNode.h"
#include "radedodade/nodes/control/EventNodes.h"
#include "radedodade/nodes/control/FileAnalyser.h"
#include "radedodade/nodes/control/MultiParameter.h"
#include "radedodade/nodes/control/PackNodes.h"
#include "radedodade/nodes/control/ValueNodes.h"
#include "support/ModuleHostFixtures.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/DefaultParameterNodeComponent.h"
#include "ui/radedodade/displays/ControlValueEditors.h"
#include "ui/radedodade/displays/ConverterEditor.h"

#include <gtest/gtest.h>

namespace radedodade::control
{
namespace
{

// Installs the editors of the value control nodes for the length of one test and compares their
// layout, text and pictures with fixed expectations. Simple cases build an editor directly around
// a node object, with no network behind it; the others add a node to a network, let its box create
// the display and reset that to its natural size. Values go in through parameters or the node
// object, and where a display refreshes on its timer the tick is called by hand. The fixture's
// destructor drops the boxes and then clears the static editor factories, so that later tests in
// the process don't inherit them.
const juce::File valueEditorFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("radedodade/displays");

// A one-voice node around a logic class, usable without a network; the label, arc and blend tests
// drive it directly.
template <typename Logic> using ValueLogicNode = multi_parameter<1, parameter::dynamic_base_holder, Logic>;

juce::Image renderValueEditor (juce::Component& c)
{
    return vezu::test::renderComponent (c, juce::Colour (0xff333333), juce::Image::RGB);
}

// Gives the network its main controller. It keeps only a reference, so the module host has to be
// declared before it in the fixture.
struct ValueEditorHolder final : public DspNetwork::Holder
{
    explicit ValueEditorHolder (vezu::MainController& c) : mc (c) {}
    vezu::MainController* getHolderMainController() override { return &mc; }
    vezu::MainController& mc;
};

/** A network of the product's nodes; the editors are installed for the fixture only, so that
    other tests' node boxes keep their sizes. */
struct ValueEditors : public ::testing::Test
{
    // The editors are registered before a node or box exists, so each box built by a test finds
    // its creator.
    ValueEditors()
    {
        registerControlValueEditors();
        network = holder.getOrCreate ("values");
    }

    // The factories are static and outlive the fixture. Each one that the registration sets has to
    // be reset here, or boxes in later tests would grow by an editor they don't expect. The boxes
    // go first, while the network and its nodes are still alive.
    ~ValueEditors() override
    {
        boxes.clear();
        pimpl::combined_parameter_base<multilogic::pma>::editorFactory = nullptr;
        pimpl::combined_parameter_base<multilogic::pma_unscaled>::editorFactory = nullptr;
        pimpl::combined_parameter_base<multilogic::blend>::editorFactory = nullptr;
        pimpl::editor_factory<midi_cc>::function = nullptr;
        pimpl::editor_factory<converter>::function = nullptr;
        pimpl::editor_factory<sliderbank, sliderbank_pack>::function = nullptr;
        pimpl::editor_factory<file_analyser, data::dynamic::audiofile>::function = nullptr;
    }

    // An invalid parent, which is the default, means the network's root; passing a container's
    // tree nests the node inside it. The node is looked up by id across the network afterwards, so
    // the ids within one test have to differ.
    NodeBase* add (const juce::String& id, const juce::String& path, juce::ValueTree parent = {})
    {
        if (!parent.isValid())
            parent = network->getRootNode()->getValueTree();

        parent.getOrCreateChildWithName (PropertyIds::Nodes, nullptr)
            .appendChild (testing::makeNode (id, path), nullptr);
        return network->getNodeWithId (id);
    }

    /** The node's box (kept by the fixture) and the display its type built. */
    template <class Editor> Editor* show (NodeBase* node)
    {
        auto box = createNodeComponent (node);
        auto* dp = dynamic_cast<DefaultParameterNodeComponent*> (box.get());
        auto* editor = dp != nullptr ? dynamic_cast<Editor*> (dp->getExtraComponent()) : nullptr;
        boxes.add (box.release());

        // The box lays the display out across its width: back to the display's own size.
        if (editor != nullptr)
        {
            // The bounds given by the wrapper are 10 pixels higher than the display. For midi_cc
            // they are 42 high, and the editor is set back to 32.
            const auto own = dynamic_cast<WrapperNode*> (node)->getExtraComponentBounds();
            editor->setBounds (0, 0, own.getWidth(), own.getHeight() - 10);
        }

        return editor;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    NodePropertyRegistry::Holder registry;
    vezu::test::BareModuleHost mc;
    ValueEditorHolder holder{ *mc.controller() };
    DspNetwork* network = nullptr;
    juce::OwnedArray<NodeComponent> boxes;
};

// Uses the editor's static functions for the arithmetic, with no painting or network, and creates
// a real editor only for the last few checks.
TEST_F (ValueEditors, PmaLabelsAndArcsFollowTheRecord)
{
    struct LabelCase
    {
        double start, end, interval;
        const char* labels;
    };

    // The interval sets the number of decimals: 0.01 gives two and 0.001 three. Whole steps and an
    // interval of 0 still show one. The middle label is the centre of the range, so -1 to 1 gives
    // 0.000.
    const LabelCase labelCases[] = {
        { 0.0, 1.0, 0.01, "0.00 0.50 1.00" },       { 0.0, 1.0, 0.1, "0.0 0.5 1.0" },
        { 0.0, 10.0, 1.0, "0.0 5.0 10.0" },         { 0.0, 1.0, 0.0, "0.0 0.5 1.0" },
        { -1.0, 1.0, 0.001, "-1.000 0.000 1.000" },
    };

    for (const auto& c : labelCases)
        EXPECT_EQ (pma_editor<multilogic::pma>::getRangeLabels (ParameterRange (c.start, c.end, c.interval))
                       .joinIntoString (" "),
                   c.labels)
            << c.interval;

    struct ArcCase
    {
        double value, multiply, add;
        double input, multiplied, scaledOutput, unscaledOutput;
    };

    // The multiplied arc is value * multiply and the output adds the offset. In the third case 0.5
    // * 1.0 - 0.75 = -0.25, which pma holds at 0 and pma_unscaled passes on.
    const ArcCase arcCases[] = {
        { 0.8, 1.0, 0.5, 0.8, 0.8, 1.0, 1.3 }, // pma clamps the output, pma_unscaled does not
        { 0.5, 0.5, 0.0, 0.5, 0.25, 0.25, 0.25 },
        { 0.5, 1.0, -0.75, 0.5, 0.5, 0.0, -0.25 },
    };

    // With a range of 0 to 1 the positions equal the raw values, so the table needs no conversion.
    const ParameterRange unit (0.0, 1.0);

    for (const auto& c : arcCases)
    {
        multilogic::pma scaled;
        scaled.value = c.value;
        scaled.mulValue = c.multiply;
        scaled.addValue = c.add;
        multilogic::pma_unscaled unscaled;
        unscaled.value = c.value;
        unscaled.mulValue = c.multiply;
        unscaled.addValue = c.add;

        const auto p = pma_editor<multilogic::pma>::getPositions (scaled, unit);
        EXPECT_NEAR (p.input, c.input, 1.0e-9);
        EXPECT_NEAR (p.multiplied, c.multiplied, 1.0e-9);
        EXPECT_NEAR (p.output, c.scaledOutput, 1.0e-9);
        EXPECT_NEAR (pma_editor<multilogic::pma_unscaled>::getPositions (unscaled, unit).output, c.unscaledOutput,
                     1.0e-9);
    }

    // Positions 0 to 1 cover -2.5 to 2.5 radians with 0 in the middle. By that slope 1.3 would
    // land at 4.0 and -0.2 at -3.5, and both are held at the ends.
    EXPECT_FLOAT_EQ (pma_editor<multilogic::pma>::getAngle (0.0), -2.5f);
    EXPECT_FLOAT_EQ (pma_editor<multilogic::pma>::getAngle (0.5), 0.0f);
    EXPECT_FLOAT_EQ (pma_editor<multilogic::pma>::getAngle (1.3), 2.5f) << "only the angle limit clamps";
    EXPECT_FLOAT_EQ (pma_editor<multilogic::pma>::getAngle (-0.2), -2.5f);

    ValueLogicNode<multilogic::pma> node;
    pma_editor<multilogic::pma> editor (&node, nullptr);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 300, 120));
    EXPECT_DOUBLE_EQ ((double) editor.getProperties()["circleOffsetY"], -58.0);
    EXPECT_EQ (editor.getTrackColour(), juce::Colour (0xff4f4f4f)) << "not hovered";
}

// Each case sets all three inputs and ticks once. The text is the mix of both values, (0.2 + 0.6)
// / 2 = 0.40 at an alpha of 0.5, and the thumb then stands at 130 + 0.5 * 70 = 165.
TEST_F (ValueEditors, BlendMovesItsThumbWithAlphaAndShowsTheBlend)
{
    struct Case
    {
        double alpha, value1, value2;
        const char* text;
        float thumbX;
    };

    // Track: x 126, width 90; thumb diameter 12, from 130 to 130 + 90 - 8 - 12 = 200.
    const Case cases[] = {
        { 0.0, 0.25, 0.75, "0.25", 130.0f },
        { 1.0, 0.25, 0.75, "0.75", 200.0f },
        { 0.5, 0.2, 0.6, "0.40", 165.0f },
    };

    ValueLogicNode<multilogic::blend> node;
    blend_editor editor (&node, nullptr);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 256, 50));
    // The drag source and the track are both centred in the height of 50: (50 - 32) / 2 = 9 and
    // (50 - 20) / 2 = 15.
    EXPECT_EQ (editor.getDragger().getBounds(), juce::Rectangle<int> (26, 9, 32, 32));
    EXPECT_EQ (editor.getTrack(), juce::Rectangle<float> (126.0f, 15.0f, 90.0f, 20.0f));

    for (const auto& c : cases)
    {
        // The inputs are numbered in the order alpha, first value, second value.
        node.setInput<0> (c.alpha);
        node.setInput<1> (c.value1);
        node.setInput<2> (c.value2);
        editor.timerCallback();
        EXPECT_EQ (editor.getText(), c.text) << c.alpha;
        EXPECT_EQ (editor.getThumb(), juce::Rectangle<float> (c.thumbX, 19.0f, 12.0f, 12.0f)) << c.alpha;
    }
}

// Uses two nodes of the same type, one directly in the root and one in a midichain, so that the
// place in the network is the only difference between them.
TEST_F (ValueEditors, MidiCcChecksItsContextOnceAndFadesAfterANewValue)
{
    auto* outside = add ("cc", "control.midi_cc");
    auto* chain = add ("midi", "container.midichain");
    auto* inside = add ("cc2", "control.midi_cc", chain->getValueTree());
    ASSERT_NE (outside, nullptr);
    ASSERT_NE (inside, nullptr);

    auto* lone = show<midi_cc_editor> (outside);
    auto* chained = show<midi_cc_editor> (inside);
    ASSERT_NE (lone, nullptr);
    ASSERT_NE (chained, nullptr);
    EXPECT_EQ (lone->getBounds(), juce::Rectangle<int> (0, 0, 256, 32));

    // The check of the surroundings happens on a tick and not when the editor is built, so both
    // have to be ticked before their errors are read.
    lone->timerCallback();
    chained->timerCallback();
    EXPECT_EQ (network->getErrorHandler().getErrorForNode (outside).code, (int) Error::NoMatchingParent);
    EXPECT_EQ (network->getErrorHandler().getErrorForNode (inside).code, (int) Error::OK);

    // Checked once: an error cleared afterwards is not raised again.
    network->getErrorHandler().removeError (outside);
    lone->timerCallback();
    EXPECT_EQ (network->getErrorHandler().getErrorForNode (outside).code, (int) Error::OK);

    // Has neither a node object nor a box around it. The tick must cope with both missing and
    // leave the check open instead of marking it as done.
    midi_cc_editor bare (nullptr, nullptr);
    bare.timerCallback();
    EXPECT_FALSE (bare.hasCheckedContext()) << "waits for its node box";

    // Value 0: the bar is a circle, 4 pixels high under an 8-pixel outline.
    EXPECT_EQ (lone->getBar(), juce::Rectangle<float> (2.0f, 2.0f, 4.0f, 4.0f));

    auto* object = dynamic_cast<midi_cc*> (lone->getObject());
    ASSERT_NE (object, nullptr);
    object->p.call (0.5);
    lone->timerCallback();
    EXPECT_FLOAT_EQ (lone->getAlpha(), 1.0f) << "a new value";
    // The full bar is 256 less 2 pixels on each side, 252, and half of that is 126. At 0 the width
    // does not shrink below the height of 4.
    EXPECT_EQ (lone->getBar(), juce::Rectangle<float> (2.0f, 2.0f, 126.0f, 4.0f));
    lone->timerCallback();
    EXPECT_FLOAT_EQ (lone->getAlpha(), 0.9f);

    // More ticks than the fade needs, so the alpha has reached its floor whatever the exact number
    // of steps.
    for (int i = 0; i < 20; ++i)
        lone->timerCallback();

    EXPECT_FLOAT_EQ (lone->getAlpha(), 0.5f) << "never below half";
}

// Goes through the real path from node to box to registered creator, so a missing registration or
// a wrong type shows up as a null editor.
TEST_F (ValueEditors, EachNodeTypeBuildsItsEditor)
{
    auto* pma = add ("pma", "control.pma");
    auto* unscaled = add ("pmu", "control.pma_unscaled");
    auto* blend = add ("blend", "control.blend");
    auto* converter = add ("conv", "control.converter");
    auto* bank = add ("bank", "control.sliderbank");
    auto* analyser = add ("analyser", "control.file_analyser");

    auto* pmaEditor = show<pma_editor<multilogic::pma>> (pma);
    ASSERT_NE (pmaEditor, nullptr);
    EXPECT_NE (show<pma_editor<multilogic::pma_unscaled>> (unscaled), nullptr);
    EXPECT_NE (show<blend_editor> (blend), nullptr);
    EXPECT_NE (show<conversion_logic::dynamic::editor> (converter), nullptr);

    // The pma editor reads the node's logic and its "Value" range.
    pma->getParameterFromName ("Value")->setValueProperty (0.25);
    // The range is looked up through the node box around the editor, so this works only for an
    // editor that show has placed in one.
    EXPECT_EQ (getValueRangeOfNodeBox (*pmaEditor).range.end, 1.0);

    // The slider bank: its pack on top, the handles of its outputs below.
    auto* bankEditor = show<sliderbank_editor> (bank);
    ASSERT_NE (bankEditor, nullptr);
    EXPECT_EQ (bankEditor->getBounds(), juce::Rectangle<int> (0, 0, 256, 200));
    ASSERT_NE (bankEditor->getPackEditor(), nullptr);
    EXPECT_EQ (bankEditor->getPackEditor()->getBounds(), juce::Rectangle<int> (0, 0, 256, 130));
    EXPECT_EQ (bankEditor->getListEditor()->getBounds(), juce::Rectangle<int> (0, 130, 256, 70));
    bank->setNodeProperty (PropertyIds::NumParameters, 3);
    // Called by hand so that the list takes up the three outputs at once, without waiting for an
    // update of its own.
    bankEditor->getListEditor()->updateHandles();
    EXPECT_EQ (bankEditor->getListEditor()->getNumHandles(), 3);

    // The file analyser: its mode box on "Mode", the audio file below.
    auto* analyserEditor = show<file_analysers::dynamic::editor> (analyser);
    ASSERT_NE (analyserEditor, nullptr);
    EXPECT_EQ (analyserEditor->getBounds(), juce::Rectangle<int> (0, 0, 500, 128));
    auto& modes = analyserEditor->getModeSelector();
    ASSERT_EQ (modes.getNumItems(), 3);
    EXPECT_EQ (modes.getItemText (0), "Peak");
    EXPECT_EQ (modes.getItemText (1), "Pitch");
    EXPECT_EQ (modes.getItemText (2), "Length");
    EXPECT_EQ (modes.getBounds(), juce::Rectangle<int> (0, 0, 500, 28));
    ASSERT_NE (analyserEditor->getFileEditor(), nullptr);
    EXPECT_EQ (analyserEditor->getFileEditor()->getBounds(), juce::Rectangle<int> (0, 28, 500, 100));
    // The synchronous notification runs the box's listeners before the call returns, so the stored
    // mode can be read on the next line without a message loop.
    modes.setText ("Length", juce::sendNotificationSync);
    // Node properties are children of "Properties", found by their ID, with the content in
    // "Value". If one is missing, JUCE returns an invalid tree and an empty string, so the
    // comparison fails without a crash.
    EXPECT_EQ (analyser->getValueTree()
                   .getChildWithName (PropertyIds::Properties)
                   .getChildWithProperty (PropertyIds::ID, PropertyIds::Mode.toString())[PropertyIds::Value]
                   .toString(),
               "Length");
}

// Puts each editor into a fixed state and compares its picture. The values are set after the
// editor exists, so the pictures also cover its reaction to changes.
TEST_F (ValueEditors, EditorsMatchTheirPictures)
{
    auto* pma = add ("pma", "control.pma");
    auto* unscaled = add ("pmu", "control.pma_unscaled");
    auto* blend = add ("blend", "control.blend");
    auto* cc = add ("cc", "control.midi_cc");
    auto* bank = add ("bank", "control.sliderbank");
    auto* conv = add ("conv", "control.converter");
    auto* analyser = add ("analyser", "control.file_analyser");

    const auto set = [] (NodeBase* n, const char* parameter, double v)
    { n->getParameterFromName (parameter)->setValueProperty (v); };

    auto* pmaEditor = show<pma_editor<multilogic::pma>> (pma);
    ASSERT_NE (pmaEditor, nullptr);
    // Gives three clearly different arcs: the input at 0.4, 0.4 * 0.75 = 0.3 after the
    // multiplication, and 0.6 with the offset added.
    set (pma, "Value", 0.4);
    set (pma, "Multiply", 0.75);
    set (pma, "Add", 0.3);
    vezu::test::expectMatchesReference (renderValueEditor (*pmaEditor), valueEditorFolder, "pma", 0.01, 24, 1);

    auto* unscaledEditor = show<pma_editor<multilogic::pma_unscaled>> (unscaled);
    ASSERT_NE (unscaledEditor, nullptr);
    set (unscaled, "Value", 0.8);
    set (unscaled, "Add", 0.5);
    vezu::test::expectMatchesReference (renderValueEditor (*unscaledEditor), valueEditorFolder, "pma-unscaled", 0.01,
                                        24, 1);

    auto* blendEditor = show<blend_editor> (blend);
    ASSERT_NE (blendEditor, nullptr);
    set (blend, "Alpha", 0.3);
    set (blend, "Value1", 0.2);
    set (blend, "Value2", 0.9);
    // The blend editor takes its value on a tick, so without this the picture would miss the
    // inputs just set. They mix to 0.2 * 0.7 + 0.9 * 0.3 = 0.41.
    blendEditor->timerCallback();
    vezu::test::expectMatchesReference (renderValueEditor (*blendEditor), valueEditorFolder, "blend", 0.01, 24, 1);

    auto* ccEditor = show<midi_cc_editor> (cc);
    ASSERT_NE (ccEditor, nullptr);
    dynamic_cast<midi_cc*> (ccEditor->getObject())->p.call (0.6);
    // Exactly one tick after the new value, which leaves the bar at full alpha; a second would
    // already have begun the fade and changed the picture.
    ccEditor->timerCallback();
    vezu::test::expectMatchesReference (renderValueEditor (*ccEditor), valueEditorFolder, "midi-cc", 0.01, 24, 1);

    // Set before the editor is built this time; the handles are still refreshed below, so the
    // picture is sure to contain all three.
    bank->setNodeProperty (PropertyIds::NumParameters, 3);
    auto* bankEditor = show<sliderbank_editor> (bank);
    ASSERT_NE (bankEditor, nullptr);
    bankEditor->getListEditor()->updateHandles();
    vezu::test::expectMatchesReference (renderValueEditor (*bankEditor), valueEditorFolder, "sliderbank", 0.01, 24, 1);

    auto* convEditor = show<conversion_logic::dynamic::editor> (conv);
    ASSERT_NE (convEditor, nullptr);
    convEditor->timerCallback();
    // Synchronous again, so the mode is in place before the value is set. In this mode -6 dB
    // corresponds to a gain of about 0.501.
    convEditor->getModeSelector().setText ("db2Gain", juce::sendNotificationSync);
    set (conv, "Value", -6.0);
    vezu::test::expectMatchesReference (renderValueEditor (*convEditor), valueEditorFolder, "converter-db2gain", 0.01,
                                        24, 1);

    auto* analyserEditor = show<file_analysers::dynamic::editor> (analyser);
    ASSERT_NE (analyserEditor, nullptr);
    analyserEditor->getModeSelector().setText ("Pitch", juce::sendNotificationSync);
    vezu::test::expectMatchesReference (renderValueEditor (*analyserEditor), valueEditorFolder, "file-analyser", 0.01,
                                        24, 1);
}

} // namespace
} // namespace radedodade::control
