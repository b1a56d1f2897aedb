// The graph's editing and view actions, bookmarks and the parameter list's check step, on small
// networks shown in a viewport on the desktop (the actions look only at showing boxes).

#include "engine/settings/DocumentationSettings.h"
#include "radedodade/core/DspNetworkSelection.h"
#include "radedodade/core/NodeContainer.h"
#include "radedodade/core/PropertyIds.h"
#include "scripting/api/core/ValueTreeConverters.h"
#include "support/ReferenceImages.h"
#include "support/MouseEvents.h"
#include "support/TestPaths.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/ContainerComponent.h"
#include "ui/radedodade/GraphActions.h"
#include "ui/radedodade/GraphLookup.h"
#include "ui/radedodade/KeyboardPopup.h"
#include "ui/radedodade/NetworkEditorToolbar.h"
#include "ui/radedodade/MacroParameterSlider.h"
#include "ui/radedodade/PropertyEditor.h"
#include "ui/widgets/ZoomableViewport.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

using radedodade::testing::makeNetwork;
using radedodade::testing::makeNode;
using GA = DspNetworkGraph::Actions;

// Delivers posted messages and timer callbacks for about the given number of milliseconds, then
// returns. Layout, popups and zoom transitions advance only while this loop runs, so a test calls
// it before it looks at their results. It needs the JUCE message thread, so a ShownGraph or
// another GUI initialiser must already be alive.
void runActionLoop (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Builds a chain's tree with the given nodes in its node list, in the order passed. The trees are
// shared handles and are attached themselves, not copied, so each child must not already have a
// parent.
juce::ValueTree actionChain (const juce::String& id, juce::Array<juce::ValueTree> children)
{
    auto c = makeNode (id, "container.chain");
    // Uses the node list if the tree has one and adds it otherwise, so there is never a second
    // list under the chain.
    auto list = c.getOrCreateChildWithName (PropertyIds::Nodes, nullptr);

    for (auto& child : children)
        list.appendChild (child, nullptr);

    return c;
}

/** net: chain1 (gain1, chain2 (gain3)), gain2; a viewport of 800 x 600 on the desktop. */
struct ShownGraph
{
    // Without an argument the fixture builds the small nested network described above; with one it
    // shows the caller's network. A caller passes its own when the tree has to be complete before
    // the boxes are made.
    explicit ShownGraph (DspNetwork::Ptr n = {})
    {
        network =
            n != nullptr
                ? n
                : new DspNetwork (makeNetwork (
                      "net", { actionChain ("chain1", { makeNode ("gain1", "core.gain"),
                                                        actionChain ("chain2", { makeNode ("gain3", "core.gain") }) }),
                               makeNode ("gain2", "core.gain") }));
        // The tree is already built when undo is switched on. Tests that ask for the undo manager
        // or count its actions rely on this.
        network->setUndoEnabled (true);
        graph = new DspNetworkGraph (network.get());
        // The graph becomes the viewport's content. The plain pointer is kept for the tests, and
        // nothing in this fixture deletes it.
        viewport = std::make_unique<vezu::ZoomableViewport> (graph);
        viewport->setSize (800, 600);
        // A JUCE component counts as showing only when it is visible and its topmost parent has a
        // desktop window. Without this line and the next, actions that look for showing boxes
        // would find none.
        viewport->addToDesktop (0);
        viewport->setVisible (true);
    }

    ~ShownGraph()
    {
        // The window goes first, then the viewport, while the network and the GUI initialiser
        // still exist.
        viewport->removeFromDesktop();
        viewport.reset();
    }

    // The lookup also finds the root by the network's id, "net", and it still finds a node after a
    // delete has taken its tree out of the network. The delete checks depend on that.
    NodeBase* node (const juce::String& id) { return network->getNodeWithId (id); }
    // A tree without the property gives a void value, which reads as false, so a node that was
    // never folded counts as open.
    bool folded (const juce::String& id) { return (bool) node (id)->getValueTree()[PropertyIds::Folded]; }

    // Replaces the selection and keeps the order of the ids. The order matters, since many actions
    // take their decision from the first selected node.
    void select (juce::StringArray ids)
    {
        network->getSelection().deselectAll();

        for (auto& id : ids)
            network->getSelection().addToSelection (juce::WeakReference<NodeBase> (node (id)));
    }

    // Gives the selected ids in selection order, so a test can compare both membership and order.
    // The selection holds weak references, and one whose node is gone appears as "-".
    juce::StringArray selectedIds()
    {
        juce::StringArray ids;

        for (auto& n : network->getSelection().getItemArray())
            ids.add (n != nullptr ? n->getId() : "-");

        return ids;
    }

    // Declared first so that it is built before the other members and destroyed after them.
    // Components and timers must not outlive it.
    juce::ScopedJuceInitialiser_GUI gui;
    DspNetwork::Ptr network;
    DspNetworkGraph* graph = nullptr;
    std::unique_ptr<vezu::ZoomableViewport> viewport;
};

TEST (GraphActions, RandomColoursAreOneColourOfHalfSaturationForTheWholeSelection)
{
    ShownGraph s;
    s.select ({ "gain1", "gain2", "chain2" });
    EXPECT_TRUE (GA::randomiseSelectionColours (*s.graph));

    const auto value = s.node ("gain1")->getValueTree()[PropertyIds::NodeColour];
    // A colour with full alpha has its top bit set, so as a number it is at least 4278190080. That
    // would be negative in a signed 32-bit value; the 64-bit type keeps it positive, which the
    // next check confirms.
    ASSERT_TRUE (value.isInt64());
    EXPECT_GT ((juce::int64) value, 0);

    for (auto id : { "gain2", "chain2" })
        EXPECT_EQ (s.node (id)->getValueTree()[PropertyIds::NodeColour], value) << id;

    // Going back through 32 unsigned bits gives the ARGB colour again without losing the alpha
    // byte.
    const juce::Colour c ((juce::uint32) (juce::int64) value);
    // The tolerance is needed because the colour is stored in 8-bit channels, so saturation and
    // brightness come back slightly rounded.
    EXPECT_NEAR (c.getSaturation(), 0.5f, 0.01f);
    EXPECT_NEAR (c.getBrightness(), 0.7f, 0.01f);
    EXPECT_EQ (c.getAlpha(), 255);
}

// The blocks run on one graph and build on each other's state, so their order matters. In each
// toggle the new state is the opposite of the first node's and then goes to the whole selection,
// instead of each node flipping its own.
TEST (GraphActions, SelectionActionsFollowTheFirstSelectedNode)
{
    ShownGraph s;
    auto& um = *s.network->getUndoManager();

    // A folded first node unfolds both.
    s.node ("gain1")->getValueTree().setProperty (PropertyIds::Folded, true, nullptr);
    // gain1 is folded and gain2 is open. Flipping each would fold gain2; taking the opposite of
    // gain1's state gives false for both.
    s.select ({ "gain1", "gain2" });
    EXPECT_TRUE (GA::foldSelection (*s.graph));
    EXPECT_FALSE (s.folded ("gain1"));
    EXPECT_FALSE (s.folded ("gain2"));

    // A plain node first: its missing "Locked" reads false, so the container gets locked.
    s.select ({ "gain2", "chain2" });
    // gain2 leads the selection and decides the new state, but it is no container, so it must not
    // get a "Locked" property itself.
    EXPECT_TRUE (GA::toggleLock (*s.graph));
    EXPECT_TRUE ((bool) s.node ("chain2")->getValueTree()[PropertyIds::Locked]);
    EXPECT_FALSE (s.node ("gain2")->getValueTree().hasProperty (PropertyIds::Locked));

    // Only the first serial container swaps.
    auto vertical = [&] (const char* id) { return (bool) s.node (id)->getNodeProperty (PropertyIds::IsVertical); };
    // Both orientations are noted first, so the check does not depend on which one a chain starts
    // with. gain2 is skipped as no container, chain1 swaps and chain2 stays.
    const auto before1 = vertical ("chain1"), before2 = vertical ("chain2");
    s.select ({ "gain2", "chain1", "chain2" });
    EXPECT_TRUE (GA::swapOrientation (*s.graph));
    EXPECT_NE (vertical ("chain1"), before1);
    EXPECT_EQ (vertical ("chain2"), before2);

    s.select ({ "gain1", "gain2" });
    EXPECT_TRUE (GA::toggleBypass (*s.graph));
    EXPECT_TRUE ((bool) s.node ("gain2")->getValueTree()[PropertyIds::Bypassed]);
    EXPECT_TRUE (s.node ("gain2")->isBypassed());

    // The first node's own state decides: a connection bypassed it without writing the tree.
    GA::toggleBypass (*s.graph);
    // The toggle just before has cleared the bypass on both nodes. Now gain1 is bypassed as an
    // object while its tree still says false. Deciding from the tree would bypass both nodes;
    // deciding from the object clears both, as the checks below expect.
    s.node ("gain1")->setBypassed (true);
    EXPECT_TRUE (GA::toggleBypass (*s.graph));
    EXPECT_FALSE (s.node ("gain1")->isBypassed());
    EXPECT_FALSE (s.node ("gain2")->isBypassed());
    EXPECT_FALSE ((bool) s.node ("gain2")->getValueTree()[PropertyIds::Bypassed]);

    // Empty selections.
    s.select ({});
    // With nothing selected, delete and lock still report the action as handled, while fold,
    // bypass and copy report that they did nothing. These results are fixed per action and do not
    // follow one common rule.
    EXPECT_TRUE (GA::deleteSelection (*s.graph));
    EXPECT_FALSE (GA::foldSelection (*s.graph));
    EXPECT_FALSE (GA::toggleBypass (*s.graph));
    EXPECT_FALSE (GA::copySelection (*s.graph));
    EXPECT_TRUE (GA::toggleLock (*s.graph));

    // One delete of two nodes is one undo step that brings both back.
    um.beginNewTransaction();
    // The transaction begun just before separates the delete from the earlier steps, so a single
    // undo takes back the delete and nothing else.
    s.select ({ "gain1", "gain2" });
    EXPECT_TRUE (GA::deleteSelection (*s.graph));
    // A deleted node is recognised by its tree having no parent, since the id lookup still returns
    // the node object.
    EXPECT_FALSE (s.node ("gain1")->getValueTree().getParent().isValid());
    EXPECT_FALSE (s.node ("gain2")->getValueTree().getParent().isValid());
    EXPECT_EQ (s.network->getSelection().getNumSelected(), 0);
    EXPECT_TRUE (GA::undoLastAction (*s.graph));
    EXPECT_TRUE (s.node ("gain1")->getValueTree().getParent().isValid());
    EXPECT_TRUE (s.node ("gain2")->getValueTree().getParent().isValid());
    // The redo deletes both nodes again. That leaves a state in which a wrongly performed undo
    // would be visible.
    EXPECT_TRUE (GA::redoLastAction (*s.graph));

    // With undo disabled the action must refuse and leave the tree alone: gain1 stays without a
    // parent although the delete was recorded earlier.
    s.network->setUndoEnabled (false);
    EXPECT_FALSE (GA::undoLastAction (*s.graph));
    EXPECT_FALSE (s.node ("gain1")->getValueTree().getParent().isValid());
}

TEST (GraphActions, CopyTakesTheFirstSelectedNodeButLeavesTheClipboardAlone)
{
    ShownGraph s;
    // A known text goes to the system clipboard first. If the copy wrote there, the text would be
    // different afterwards.
    juce::SystemClipboard::copyTextToClipboard ("kept");
    s.select ({ "chain2", "gain2" });
    EXPECT_TRUE (GA::copySelection (*s.graph));
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "kept");
}

TEST (GraphActions, CommentsCablesAndErrors)
{
    ShownGraph s;
    EXPECT_TRUE (GA::toggleComments (*s.graph));
    EXPECT_TRUE ((bool) s.network->getValueTree()[PropertyIds::ShowComments]);
    // The network is fresh and this is the first action on it, so an empty history shows that the
    // comment switch is written past the undo manager. Any undoable step placed before this line
    // would spoil the check.
    EXPECT_FALSE (s.network->getUndoManager()->canUndo());

    // The two displays start differently: cables are shown at first, so one toggle hides them,
    // while the signal display is off and one toggle turns it on.
    EXPECT_TRUE (GA::toggleCableDisplay (*s.graph));
    EXPECT_FALSE (s.graph->isShowingCables());
    EXPECT_TRUE (GA::toggleSignalDisplay (*s.graph));
    EXPECT_TRUE (s.network->isSignalDisplayEnabled());

    // An erroneous container and a child of it: the container only.
    for (auto id : { "gain3", "chain2", "gain2" })
        s.network->getErrorHandler().addError (s.node (id), Error{ Error::CloneMismatch, 0, 0 }, "broken");

    // gain1 has no error and is selected beforehand, so the result also shows that the old
    // selection is replaced. gain3 drops out because its container chain2 is selected as well.
    s.select ({ "gain1" });
    EXPECT_TRUE (GA::selectNodesWithError (*s.graph));
    EXPECT_EQ (s.selectedIds().joinIntoString (" "), "chain2 gain2");
}

TEST (GraphActions, NodePropertiesWithoutSelectionShowTheNetworksOwn)
{
    ShownGraph s;
    runActionLoop (50);
    // The result is false although a popup opens: it tells whether a node was selected, not
    // whether something is shown. With gain1 selected below, the same call returns true.
    EXPECT_FALSE (GA::showNodeProperties (*s.graph));

    auto* popup = s.viewport->getOverlayPopup();
    ASSERT_NE (popup, nullptr);
    ASSERT_NE (popup->getContent(), nullptr);
    EXPECT_EQ (popup->getContent()->getName(), "Edit Network Properties");

    // The network's own rows, without ID and FactoryPath and without node properties.
    auto* editor = dynamic_cast<PropertyEditor*> (popup->getContent());
    ASSERT_NE (editor, nullptr);
    // An empty panel would let the loop below pass without checking anything, so at least one row
    // is required first.
    ASSERT_GT (editor->getPanel().getNumRows(), 0);

    for (int i = 0; i < editor->getPanel().getNumRows(); ++i)
    {
        const auto* row = editor->getPanel().getRow (i);
        EXPECT_NE (row->getName(), "ID");
        EXPECT_NE (row->getName(), "FactoryPath");
        EXPECT_EQ (dynamic_cast<const NodePropertyComponent*> (row), nullptr) << row->getName();
    }

    s.select ({ "gain1" });
    EXPECT_TRUE (GA::showNodeProperties (*s.graph));
}

TEST (GraphActions, TheCreationPopupOpensAfterTheSelectedNodeOrInsideTheSelectedContainer)
{
    ShownGraph s;
    s.viewport->setSize (1600, 1000);
    runActionLoop (50);

    // The node the popup creates, at the place it was opened for.
    auto createThroughPopup = [&]
    {
        // Reports false when there is no overlay or when it holds something else, so the caller's
        // assertion stops the test before the child lists are compared.
        auto* holder = s.viewport->getOverlayPopup();
        auto* popup = holder != nullptr ? dynamic_cast<KeyboardPopup*> (holder->getContent()) : nullptr;

        if (popup == nullptr)
            return false;

        popup->addNode ("core.gain");
        // Lets the work started by the popup finish before the trees are read.
        runActionLoop (100);
        // Passing no content closes the overlay. Each step then sees only the popup it opened
        // itself, and the last check can expect none at all.
        s.viewport->showInOverlay (nullptr, {});
        return true;
    };

    // Lists factory paths instead of ids, so the test need not know the id the new node receives.
    // For chain1, a node put at the end would read "core.gain container.chain core.gain", which
    // differs from the expected order.
    auto childIds = [&] (const char* id)
    {
        juce::StringArray ids;

        for (auto c : s.node (id)->getValueTree().getChildWithName (PropertyIds::Nodes))
            ids.add (c[PropertyIds::FactoryPath].toString());

        return ids.joinIntoString (" ");
    };

    // After a plain node: right behind it in its container.
    s.select ({ "gain1" });
    EXPECT_TRUE (GA::showCreateNodePopup (*s.graph));
    ASSERT_TRUE (createThroughPopup());
    EXPECT_EQ (childIds ("chain1"), "core.gain core.gain container.chain");

    // A selected container takes the new node at its end.
    s.select ({ "chain2" });
    EXPECT_TRUE (GA::showCreateNodePopup (*s.graph));
    ASSERT_TRUE (createThroughPopup());
    // chain2 has grown from one gain to two. The unchanged list of chain1 on the next line shows
    // that the node went into the selected container and not behind it.
    EXPECT_EQ (childIds ("chain2"), "core.gain core.gain");
    EXPECT_EQ (childIds ("chain1"), "core.gain core.gain container.chain");

    // The network's root is no target: without a hovered insert position no popup opens.
    s.select ({ "net" });
    // The action counts as handled even though it opens nothing, so the missing popup is checked
    // separately.
    EXPECT_TRUE (GA::showCreateNodePopup (*s.graph));
    EXPECT_EQ (s.viewport->getOverlayPopup(), nullptr);
}

TEST (GraphActions, TheCreationPopupsHelpPageLiesBelowTheDocumentationAddress)
{
    // The base address is global to the process. It is kept here so that it can be put back for
    // the tests that run later.
    const auto previous = vezu::DocumentationSettings::getBaseAddress();
    vezu::DocumentationSettings::setBaseAddress ("https://docs.example.com/");

    ShownGraph s;
    runActionLoop (50);
    s.select ({ "gain1" });
    EXPECT_TRUE (GA::showCreateNodePopup (*s.graph));

    auto* holder = s.viewport->getOverlayPopup();
    auto* popup = holder != nullptr ? dynamic_cast<KeyboardPopup*> (holder->getContent()) : nullptr;
    // Restored before the first assertion, because a failed ASSERT leaves the test at once and
    // would keep the changed address. The popup still gives the changed address further down, so
    // it must have taken it over when it was opened.
    vezu::DocumentationSettings::setBaseAddress (previous);
    ASSERT_NE (popup, nullptr);

    // The address the help button and F1 open.
    popup->setSearchText ("core.gain");
    // The factory path supplies the last parts of the page's path: the dot in "core.gain" becomes
    // a folder separator, giving core/gain.html.
    EXPECT_EQ (popup->getHelpURL().toString (false), "https://docs.example.com/radedodade/list/core/gain.html");
    s.viewport->showInOverlay (nullptr, {});
}

TEST (GraphActions, APlainClickInAContainerOpensTheCreationPopupAtTheHoveredPlace)
{
    ShownGraph s;
    s.viewport->setSize (1600, 1000);
    runActionLoop (50);

    juce::Array<ContainerComponent*> containers;
    // Collects the container boxes in the graph. The one for chain2 is then found by comparing
    // node pointers, so the test does not depend on the order of the list.
    GraphLookup::collectVisibleComponentsOfClass (containers, s.graph);
    ContainerComponent* chain2 = nullptr;

    for (auto* c : containers)
        if (c->getNode() == s.node ("chain2"))
            chain2 = c;

    ASSERT_NE (chain2, nullptr);

    // Hovering the place after gain3, then a click there: the popup inserts at that place.
    const auto place = chain2->getInsertRuler (1).getCentre().toFloat();
    // Insert positions count the gaps between children. With gain3 as the only child, 0 lies
    // before it and 1 after it, and the ruler's centre must map back to the same number.
    ASSERT_EQ (chain2->getInsertPosition (place.toInt()), 1);
    // The move has to come before the click, as with a real mouse: it records the hovered insert
    // position from which the popup gets its place.
    chain2->mouseMove (vezu::test::mouseEventWith (*chain2, {}, place, place, false));
    ASSERT_EQ (chain2->getHoverInsertPosition(), 1);

    const juce::ModifierKeys click (juce::ModifierKeys::leftButtonModifier);
    chain2->mouseDown (vezu::test::mouseEventWith (*chain2, click, place, place, false));
    // A plain left click must open the popup and not begin a lasso selection.
    EXPECT_FALSE (chain2->isLassoActive());
    auto* holder = s.viewport->getOverlayPopup();
    ASSERT_NE (holder, nullptr);
    auto* popup = dynamic_cast<KeyboardPopup*> (holder->getContent());
    ASSERT_NE (popup, nullptr);

    popup->addNode ("core.gain");
    runActionLoop (100);
    const auto nodes = s.node ("chain2")->getValueTree().getChildWithName (PropertyIds::Nodes);
    // Two children with gain3 still at index 0 mean that the new node sits at index 1, the hovered
    // position.
    ASSERT_EQ (nodes.getNumChildren(), 2);
    EXPECT_EQ (nodes.getChild (0)[PropertyIds::ID].toString(), "gain3");
    s.viewport->showInOverlay (nullptr, {});
}

TEST (GraphActions, InParameterListModeAClickOnAnEnabledKnobListsOrUnlistsItsParameter)
{
    ShownGraph s;
    s.viewport->setSize (1600, 1000);
    runActionLoop (50);

    juce::Array<ParameterSlider*> knobs;
    GraphLookup::collectVisibleComponentsOfClass (knobs, s.graph);
    ParameterSlider* knob = nullptr;

    // Knobs without a parameter are skipped before the node and the parameter id are compared.
    for (auto* k : knobs)
        if (k->getParameter() != nullptr && k->getParameter()->getParentNode() == s.node ("gain2") &&
            k->getParameter()->getId() == "Gain")
            knob = k;

    ASSERT_NE (knob, nullptr);
    auto* parameter = knob->getParameter();
    const auto centre = knob->getLocalBounds().getCentre().toFloat();
    const juce::ModifierKeys click (juce::ModifierKeys::leftButtonModifier);
    // A whole click: press and release at the same point, with no drag between them that could
    // change the value.
    const auto press = [&]
    {
        knob->mouseDown (vezu::test::mouseEventWith (*knob, click, centre, centre, false));
        knob->mouseUp (vezu::test::mouseEventWith (*knob, click, centre, centre, false));
    };

    press();
    EXPECT_FALSE (parameter->isInParameterList()) << "outside the mode a click is the knob's own";

    ASSERT_TRUE (GA::toggleParameterListMode (*s.graph));
    // In the mode each click flips the entry, so the first one lists the parameter and the second
    // removes it again.
    press();
    EXPECT_TRUE (parameter->isInParameterList());
    press();
    EXPECT_FALSE (parameter->isInParameterList());

    // The parameter is unlisted at this point, so a click that wrongly worked on a disabled knob
    // would show as a listed parameter.
    knob->setEnabled (false);
    press();
    EXPECT_FALSE (parameter->isInParameterList()) << "a driven knob is not listed";
    knob->setEnabled (true);

    // Lists the parameter once more and then leaves the mode. The script must still name it, so
    // the entry outlives the mode.
    press();
    GA::toggleParameterListMode (*s.graph);
    EXPECT_TRUE (GA::createParameterListScript (*s.network).contains ("\"gain2.Gain\""));
}

TEST (GraphActions, TheWrapMenuOffersEveryWrapAndANetworkOnlyForANodeThatCanBecomeOne)
{
    ShownGraph s;
    // Each entry is the item's id, a space and its text, in the order of the menu. The ids do not
    // rise in that order, and the choice is handled by id, so a moved item must keep its number.
    const char* const expected[] = { "8 Wrap into DSP Network",
                                     "9 Wrap into chain",
                                     "12 Wrap into frame processing container",
                                     "11 Wrap into multichannel container",
                                     "10 Wrap into split container",
                                     "13 Wrap into fix32 container",
                                     "16 Wrap into clone container",
                                     "14 Wrap into midichain container",
                                     "15 Wrap into nomidi container",
                                     "17 Wrap into soft bypass container",
                                     "18 Wrap into 4x oversample container",
                                     "7 Replace local cable connections" };

    // One row of the table: the id of the first selected node, or null for an empty selection, and
    // whether the network entry should be enabled.
    struct Case
    {
        const char* firstSelected;
        bool networkEnabled;
    };

    // A chain can become a network of its own; a plain node cannot, nor can nothing.
    const Case cases[] = { { nullptr, false }, { "gain1", false }, { "chain1", true } };

    for (const auto& c : cases)
    {
        auto m = GA::createWrapMenu (c.firstSelected != nullptr ? s.node (c.firstSelected) : nullptr);
        int i = 0;

        // The iterator visits separators too, so one added to the menu would count as an entry and
        // fail the comparison.
        for (juce::PopupMenu::MenuItemIterator it (m); it.next(); ++i)
        {
            const auto& item = it.getItem();
            // Stops before the index runs past the expected list. This 12, the one after the loop
            // and the list have to change together when an entry is added.
            ASSERT_LT (i, 12);
            EXPECT_EQ (juce::String (item.itemID) + " " + item.text, expected[i]);
            // Only the first entry depends on the selected node; the other eleven stay enabled
            // even when nothing is selected.
            EXPECT_EQ (item.isEnabled, i == 0 ? c.networkEnabled : true) << item.text;
            EXPECT_FALSE (item.isTicked);
        }

        // Catches a menu that ends too early, which the checks inside the loop cannot notice.
        EXPECT_EQ (i, 12);
    }
}

TEST (GraphActions, TheWrapChoiceGoesToTheFirstShowingBoxOfASelectedNode)
{
    ShownGraph s;
    s.viewport->setSize (500, 300); // cramped: the property editor opens beside its box
    runActionLoop (50);

    // Where the property editor opens tells which box took the choice.
    auto openedAt = [&] (juce::StringArray selection)
    {
        // Closes the popup of the previous call, so its bounds cannot be taken for those of the
        // new one.
        s.viewport->showInOverlay (nullptr, {});
        s.select (selection);
        // The choice is sent straight to the graph as an id, without opening a menu and waiting
        // for a click.
        GA::sendWrapChoice (*s.graph, GA::editProperties);
        auto* popup = s.viewport->getOverlayPopup();
        EXPECT_TRUE (popup != nullptr && popup->getContent() != nullptr &&
                     popup->getContent()->getName() == "Edit Properties")
            << selection.joinIntoString (" ");
        return popup != nullptr ? popup->getBounds() : juce::Rectangle<int>();
    };

    const auto atGain1 = openedAt ({ "gain1" });
    const auto atGain2 = openedAt ({ "gain2" });
    // If both editors opened at the same place, the comparison below could not tell which box was
    // used.
    EXPECT_NE (atGain1, atGain2);

    // gain2 was selected first, but gain1's box comes first in the graph: it takes the choice.
    EXPECT_EQ (openedAt ({ "gain2", "gain1" }), atGain1);

    // A dismissed menu's 0 reaches the box too, and does nothing there.
    s.viewport->showInOverlay (nullptr, {});
    // gain2 and gain1 are still selected from the last call, so a box is there to receive the 0.
    GA::sendWrapChoice (*s.graph, 0);
    EXPECT_EQ (s.viewport->getOverlayPopup(), nullptr);
}

TEST (GraphActions, NodeDataFromAValueReplacesTheFirstNodesTreeWithUndo)
{
    ShownGraph s;
    // A ValueTree is a handle to shared data, so this variable shows every later change to the
    // node without being fetched again.
    auto gain1 = s.node ("gain1")->getValueTree();
    // The XML text serves as a snapshot: comparing strings covers all properties and children at
    // once.
    const auto before = gain1.toXmlString();

    // Starts from a copy of gain1's own data, so the two properties set below are the only
    // differences and the node's id stays the same.
    auto description = vezu::ValueTreeConverters::convertValueTreeToDynamicObject (gain1.createCopy());
    description.getDynamicObject()->setProperty (PropertyIds::Folded, true);
    description.getDynamicObject()->setProperty (PropertyIds::Comment, "from a value");

    // The callable holds its target nodes and gets the data later. Both gains are passed so that
    // the test can show that only the first is changed.
    const GA::ApplyNodeDataFromVar toGain1{ { s.node ("gain1"), s.node ("gain2") } };

    // What is no array of node objects, and a first node that is gone, leave every tree alone.
    const juce::var unusable[] = { description, juce::var(), juce::var (juce::Array<juce::var>()),
                                   juce::var (juce::Array<juce::var> ({ 5 })) };

    // The four values are a bare node object without its array, nothing at all, an empty array and
    // an array whose first element is a number.
    for (const auto& v : unusable)
    {
        toGain1 (v);
        EXPECT_EQ (gain1.toXmlString(), before) << juce::JSON::toString (v, true);
    }

    // The second element is a plain string. It must neither be applied to gain2 nor make the whole
    // value unusable.
    const juce::var wrapped (juce::Array<juce::var> ({ description, juce::var ("ignored") }));
    GA::ApplyNodeDataFromVar{ { nullptr, s.node ("gain2") } }(wrapped);
    EXPECT_EQ (gain1.toXmlString(), before);

    // The first element reaches the first node only, in one undoable step.
    const auto gain2Before = s.node ("gain2")->getValueTree().toXmlString();
    // A new transaction makes the whole replacement one step, so the single undo at the end has to
    // bring back the exact XML.
    s.network->getUndoManager()->beginNewTransaction();
    toGain1 (wrapped);

    EXPECT_TRUE ((bool) gain1[PropertyIds::Folded]);
    EXPECT_EQ (gain1[PropertyIds::Comment].toString(), "from a value");
    EXPECT_EQ (gain1[PropertyIds::ID].toString(), "gain1");
    // The child count is compared with the snapshot's. It would differ if the new children were
    // added to the old ones or left out.
    EXPECT_EQ (gain1.getNumChildren(), juce::ValueTree::fromXml (before).getNumChildren());
    EXPECT_EQ (s.node ("gain2")->getValueTree().toXmlString(), gain2Before);

    ASSERT_TRUE (s.network->getUndoManager()->undo());
    EXPECT_EQ (gain1.toXmlString(), before);
}

//==============================================================================
TEST (GraphActions, FoldingTheUnselectedKeepsTheSelectionsFamilyOpen)
{
    ShownGraph s;
    // gain3 is folded beforehand, so the test can tell that a node inside the selected container
    // is actively unfolded and not just left as it was.
    s.node ("gain3")->getValueTree().setProperty (PropertyIds::Folded, true, nullptr);
    s.select ({ "chain2" });
    EXPECT_TRUE (GA::foldUnselectedNodes (*s.graph));

    EXPECT_FALSE (s.folded ("chain1")); // an ancestor
    EXPECT_FALSE (s.folded ("chain2"));
    EXPECT_FALSE (s.folded ("gain3")); // a descendant
    EXPECT_TRUE (s.folded ("gain1"));
    EXPECT_TRUE (s.folded ("gain2"));
    // The root is passed over completely: it does not even get the property with the value false.
    EXPECT_FALSE (s.network->getRootNode()->getValueTree().hasProperty (PropertyIds::Folded));

    // Reset unfolds every used node, also the ones folded by hand.
    s.node ("gain3")->getValueTree().setProperty (PropertyIds::Folded, true, nullptr);
    EXPECT_TRUE (GA::resetZoom (*s.graph));
    EXPECT_TRUE (s.viewport->isSwappingContent());

    // The flags are already cleared here, before the message loop has run, although the view's
    // transition is still going on.
    for (auto id : { "chain1", "chain2", "gain1", "gain2", "gain3" })
        EXPECT_FALSE (s.folded (id)) << id;

    // Gives the transition time to end, so the flag for swapping content must be off afterwards.
    runActionLoop (600);
    EXPECT_FALSE (s.viewport->isSwappingContent());
}

// The number includes the root, which is why the loop starts at 1: 31 gives the root and gain1 to
// gain30, and 1 gives the root alone.
DspNetwork::Ptr networkOfGains (int numNodes)
{
    juce::Array<juce::ValueTree> gains;

    for (int i = 1; i < numNodes; ++i)
        gains.add (makeNode ("gain" + juce::String (i), "core.gain"));

    return new DspNetwork (makeNetwork ("net", gains));
}

TEST (GraphActions, ZoomingOntoTheSelectionKeepsTheMacroKnobsInEditModeInView)
{
    auto network = networkOfGains (7);
    // A macro parameter for the root, put into the tree before the graph is shown so that the
    // root's box has one knob from the start.
    juce::ValueTree p (PropertyIds::Parameter);
    p.setProperty (PropertyIds::ID, "P", nullptr);
    p.setProperty (PropertyIds::MinValue, 0.0, nullptr);
    p.setProperty (PropertyIds::MaxValue, 1.0, nullptr);
    p.setProperty (PropertyIds::Value, 0.5, nullptr);
    network->getRootNode()->getParameterTree().appendChild (p, nullptr);
    network->getRootNode()->getValueTree().setProperty (PropertyIds::ShowParameters, true, nullptr);

    ShownGraph s (network);
    runActionLoop (50);
    auto* root = dynamic_cast<ContainerComponent*> (GA::findNodeComponent (*s.graph, s.network->getRootNode()));
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getParameterComponent().getSliders().size(), 1);
    auto* knob = dynamic_cast<MacroParameterSlider*> (root->getParameterComponent().getSliders()[0]);
    ASSERT_NE (knob, nullptr);
    // gain6 is the last of the six nodes, far enough from the root's knobs for a zoom onto it to
    // push them out of view.
    auto* box = GA::findNodeComponent (*s.graph, s.node ("gain6"));
    ASSERT_NE (box, nullptr);

    // True only if the whole component, converted to the viewport's coordinates, lies inside the
    // viewport. A partly visible one does not count.
    auto inView = [&s] (juce::Component& c)
    { return s.viewport->getLocalBounds().contains (s.viewport->getLocalArea (&c, c.getLocalBounds())); };

    s.select ({ "gain6" });
    GA::zoomToSelection (*s.graph);
    // The zoom for the node alone, as the reference: it must be smaller once the knob has to fit
    // in as well, and the same again when the knob is hidden.
    const auto nodeZoom = s.viewport->getZoomFactor();
    EXPECT_TRUE (inView (*box));
    EXPECT_FALSE (inView (*knob));

    knob->setEditEnabled (true);
    GA::zoomToSelection (*s.graph);
    // A larger area has to fit into the same view, so the factor goes down.
    EXPECT_LT (s.viewport->getZoomFactor(), nodeZoom);
    EXPECT_TRUE (inView (*box));
    EXPECT_TRUE (inView (*knob));

    // A knob in edit mode that is not shown does not count.
    knob->setVisible (false);
    GA::zoomToSelection (*s.graph);
    EXPECT_FLOAT_EQ (s.viewport->getZoomFactor(), nodeZoom);
}

TEST (GraphActions, FoldingZoomsAtOnceAboveThirtyNodesAndAfterATransitionUpToThirty)
{
    // The two sides of the limit: 31 nodes must zoom inside the call, 30 must go through the
    // transition.
    for (const auto numNodes : { 31, 30 })
    {
        SCOPED_TRACE (numNodes);
        ShownGraph s (networkOfGains (numNodes));
        runActionLoop (50);
        // Sets a known starting zoom, so that staying at 1 and rising above 1 can be told apart.
        s.viewport->applyZoom (1.0f);
        s.select ({ "gain2" });

        // Taken before the call, so the measured time is never shorter than the time since the
        // call. A reading under 300 ms by this clock is therefore surely early enough.
        const auto before = juce::Time::getMillisecondCounterHiRes();
        EXPECT_TRUE (GA::foldUnselectedNodes (*s.graph));
        const auto zoomAfterCall = s.viewport->getZoomFactor();

        if (numNodes > 30)
        {
            EXPECT_FALSE (s.viewport->isSwappingContent());
            EXPECT_GT (zoomAfterCall, 1.0f);
            continue;
        }

        EXPECT_TRUE (s.viewport->isSwappingContent());
        EXPECT_FLOAT_EQ (zoomAfterCall, 1.0f);
        // Every look made less than 300 ms after the call still sees zoom 1; a slow machine
        // makes fewer such looks, never a wrong one.
        while (s.viewport->isSwappingContent() && juce::Time::getMillisecondCounterHiRes() - before < 5000.0)
        {
            // The zoom is read before the clock. If the clock then still shows less than 300 ms,
            // the zoom was read within that time too, even if the thread was held up in between.
            const auto zoom = s.viewport->getZoomFactor();

            if (juce::Time::getMillisecondCounterHiRes() - before < 300.0)
            {
                EXPECT_FLOAT_EQ (zoom, 1.0f) << "not before 300 ms";
            }

            // The transition moves on only while messages are delivered; the short step gives many
            // looks at it.
            runActionLoop (10);
        }

        // Also fails if the loop above gave up after its five seconds with the transition still
        // running.
        EXPECT_FALSE (s.viewport->isSwappingContent());
        EXPECT_GT (s.viewport->getZoomFactor(), 1.0f);
    }
}

TEST (GraphActions, ZoomStepsStopAtTheirLimits)
{
    ShownGraph s;
    // Starts at the upper limit, where a step in must report false and a step out must still work.
    s.viewport->applyZoom (s.viewport->getMaxZoomFactor());
    EXPECT_FALSE (GA::zoomIn (*s.graph));
    EXPECT_TRUE (GA::zoomOut (*s.graph));
    s.viewport->applyZoom (0.25f);
    EXPECT_FALSE (GA::zoomOut (*s.graph));
    EXPECT_TRUE (GA::zoomIn (*s.graph));
    // One step multiplies the zoom by 1.1, so from the lower limit 0.25 it reaches 0.275.
    EXPECT_NEAR (s.viewport->getZoomFactor(), 0.275f, 1.0e-5f);
}

TEST (GraphActions, UpAndDownWalkTheTreeOrder)
{
    ShownGraph s;
    const juce::KeyPress up (juce::KeyPress::upKey), down (juce::KeyPress::downKey);

    // One key press: the selected node, the direction, the one folded container or an empty
    // string, whether the key is handled, and the node selected afterwards. An unhandled key
    // leaves the selection as it was.
    struct Case
    {
        const char* from;
        bool up;
        const char* folded;
        bool handled;
        const char* to;
    };

    const Case cases[] = {
        { "gain1", true, "", true, "chain1" },        // the first child goes to its container
        { "gain2", true, "", true, "chain2" },        // the last node of the container before
        { "chain1", false, "", true, "gain1" },       // into an open container
        { "chain2", false, "chain2", true, "gain2" }, // a folded container is stepped over ... one level up
        { "gain3", false, "", false, "gain3" },       // one level up only: chain2 is chain1's last
        { "gain2", false, "", false, "gain2" },       // nothing after the last node of the root
        { "gain1", false, "", true, "chain2" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + (c.up ? " up" : " down"));

        // Writes the folded state of all five nodes in each round, true only for the one named in
        // the row, so no case inherits the state of the one before.
        for (auto id : { "chain1", "chain2", "gain1", "gain2", "gain3" })
            s.node (id)->getValueTree().setProperty (PropertyIds::Folded, juce::String (c.folded) == id, nullptr);

        s.select ({ c.from });
        EXPECT_EQ (GA::selectNeighbourNode (*s.graph, c.up ? up : down), c.handled);
        EXPECT_EQ (s.selectedIds(), juce::StringArray (c.to));
    }

    // With two nodes selected there is no single starting point, so the key is left unhandled.
    s.select ({ "gain1", "gain2" });
    EXPECT_FALSE (GA::selectNeighbourNode (*s.graph, down));

    // Going to a node hidden in a folded container opens the way to it.
    for (auto id : { "chain1", "chain2" })
        s.node (id)->getValueTree().setProperty (PropertyIds::Folded, true, nullptr);

    // gain3 comes first in the selection and lies inside two folded containers. Both have to open,
    // and gain2 drops out of the selection.
    s.select ({ "gain3", "gain2" });
    EXPECT_TRUE (GA::goToSelectedNode (*s.graph));
    EXPECT_FALSE (s.folded ("chain1"));
    EXPECT_FALSE (s.folded ("chain2"));
    EXPECT_EQ (s.selectedIds(), juce::StringArray ("gain3"));
}

//==============================================================================
TEST (GraphBookmarks, StoreReplaceAndUndo)
{
    ShownGraph s;
    auto& um = *s.network->getUndoManager();
    // Looks the list up again on each call, because storing can create it and undo can remove it.
    auto bookmarks = [&] { return s.network->getValueTree().getChildWithName (PropertyIds::Bookmarks); };

    um.beginNewTransaction();
    s.select ({ "gain2", "gain1" });
    EXPECT_EQ (GA::storeBookmark (*s.network, "first"), 0);
    // The ids are joined by semicolons in selection order, so gain2 comes first although gain1
    // stands before it in the tree.
    EXPECT_EQ (bookmarks().getChild (0)[PropertyIds::Value].toString(), "gain2;gain1");

    um.beginNewTransaction();
    s.select ({});
    // The result is the bookmark's index. An empty selection is stored as well, with an empty
    // value, while an empty name is refused with -1.
    EXPECT_EQ (GA::storeBookmark (*s.network, "second"), 1);
    EXPECT_EQ (bookmarks().getChild (1)[PropertyIds::Value].toString(), "");
    // A new bookmark in the existing list is no step of its own to undo.
    EXPECT_EQ (um.getNumActionsInCurrentTransaction(), 0);
    EXPECT_EQ (GA::storeBookmark (*s.network, ""), -1);

    // A name that exists replaces that bookmark's nodes.
    um.beginNewTransaction();
    s.select ({ "chain2" });
    // The old index 0 comes back and the count stays at two, so the entry was changed in place.
    // This change is undoable, as the next undo shows.
    EXPECT_EQ (GA::storeBookmark (*s.network, "first"), 0);
    EXPECT_EQ (bookmarks().getNumChildren(), 2);
    EXPECT_EQ (bookmarks().getChild (0)[PropertyIds::Value].toString(), "chain2");

    um.undo();
    EXPECT_EQ (bookmarks().getChild (0)[PropertyIds::Value].toString(), "gain2;gain1");

    // Undo keeps the later bookmark; the next one takes the tree made for the first, with both.
    EXPECT_EQ (bookmarks().getNumChildren(), 2);
    // Storing the second bookmark recorded no action, so this undo goes back to the first
    // transaction. That one created the list, and removing it takes both bookmarks away.
    um.undo();
    EXPECT_FALSE (bookmarks().isValid());

    // The prompt gives the name.
    const auto ask = ContainerComponent::askForName;
    juce::String askedType;
    ContainerComponent::askForName = [&] (const juce::String& type, const juce::String&)
    {
        askedType = type;
        return juce::String ("asked");
    };
    EXPECT_EQ (GA::addBookmark (*s.network), 0);
    ContainerComponent::askForName = ask;
    EXPECT_EQ (askedType, "Bookmark");
    EXPECT_EQ (bookmarks().getChild (0)[PropertyIds::ID].toString(), "asked");
}

TEST (GraphBookmarks, ChoosingSelectsEachListedNodeOnceAndFoldsTheRest)
{
    ShownGraph s;

    GA::selectBookmarkedNodes (*s.graph, { "gain2", "gain2" });
    EXPECT_EQ (s.selectedIds(), juce::StringArray ("gain2"));
    // A repeated id counts once, at its first place, and the other ids keep the order of the list.
    GA::selectBookmarkedNodes (*s.graph, { "gain2", "gain2", "gain1" });
    EXPECT_EQ (s.selectedIds(), juce::StringArray ({ "gain2", "gain1" }));

    // A container and its child: the container only, with the child left open.
    GA::selectBookmarkedNodes (*s.graph, { "chain2", "gain3", "gone" });
    // gain3 is covered by its container and the unknown id "gone" is skipped, so neither appears
    // in the selection.
    EXPECT_EQ (s.selectedIds(), juce::StringArray ("chain2"));
    EXPECT_FALSE (s.folded ("gain3"));
    EXPECT_TRUE (s.folded ("gain2"));

    // Nothing left to select: the view is reset and everything unfolded.
    GA::selectBookmarkedNodes (*s.graph, { "gone" });
    EXPECT_EQ (s.network->getSelection().getNumSelected(), 0);
    // gain2 was folded by the call before, so this shows the reset and not just a starting state.
    EXPECT_FALSE (s.folded ("gain2"));
    EXPECT_TRUE (s.viewport->isSwappingContent());
}

//==============================================================================
TEST (ParameterListScript, GivesTheDataOrTheErrorAndStopsAnEndlessScript)
{
    juce::var value;
    auto r = GA::evaluateParameterListScript ("var data = { \"gain1.Gain\": -6.0 };", value);
    EXPECT_TRUE (r.wasOk()) << r.getErrorMessage();
    // The script hands over its result through a variable named data, and the object is read back
    // by the key "node.parameter".
    EXPECT_EQ ((double) value["gain1.Gain"], -6.0);

    r = GA::evaluateParameterListScript ("var other = 1;", value);
    EXPECT_TRUE (r.wasOk());
    // A script without that variable is no error. The value still held the object from the run
    // before, so it must have been cleared.
    EXPECT_TRUE (value.isVoid());

    r = GA::evaluateParameterListScript ("var data = ;", value);
    EXPECT_TRUE (r.failed());

    const auto start = juce::Time::getMillisecondCounter();
    // The loop never ends by itself, so the evaluation has to stop it. The five seconds below are
    // a generous upper bound, and the unsigned subtraction stays right even if the counter wraps
    // around.
    r = GA::evaluateParameterListScript ("while (true) {} var data = {};", value);
    EXPECT_TRUE (r.failed());
    EXPECT_TRUE (r.getErrorMessage().containsIgnoreCase ("time")) << r.getErrorMessage();
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 5000u);
}

} // namespace
} // namespace radedodade

namespace radedodade
{
namespace
{

// Unlike the tests above, this one loads a real network and shows it in the full editor with its
// menu bar, because the fit is measured against the canvas and not the whole window.
TEST (GraphActions, FittingTheRootZoomsOntoItWithATwentyPixelMargin)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto xml = juce::parseXML (juce::File (VEZU_PRODUCT_DIR).getChildFile ("Networks/script_fx2.xml"));
    ASSERT_NE (xml, nullptr);
    DspNetwork::Ptr network = new DspNetwork (juce::ValueTree::fromXml (*xml));
    ASSERT_NE (network->getRootNode(), nullptr);

    DspNetworkGraph::WrapperWithMenuBar editor (new DspNetworkGraph (network.get()));
    editor.setSize (1100, 700);
    editor.addToDesktop (0);
    editor.setVisible (true);
    runActionLoop (50);

    auto& graph = *editor.getGraph();
    auto& view = editor.getCanvas();
    // Starts the fit; the loop after it covers the usual length of the transition.
    EXPECT_TRUE (GA::resetZoom (graph));
    runActionLoop (600);

    auto* root = graph.getRootComponent();
    ASSERT_NE (root, nullptr);

    // The fit animates; on a busy machine it ends later than its nominal time, and a picture of
    // a zoom still moving differs in the thin lines of every icon.
    for (int i = 0; i < 50; ++i)
    {
        // Compares where the root lies in the view before and after 100 ms and stops once nothing
        // has moved. Fifty rounds limit the wait to about five seconds.
        const auto before = view.getLocalArea (root, root->getLocalBounds().toFloat());
        runActionLoop (100);

        if (view.getLocalArea (root, root->getLocalBounds().toFloat()) == before)
            break;
    }

    // The root with 20 pixels on each side fills the view at the zoom that fits it (within the
    // zoom limits), centred on the root's centre.
    const auto area = root->getBoundsInParent().expanded (20).toFloat();
    // The smaller ratio wins, so that both directions fit. For example, an area of 1040 x 640 in a
    // view of 1100 x 650 gives about 1.058 and 1.016, so the zoom is 1.016 unless a limit cuts it.
    const auto expected = juce::jlimit (
        0.25f, view.getMaxZoomFactor(),
        juce::jmin ((float) view.getWidth() / area.getWidth(), (float) view.getHeight() / area.getHeight()));
    EXPECT_NEAR (view.getZoomFactor(), expected, 0.005f);

    const auto shown = view.getLocalArea (root, root->getLocalBounds().toFloat());
    // Two pixels of tolerance cover the rounding of positions to whole pixels and the halved
    // integer sizes.
    EXPECT_NEAR (shown.getCentreX(), (float) (view.getWidth() / 2), 2.0f) << shown.toString();
    EXPECT_NEAR (shown.getCentreY(), (float) (view.getHeight() / 2), 2.0f) << shown.toString();

    // Its picture is taken of the hosted network, as a user sees it, in the product's tests.
    editor.removeFromDesktop();
}

} // namespace
} // namespace radedodade
