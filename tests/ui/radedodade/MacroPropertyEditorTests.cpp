// The popup of a container parameter and of a node parameter: which connections it lists and in
// which form, the search, the row layout, the add menu of a parameter nothing drives, the posted
// delete, and the editor drawn as a reference image.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PropertyIds.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/DefaultParameterNodeComponent.h"
#include "ui/radedodade/MacroPropertyEditor.h"
#include "ui/radedodade/ModulationSourceBaseComponent.h"
#include "ui/radedodade/ParameterSlider.h"
#include "ui/widgets/ZoomableViewport.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

using testing::makeNetwork;
using testing::makeNode;

juce::ValueTree editorConnection (const juce::String& nodeId, const juce::String& parameterId)
{
    juce::ValueTree c (PropertyIds::Connection);
    c.setProperty (PropertyIds::NodeId, nodeId, nullptr);
    c.setProperty (PropertyIds::ParameterId, parameterId, nullptr);
    return c;
}

/** Root "net" with gain2 (coloured), gain3 and the modulation source lfo1; its parameter "P" drives gain2.Gain and
 * gain3.Gain. */
struct MacroEditorNetwork
{
    MacroEditorNetwork()
    {
        auto gain2 = makeNode ("gain2", "core.gain");
        gain2.setProperty (PropertyIds::NodeColour, (juce::int64) 0xFF336699, nullptr);
        auto tree = makeNetwork ("net", { gain2, makeNode ("gain3", "core.gain"), makeNode ("lfo1", "core.peak") });
        juce::ValueTree p (PropertyIds::Parameter);
        p.setProperty (PropertyIds::ID, "P", nullptr);
        p.setProperty (PropertyIds::MinValue, 0.0, nullptr);
        p.setProperty (PropertyIds::MaxValue, 1.0, nullptr);
        p.setProperty (PropertyIds::Value, 0.5, nullptr);
        auto list = p.getOrCreateChildWithName (PropertyIds::Connections, nullptr);
        list.appendChild (editorConnection ("gain2", "Gain"), nullptr);
        list.appendChild (editorConnection ("gain3", "Gain"), nullptr);
        tree.getChildWithName (PropertyIds::Node)
            .getOrCreateChildWithName (PropertyIds::Parameters, nullptr)
            .appendChild (p, nullptr);
        network = new DspNetwork (tree);
        network->setUndoEnabled (true);
    }

    juce::ValueTree macroTree() const { return network->getRootNode()->getParameterFromIndex (0)->getTreeData(); }
    juce::ValueTree parameterOf (const juce::String& node, const juce::String& id) const
    {
        return network->getNodeWithId (node)->getParameterFromName (id)->getTreeData();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    DspNetwork::Ptr network;
};

void runEditorLoop (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

TEST (MacroPropertyEditor, ARowTakesTheNearestColourBelowTheNetworksDescription)
{
    struct Case
    {
        const char* name;
        bool colourTheDescription, colourTheRoot;
        juce::uint32 expected;
    };

    // gain3 has no colour of its own; the "Network" tree above the root is never asked.
    const Case cases[] = {
        { "the description coloured", true, false, 0u },
        { "the root container coloured", false, true, 0xFF224466u },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MacroEditorNetwork f;

        if (c.colourTheDescription)
            f.network->getValueTree().setProperty (PropertyIds::NodeColour, (juce::int64) 0xFF112233, nullptr);

        if (c.colourTheRoot)
            f.network->getRootNode()->getValueTree().setProperty (PropertyIds::NodeColour, (juce::int64) 0xFF224466,
                                                                  nullptr);

        MacroPropertyEditor editor (f.network->getRootNode(), f.macroTree());
        ASSERT_EQ (editor.getNumRows(), 2);
        EXPECT_EQ (editor.getRow (1)->getRowColour().getARGB(), c.expected);
    }
}

TEST (MacroPropertyEditor, AMacroParameterListsItsTargetsWithSearchAndPostedDelete)
{
    MacroEditorNetwork f;
    MacroPropertyEditor editor (f.network->getRootNode(), f.macroTree());

    ASSERT_EQ (editor.getNumRows(), 2);
    EXPECT_FALSE (editor.getAddButton().isVisible());
    EXPECT_TRUE (editor.getViewport().isVisible());
    EXPECT_FALSE (editor.getResizer().isVisible());
    EXPECT_EQ (editor.getWidth(), 400 + editor.getViewport().getScrollBarThickness());
    EXPECT_EQ (editor.getHeight(), 2 * 110 + 100 + editor.getPropertyEditor().getHeight());
    EXPECT_EQ (MacroPropertyEditor::describeConnection (editor.getConnections()[0], false), "gain2.Gain");
    EXPECT_EQ (MacroPropertyEditor::describeConnection (editor.getConnections()[0], true), "net.P");

    // The row: goto at the left, local beside it, delete at the right; coloured by its target.
    auto* row = editor.getRow (0);
    EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (0, 84, 400, 24));
    EXPECT_EQ (row->getGotoButton().getBounds(), juce::Rectangle<int> (2, 2, 20, 20));
    EXPECT_EQ (row->getLocalButton().getBounds(), juce::Rectangle<int> (26, 2, 20, 20));
    EXPECT_EQ (row->getDeleteButton().getBounds(), juce::Rectangle<int> (378, 2, 20, 20));
    EXPECT_EQ (row->getRowColour().getARGB(), 0xFF336699u);
    EXPECT_EQ (editor.getRow (1)->getRowColour().getAlpha(), 0);
    EXPECT_EQ (editor.getRow (1)->getY(), 84 + 24 + 10);

    auto& search = editor.getContent().searchBar;
    search.setText ("GAIN3", true);
    runEditorLoop (30);
    ASSERT_EQ (editor.getNumRows(), 1);
    EXPECT_EQ (MacroPropertyEditor::describeConnection (editor.getConnections()[1], false), "gain3.Gain");
    search.setText ({}, true);
    runEditorLoop (30);
    EXPECT_EQ (editor.getNumRows(), 2);

    editor.getRow (0)->getDeleteButton().triggerClick();
    runEditorLoop (60);
    EXPECT_EQ (f.macroTree().getChildWithName (PropertyIds::Connections).getNumChildren(), 1);
    EXPECT_EQ (editor.getNumRows(), 1);
    f.network->getUndoManager()->undo();
    EXPECT_EQ (f.macroTree().getChildWithName (PropertyIds::Connections).getNumChildren(), 2);
}

TEST (MacroPropertyEditor, ANodeParameterShowsItsSourceOrOffersTheAddMenu)
{
    MacroEditorNetwork f;
    runEditorLoop (30);

    MacroPropertyEditor driven (f.network->getNodeWithId ("gain2"), f.parameterOf ("gain2", "Gain"));
    ASSERT_EQ (driven.getNumRows(), 1);
    EXPECT_FALSE (driven.getAddButton().isVisible());
    EXPECT_EQ (MacroPropertyEditor::describeConnection (driven.getConnections()[0], true), "net.P");

    MacroPropertyEditor free (f.network->getNodeWithId ("gain3"), f.parameterOf ("gain3", "Smoothing"));
    EXPECT_EQ (free.getNumRows(), 0);
    EXPECT_TRUE (free.getAddButton().isVisible());
    EXPECT_FALSE (free.getViewport().isVisible());
    EXPECT_EQ (free.getHeight(), 10 + 32 + free.getPropertyEditor().getHeight());

    const auto saved = MacroPropertyEditor::showMenu;
    juce::StringArray items;
    MacroPropertyEditor::showMenu = [&] (juce::PopupMenu& m)
    {
        for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
            items.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);

        return 9000;
    };

    free.getAddButton().triggerClick();
    runEditorLoop (30);
    EXPECT_EQ (items, juce::StringArray (
                          { "0 Connect to Macro Parameter", "9000 netP", "0 Connect to Modulation", "12000 netlfo1" }));
    EXPECT_TRUE ((bool) f.parameterOf ("gain3", "Smoothing")[PropertyIds::Automated]);
    EXPECT_EQ (f.macroTree().getChildWithName (PropertyIds::Connections).getNumChildren(), 3);

    MacroPropertyEditor::showMenu = saved;
}

TEST (MacroPropertyEditor, RightClicksOnAKnobAndOnADragBarOpenItInTheViewport)
{
    MacroEditorNetwork f;
    auto* content = new juce::Component();
    content->setSize (600, 400);
    // The viewport deletes only its content: the test owns the children, which hold the nodes.
    auto knob = std::make_unique<ParameterSlider> (f.network->getNodeWithId ("gain2"), 0);
    content->addAndMakeVisible (*knob);
    knob->setBounds (10, 10, 100, 80);
    auto box = std::make_unique<DefaultParameterNodeComponent> (f.network->getNodeWithId ("lfo1"));
    content->addAndMakeVisible (*box);
    box->setTopLeftPosition (200, 10);
    auto bar = std::make_unique<ModulationSourceBaseComponent> (nullptr);
    box->addAndMakeVisible (*bar);
    bar->setBounds (0, 0, 100, 20);
    vezu::ZoomableViewport viewport (content);
    viewport.setSize (800, 600);

    const auto rightClick = [] (juce::Component& c)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {},
                                  juce::ModifierKeys::rightButtonModifier, juce::MouseInputSource::defaultPressure,
                                  juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                  juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c,
                                  now, {}, now, 1, false);
        c.mouseDown (e);
    };

    rightClick (*knob);
    ASSERT_NE (viewport.getOverlayPopup(), nullptr);
    auto* editor = dynamic_cast<MacroPropertyEditor*> (viewport.getOverlayPopup()->getContent());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getName(), "Edit Parameter");
    EXPECT_EQ (editor->getNumRows(), 1); // driven by net.P

    viewport.showInOverlay (nullptr, {});
    rightClick (*bar);
    ASSERT_NE (viewport.getOverlayPopup(), nullptr);
    editor = dynamic_cast<MacroPropertyEditor*> (viewport.getOverlayPopup()->getContent());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getName(), "Edit Modulation Targets");
    EXPECT_EQ (editor->getNumRows(), 0);
}

TEST (MacroPropertyEditor, TheEditorOfAConnectedContainerParameterIsDrawnAsItsReferenceImage)
{
    MacroEditorNetwork f;
    MacroPropertyEditor editor (f.network->getRootNode(), f.macroTree());

    auto img = vezu::test::renderComponent (editor, juce::Colour (0xff333333), juce::Image::RGB);

    const auto folder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("radedodade");
    vezu::test::expectMatchesReference (img, folder, "macro-property-editor", 0.01, 24, 1);
}

} // namespace
} // namespace radedodade
