// The property editor of a node: which rows it shows and how high it is, the node property rows
// (text committed on Return, focus loss and close, Escape restoring), and a row that outlives
// its network.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkSelection.h"
#include "radedodade/core/PropertyIds.h"
#include "support/MessageLoop.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/DefaultParameterNodeComponent.h"
#include "ui/radedodade/PropertyEditor.h"
#include "ui/radedodade/PropertyWidgets.h"
#include "ui/widgets/ZoomableViewport.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

using testing::makeNetwork;
using testing::makeNode;

// Makes one Property child for a node's Properties tree. The editor uses the ID as the row's name,
// while the tests fetch values by child index, so the order in which these are appended matters.
// The null undo manager keeps the setup out of the undo history.
juce::ValueTree editorNodeProperty (const juce::String& id, const juce::var& value)
{
    juce::ValueTree p (PropertyIds::Property);
    p.setProperty (PropertyIds::ID, id, nullptr);
    p.setProperty (PropertyIds::Value, value, nullptr);
    return p;
}

// One network with the single node "gain2", whose node properties have fixed places that the tests
// rely on: index 0 is the text "Code", 1 the switch "core.FillMode", 2 the "Callback" name.
struct EditorNetwork
{
    EditorNetwork()
    {
        auto gain = makeNode ("gain2", "core.gain");
        auto properties = gain.getOrCreateChildWithName (PropertyIds::Properties, nullptr);
        properties.appendChild (editorNodeProperty ("Code", "x"), nullptr);
        properties.appendChild (editorNodeProperty ("core.FillMode", true), nullptr);
        properties.appendChild (editorNodeProperty ("Callback", "onValue"), nullptr);
        network = new DspNetwork (makeNetwork ("net", { gain }));
        // The text field test asks the network for its undo manager and stops if there is none, so
        // undo is switched on here.
        network->setUndoEnabled (true);
    }

    // Looks the node up on every call and dereferences the network, so it must not be called once
    // a test has set network to nullptr.
    NodeBase* gain() const { return network->getNodeWithId ("gain2"); }

    // Declared before the network so that it is destroyed after it: nodes and their rows then go
    // away while JUCE is still initialised.
    juce::ScopedJuceInitialiser_GUI gui;
    DspNetwork::Ptr network;
};

TEST (PropertyEditor, PlainRowsFirstThenNodePropertiesAndHiddenIdsLeftOut)
{
    EditorNetwork f;
    auto* n = f.gain();
    const juce::Array<juce::Identifier> hidden{ PropertyIds::ID, PropertyIds::FactoryPath, PropertyIds::Bypassed };

    PropertyEditor editor (n, true, n->getValueTree(), hidden, true);
    auto& panel = editor.getPanel();
    // Guards the getRow (numRows - 3) below, which would otherwise ask for a negative index in a
    // short panel.
    ASSERT_GE (panel.getNumRows(), 3);
    EXPECT_EQ (editor.getWidth(), 400);
    EXPECT_EQ (editor.getHeight(), panel.getTotalContentHeight());
    EXPECT_FALSE (panel.useTwoColumns);

    const auto numRows = panel.getNumRows();
    // Counting from the end keeps the check independent of how many plain rows the node's own
    // properties produce.
    const juce::StringArray lastThree{ panel.getRow (numRows - 3)->getName(), panel.getRow (numRows - 2)->getName(),
                                       panel.getRow (numRows - 1)->getName() };
    EXPECT_EQ (lastThree, juce::StringArray ({ "Code", "core.FillMode", "Callback" }));

    for (int i = 0; i < numRows; ++i)
    {
        const auto name = panel.getRow (i)->getName();
        EXPECT_FALSE (hidden.contains (juce::Identifier (name))) << name;
        // Compares two conditions, so it fails both for a plain row among the last three and for a
        // node property row further up. With 10 rows, 0 to 6 must be plain and 7 to 9 node
        // property rows.
        EXPECT_EQ (dynamic_cast<NodePropertyComponent*> (panel.getRow (i)) != nullptr, i >= numRows - 3) << name;
    }

    editor.setSize (400, editor.getHeight());
    // The last row is 25 high and ends flush with the content: a content height of 250 would put
    // it at y 225.
    EXPECT_EQ (panel.getRow (numRows - 1)->getBounds(),
               juce::Rectangle<int> (0, panel.getTotalContentHeight() - 25, 400, 25));

    // The widget of a node property: a toggle for the mode switches, a list for the callback.
    auto& fill = dynamic_cast<NodePropertyComponent*> (panel.getRow (numRows - 2))->getComp();
    auto* button = dynamic_cast<juce::TextButton*> (fill.getEditor());
    ASSERT_NE (button, nullptr);
    EXPECT_TRUE (button->getToggleState());
    button->triggerClick();
    // triggerClick() posts its click as a message, so the stored value cannot change until the
    // loop runs. Child 1 is "core.FillMode", by the order in EditorNetwork.
    vezu::test::pumpUntil (
        [&] {
            return !(bool) n->getValueTree()
                        .getChildWithName (PropertyIds::Properties)
                        .getChild (1)[PropertyIds::Value];
        });
    EXPECT_FALSE ((bool) n->getValueTree().getChildWithName (PropertyIds::Properties).getChild (1)[PropertyIds::Value]);

    auto& callback = dynamic_cast<NodePropertyComponent*> (panel.getRow (numRows - 1))->getComp();
    auto* box = dynamic_cast<juce::ComboBox*> (callback.getEditor());
    ASSERT_NE (box, nullptr);
    // Reads the box's text and not its selected id: no script owns this network, so the list has
    // no item that could be selected.
    EXPECT_EQ (box->getText(), "onValue");

    // Only hidden properties: no rows, 400 x 0.
    juce::ValueTree onlyHidden (PropertyIds::Node);
    onlyHidden.setProperty (PropertyIds::ID, "x", nullptr);
    // The node still carries its three node properties here, yet with these arguments none of them
    // gets a row, and the one property of the tree is in the hidden list.
    PropertyEditor empty (n, false, onlyHidden, hidden, false);
    EXPECT_EQ (empty.getPanel().getNumRows(), 0);
    EXPECT_EQ (empty.getBounds(), juce::Rectangle<int> (0, 0, 400, 0));
}

TEST (PropertyEditor, TheTextFieldCommitsReturnEscapeAndCloseOnlyWhileTheNetworkExists)
{
    EditorNetwork f;
    auto* n = f.gain();
    // A ValueTree is a handle to shared data, so this one sees what the row writes and stays
    // readable after both the row and the network are gone.
    auto property = n->getValueTree().getChildWithName (PropertyIds::Properties).getChild (0);
    auto* um = f.network->getUndoManager();
    ASSERT_NE (um, nullptr);

    {
        // The inner scope ends the row's life with text still pending, which is how the test
        // closes it.
        NodePropertyComponent row (property, n);
        auto* text = dynamic_cast<juce::TextEditor*> (row.getComp().getEditor());
        ASSERT_NE (text, nullptr);
        EXPECT_EQ (text->getText(), "x");

        text->setText ("typed", juce::dontSendNotification);
        // The handler is called directly, so no keyboard focus or window is needed. The setText
        // above sends no notification, so "typed" was never stored and Escape can bring "x" back.
        row.getComp().textEditorEscapeKeyPressed (*text);
        EXPECT_EQ (text->getText(), "x");

        um->beginNewTransaction();
        text->setText ("returned", juce::dontSendNotification);
        row.getComp().textEditorReturnKeyPressed (*text);
        EXPECT_EQ (property[PropertyIds::Value].toString(), "returned");

        // A change from elsewhere shows in the field.
        property.setProperty (PropertyIds::Value, "elsewhere", nullptr);
        EXPECT_EQ (text->getText(), "elsewhere");

        // undo() takes back a whole transaction. Without a new one here, the commit on close would
        // share a transaction with "returned", and the undo below would reverse both.
        um->beginNewTransaction();
        text->setText ("pending", juce::dontSendNotification);
    }

    // Closed without Return: the pending text is kept, as one undoable change.
    EXPECT_EQ (property[PropertyIds::Value].toString(), "pending");
    // The result is "elsewhere" and not "returned": that value was set without an undo manager, so
    // the history skips it, but the commit on close recorded it as the old value.
    um->undo();
    EXPECT_EQ (property[PropertyIds::Value].toString(), "elsewhere");

    // A row that outlives its network drops its pending text instead of using a dead undo manager.
    auto row = std::make_unique<NodePropertyComponent> (property, n);
    dynamic_cast<juce::TextEditor*> (row->getComp().getEditor())->setText ("late", juce::dontSendNotification);
    // The order is the point of this step: the network goes first, the row second. From here on n
    // and um must not be used.
    f.network = nullptr;
    row = nullptr;
    EXPECT_EQ (property[PropertyIds::Value].toString(), "elsewhere");
}

TEST (PropertyEditor, EditPropertiesOfANodeBoxOpensItInTheViewport)
{
    EditorNetwork f;
    auto* box = new DefaultParameterNodeComponent (f.gain());
    vezu::ZoomableViewport viewport (box);
    viewport.setSize (800, 600);

    // Command 5 must leave the overlay empty. This also proves that nothing was open before
    // command 6, so the popup found below comes from that command.
    box->handleNodeMenuCommand (5);
    EXPECT_EQ (viewport.getOverlayPopup(), nullptr);

    box->handleNodeMenuCommand (6);
    ASSERT_NE (viewport.getOverlayPopup(), nullptr);
    auto* editor = dynamic_cast<PropertyEditor*> (viewport.getOverlayPopup()->getContent());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getName(), "Edit Properties");
    // "Callback" as the last row shows that the editor was built with the node properties and not
    // just the node's plain ones.
    EXPECT_EQ (editor->getPanel().getRow (editor->getPanel().getNumRows() - 1)->getName(), "Callback");
}

TEST (PropertyEditor, TheContentOfTheSelectionStacksOneEditorPerSelectedNode)
{
    EditorNetwork f;
    f.network->getRootNode()
        ->getValueTree()
        .getChildWithName (PropertyIds::Nodes)
        .appendChild (makeNode ("gain3", "core.gain"), nullptr);
    // No message loop runs between the append and this lookup, so the network has to create the
    // node while the tree change is being delivered.
    auto* gain3 = f.network->getNodeWithId ("gain3");
    ASSERT_NE (gain3, nullptr);

    // The network hands selection changes on once its first message has run.
    vezu::test::pumpPosted();
    auto content = std::make_unique<NodePropertyContent> (f.network.get());
    content->setSize (420, 300);
    // The scroll bar's thickness is left free even while there are no editors, so the content
    // keeps its width when a bar appears.
    const auto width = 420 - content->getViewport().getScrollBarThickness();
    EXPECT_EQ (content->getViewport().getBounds(), juce::Rectangle<int> (0, 0, 420, 300));
    EXPECT_EQ (content->getContent().getWidth(), width);

    auto& selection = f.network->getSelection();
    selection.addToSelection (juce::WeakReference<NodeBase> (f.gain()));
    selection.addToSelection (juce::WeakReference<NodeBase> (gain3));
    // The selection reports changes through the message loop, so the editors do not exist yet when
    // addToSelection returns.
    vezu::test::pumpUntil ([&] { return content->getNumEditors() == 2; });

    ASSERT_EQ (content->getNumEditors(), 2);
    auto* first = content->getEditor (0);
    auto* second = content->getEditor (1);
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (0, 0, width, first->getPanel().getTotalContentHeight()));
    EXPECT_EQ (second->getBounds(),
               juce::Rectangle<int> (0, first->getHeight(), width, second->getPanel().getTotalContentHeight()));
    // The editors are stacked without gaps: heights of 200 and 150 would put the second at y 200
    // and make the content 350 high.
    EXPECT_EQ (content->getContent().getHeight(), first->getHeight() + second->getHeight());

    // The rows of the selected nodes, without ID, FactoryPath and Bypassed; the node properties last.
    juce::StringArray names;

    for (int i = 0; i < first->getPanel().getNumRows(); ++i)
        names.add (first->getPanel().getRow (i)->getName());

    for (auto* hidden : { "ID", "FactoryPath", "Bypassed" })
        EXPECT_FALSE (names.contains (hidden)) << hidden;

    // The setup gave node properties to "gain2" alone, so this also shows that editor 0 belongs to
    // the node selected first.
    EXPECT_EQ (names[names.size() - 1], "Callback");

    // A new selection replaces the editors; an empty one leaves none.
    selection.deselectAll();
    selection.addToSelection (juce::WeakReference<NodeBase> (gain3));
    vezu::test::pumpUntil ([&] { return content->getNumEditors() == 1; });
    ASSERT_EQ (content->getNumEditors(), 1);
    EXPECT_EQ (content->getEditor (0)->getY(), 0);

    // A panel opened over a selection shows it before any change, at its view's width.
    NodePropertyContent opened (f.network.get());
    // Checked without running the loop: the constructor itself has to read the current selection,
    // as no change message will come for it.
    ASSERT_EQ (opened.getNumEditors(), 1);
    opened.setSize (420, 300);
    EXPECT_EQ (opened.getEditor (0)->getWidth(), width);

    selection.deselectAll();
    // Both contents follow the same selection but are told separately, so the wait covers both.
    vezu::test::pumpUntil ([&] { return content->getNumEditors() == 0 && opened.getNumEditors() == 0; });
    EXPECT_EQ (content->getNumEditors(), 0);
    EXPECT_EQ (content->getContent().getHeight(), 0);
    EXPECT_EQ (opened.getNumEditors(), 0);

    // A content that outlives its network unregisters from nothing.
    f.network = nullptr;
    content = nullptr;
}

} // namespace
} // namespace radedodade

#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ScriptedInterface.h"

namespace radedodade
{
namespace
{

TEST (PropertyEditor, TheCallbackListNamesTheScriptsOneParameterInlineFunctions)
{
    juce::ScopedJuceInitialiser_GUI gui;
    vezu::test::HeadlessModuleHost mc;
    vezu::JavascriptMidiProcessor module (mc.controller(), "Interface");
    // Three of the six functions take exactly one parameter: onValue, Ui.onSlider and later. The
    // others cover none and two parameters, at the top level and inside a namespace.
    vezu::test::compileScript (module, "inline function onValue(v) {}\n"
                                       "inline function twoArgs(a, b) {}\n"
                                       "inline function noArgs() {}\n"
                                       "namespace Ui { inline function onSlider(x) {} inline function none() {} }\n"
                                       "inline function later(value) {}\n");

    auto* network = static_cast<DspNetwork::Holder&> (module).getOrCreate ("net");
    ASSERT_NE (network, nullptr);
    auto properties =
        network->getRootNode()->getValueTree().getOrCreateChildWithName (PropertyIds::Properties, nullptr);
    auto callback = editorNodeProperty ("Callback", "Ui.onSlider");
    properties.appendChild (callback, nullptr);

    {
        NodePropertyComponent row (callback, network->getRootNode());
        auto* box = dynamic_cast<juce::ComboBox*> (row.getComp().getEditor());
        ASSERT_NE (box, nullptr);

        juce::StringArray items;

        for (int i = 0; i < box->getNumItems(); ++i)
            items.add (juce::String (box->getItemId (i)) + " " + box->getItemText (i));

        // Top-level functions come before those of a namespace, so "later" precedes "Ui.onSlider"
        // although the script declares it last. Ids start at 1 because a ComboBox reserves 0 for
        // no selection.
        EXPECT_EQ (items, juce::StringArray ({ "1 onValue", "2 later", "3 Ui.onSlider" }));
        EXPECT_EQ (box->getSelectedId(), 3);

        // Choosing an item stores its name; a stored name shows in the box.
        box->setSelectedId (1, juce::sendNotificationSync);
        EXPECT_EQ (callback[PropertyIds::Value].toString(), "onValue");
        callback.setProperty (PropertyIds::Value, "later", nullptr);
        EXPECT_EQ (box->getSelectedId(), 2);
    }

    // A network no script owns lists nothing and keeps the stored name.
    EditorNetwork plain;
    auto plainProperty = plain.gain()->getValueTree().getChildWithName (PropertyIds::Properties).getChild (2);
    NodePropertyComponent row (plainProperty, plain.gain());
    auto* box = dynamic_cast<juce::ComboBox*> (row.getComp().getEditor());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getNumItems(), 0);
    EXPECT_EQ (box->getText(), "onValue");
}

} // namespace
} // namespace radedodade
