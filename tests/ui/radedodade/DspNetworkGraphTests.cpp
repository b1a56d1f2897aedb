// The graph of a small network: entering a container with its own undo history (the signal
// display it switches, the breadcrumbs), node headers (tooltip, title with the load, root
// buttons), the key bindings, and posted work that must not outlive the graph.

#include "radedodade/core/DspNetworkSelection.h"
#include "radedodade/core/PropertyIds.h"
#include "support/MessageLoop.h"
#include "support/XServerMouseButtons.h"
#include "support/radedodade/TestNodes.h"
#include "ui/look/GlobalVezuLookAndFeel.h"
#include "ui/look/VezuShapeButton.h"
#include "ui/radedodade/DefaultParameterNodeComponent.h"
#include "ui/radedodade/DspNetworkGraph.h"
#include "ui/radedodade/GraphActions.h"
#include "runtime/gui/TopLevelWindowWithKeyMappings.h"
#include "ui/widgets/ZoomableViewport.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

using testing::makeNetwork;
using testing::makeNode;

// Builds a container.chain tree around ready-made child trees. A ValueTree is a reference-counted
// handle, so passing the array copies handles and the very nodes passed in end up in the list. The
// null undo manager keeps this set-up out of every history.
juce::ValueTree makeChain (const juce::String& id, juce::Array<juce::ValueTree> children)
{
    auto c = makeNode (id, "container.chain");
    auto list = c.getOrCreateChildWithName (PropertyIds::Nodes, nullptr);

    for (auto& child : children)
        list.appendChild (child, nullptr);

    return c;
}

// The tests rely on this shape: the network root holds chain1 and then gain2, and chain1 holds
// gain1. The order matters for the arrow keys: the node before gain2 is a container, and chain1
// has no node before it. Changing an ID or the order breaks lookups and expectations further down.
DspNetwork::Ptr makeSmallNetwork()
{
    return new DspNetwork (makeNetwork (
        "net", { makeChain ("chain1", { makeNode ("gain1", "core.gain") }), makeNode ("gain2", "core.gain") }));
}

// Runs the message loop for a fixed time rather than until a condition holds. That suits checks
// that something does not happen, where there is no event to wait for.
void runLoop (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// A node made without a network, whose load can be set to a fixed number instead of being
// measured, so a percentage can be compared exactly.
struct Profiled : public testing::TestNode
{
    Profiled() : TestNode (nullptr, testing::makeNodeTree ("p")) {}

    void setLoad (double ms)
    {
        // 512 samples at 44100 Hz last 512 / 44100 = 11.61 ms, which is the time a load is set
        // against.
        prepare ({ 44100.0, 512, 2, nullptr });
        processingTime = ms;
    }
};

// Walks through one root change and its undo. The graph keeps root changes in an undo manager of
// its own, so going into a container never mixes with edits of the network.
TEST (DspNetworkGraph, EnteringAContainerIsAnUndoStepOfItsOwn)
{
    // Declared first and therefore destroyed last: the network and the graph below are torn down
    // while JUCE's message manager still exists. The graph in turn goes before the network it
    // shows.
    juce::ScopedJuceInitialiser_GUI gui;
    auto network = makeSmallNetwork();
    // Undo is on for the network too, so the empty history checked below means that nothing was
    // recorded there, not that recording was off.
    network->setUndoEnabled (true);
    DspNetworkGraph graph (network.get());

    auto* chain = network->getNodeWithId ("chain1");
    ASSERT_NE (chain, nullptr);
    EXPECT_TRUE (graph.isShowingRootNode());
    EXPECT_TRUE (graph.getBreadcrumbs().isEmpty());

    // The second argument records the change in the root history, the third asks for the animated
    // path. With false for the latter the new root can be checked on the next line.
    graph.setCurrentRootNode (chain, true, false);
    EXPECT_EQ (graph.getCurrentRootNode(), chain);
    EXPECT_EQ (graph.getRootUndoManager().getUndoDescription(), "show chain1 as root");
    EXPECT_EQ (graph.getRootUndoButtons().undoButton.getTooltip(), "show chain1 as root");
    EXPECT_TRUE (graph.getRootUndoButtons().isVisible());
    EXPECT_FALSE (network->getUndoManager()->canUndo());

    // Breadcrumbs from the shown container up to the network root; only the first has no arrow.
    ASSERT_EQ (graph.getBreadcrumbs().size(), 2);
    EXPECT_TRUE (graph.getBreadcrumbs()[0]->isCurrentRoot());
    EXPECT_EQ (graph.getBreadcrumbs()[1]->getNode(), network->getRootNode());
    EXPECT_EQ (graph.getBreadcrumbs()[0]->getTooltip(), "Show chain1 as root node");

    // Showing the root that is already shown must add nothing: the transaction still holds the one
    // action from the first call, not two.
    graph.setCurrentRootNode (chain, true, false);
    EXPECT_EQ (graph.getRootUndoManager().getNumActionsInCurrentTransaction(), 1);

    // Undo finishes through the animated path; without a viewport it finishes at once.
    graph.getRootUndoButtons().undoButton.triggerClick();
    // triggerClick only posts the click, so the loop has to run before the undo takes place. The
    // result is not used here because the next line checks the same condition.
    vezu::test::pumpUntil ([&] { return graph.isShowingRootNode(); });
    EXPECT_TRUE (graph.isShowingRootNode());
    EXPECT_TRUE (graph.getBreadcrumbs().isEmpty());
    EXPECT_FALSE (graph.getRootUndoButtons().isVisible());
    // The description moves from the undo button to the redo button, so the step can be taken
    // again.
    EXPECT_EQ (graph.getRootUndoButtons().redoButton.getTooltip(), "show chain1 as root");
}

// Sends real X button presses to a window, so the whole way from the window system to the graph is
// covered. Starting from chain1, back has to show the network root and forward chain1 again.
TEST (DspNetworkGraph, TheMousesBackAndForwardButtonsStepThroughTheRootHistoryAnywhereInTheGraph)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto network = makeSmallNetwork();
    network->setUndoEnabled (true);
    // Created with new and not deleted here, because the viewport takes the graph over. The raw
    // pointer is good for as long as the viewport lives.
    auto* graph = new DspNetworkGraph (network.get());
    vezu::ZoomableViewport viewport (graph);
    viewport.setSize (800, 600);
    // The presses go through the X display, so the viewport needs a native window of its own.
    viewport.addToDesktop (0);
    viewport.setVisible (true);

    auto* chain = network->getNodeWithId ("chain1");
    graph->setCurrentRootNode (chain, true, false);

    // Root changes fade the view out and in again: a press lands on the graph once it is back.
    const auto settle = [&]
    {
        vezu::test::pumpUntil ([&] { return !viewport.isSwappingContent(); }, 3000);
        // Runs in every case, even when the swap was already over and the wait above returned at
        // once.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    };

    settle();

    // Pressed on the graph's own area, and on a node's box inside it: the middle of the part the
    // viewport shows.
    const auto pressAt = [&] (juce::Component& c, unsigned int button)
    {
        // The graph can be larger than the viewport, which would put its own centre out of sight.
        // The bounds are converted to viewport coordinates and cut to the visible part before the
        // centre is taken.
        const auto shown = viewport.getLocalArea (&c, c.getLocalBounds()).getIntersection (viewport.getLocalBounds());
        auto* hit = viewport.getComponentAt (shown.getCentre());
        // Makes sure the press will land on the wanted component or a child of it. A failed ASSERT
        // in a lambda leaves only the lambda, so the test itself carries on with the next check.
        ASSERT_TRUE (hit == &c || c.isParentOf (hit));
        ASSERT_TRUE (vezu::test::pressXMouseButton (viewport, shown.getCentre(), button)) << "no X display";
    };

    struct Step
    {
        bool onBox;
        unsigned int button;
        bool showingRoot;
    };

    // Each row starts from the state the row before left. With chain1 shown, 8 goes back to the
    // network root and 9 forward to chain1, first on the graph's area and then on a box. Button 2
    // must change nothing, so chain1 stays.
    const Step steps[] = {
        { false, 8, true }, { false, 9, false }, { true, 8, true }, { true, 9, false }, { true, 2, false }
    };

    for (const auto& step : steps)
    {
        juce::Component* target = graph;

        if (step.onBox)
        {
            // Looked up again in every step, so no pointer to a box is kept across a root change.
            // gain1 sits inside chain1 and is therefore part of the graph under either root.
            target = DspNetworkGraph::Actions::findNodeComponent (*graph, network->getNodeWithId ("gain1"));
            ASSERT_NE (target, nullptr);
        }

        pressAt (*target, step.button);
        EXPECT_TRUE (vezu::test::pumpUntil ([&] { return graph->isShowingRootNode() == step.showingRoot; }, 3000))
            << "button " << step.button << (step.onBox ? " on a box" : " on the graph");
        settle();
    }

    // Matters most for the last step: its condition is true before the press, so a wrong root
    // change arriving late would only show here, after settle() has run the loop.
    EXPECT_EQ (graph->getCurrentRootNode(), chain);
    viewport.removeFromDesktop();
}

// The display goes on when a container is entered and off on return to the network root. A choice
// made by hand lasts only until the next root change.
TEST (DspNetworkGraph, TheShownRootSwitchesTheSignalDisplayWhateverWasChosenByHand)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto network = makeSmallNetwork();
    DspNetworkGraph graph (network.get());
    ASSERT_FALSE (network->isSignalDisplayEnabled());

    // The first two rows change the root without a choice by hand. In the third the display is
    // switched off by hand and entering chain1 turns it on; in the fourth it is switched on by
    // hand and the network root turns it off.
    const struct
    {
        const char* shown;      // null for the network root
        int chosenByHandBefore; // -1 for no choice
        bool signalDisplay;
    } steps[] = {
        { "chain1", -1, true },
        { nullptr, -1, false },
        { "chain1", 0, true },
        { nullptr, 1, false },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.shown != nullptr ? step.shown : "network root");

        if (step.chosenByHandBefore >= 0)
            network->setSignalDisplayEnabled (step.chosenByHandBefore == 1);

        // A null node stands for the network root, so the graph can be sent back without looking
        // the root up.
        graph.setCurrentRootNode (step.shown != nullptr ? network->getNodeWithId (step.shown) : nullptr, false, false);
        EXPECT_EQ (network->isSignalDisplayEnabled(), step.signalDisplay);
    }
}

// The width follows from the text, so a face or weight with other glyph widths would miss the
// exact pixel count.
TEST (DspNetworkGraph, ABreadcrumbIsSizedInTheBoldInterfaceFace)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto network = makeSmallNetwork();
    DspNetworkGraph graph (network.get());
    graph.setCurrentRootNode (network->getNodeWithId ("chain1"), false, false);

    ASSERT_EQ (graph.getBreadcrumbs().size(), 2);
    const auto& crumb = *graph.getBreadcrumbs()[0];
    EXPECT_EQ (crumb.getWidth(), 126);
    EXPECT_EQ (crumb.getHeight(), 32);
}

TEST (DspNetworkGraph, HeaderTooltipFollowsTheNameAndTheTitleShowsTheLoadWithoutTheDelay)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto network = makeSmallNetwork();
    auto* gain = network->getNodeWithId ("gain2");
    NodeComponent c (gain);

    // The name and the ID are the same here, so the ID is not repeated. Once the name differs, as
    // with "Volume" below, the tooltip adds the ID.
    EXPECT_EQ (c.getHeader().getTooltip(), "gain2, Type: core.gain");
    gain->getValueTree().setProperty (PropertyIds::Name, "Volume", nullptr);
    EXPECT_EQ (c.getHeader().getTooltip(), "Volume, ID: gain2, Type: core.gain");

    // 0.58 ms of an 11.6 ms block.
    NodeBase::Ptr p = new Profiled();
    dynamic_cast<Profiled*> (p.get())->setLoad (0.58);
    DspNetworkGraph graph (network.get());
    // addChildComponent does not take ownership, so the box is deleted by hand at the end, while
    // its node and the graph still exist.
    auto* box = new NodeComponent (p.get());
    graph.addChildComponent (box);
    EXPECT_EQ (box->getHeader().getTitle(), "p");
    // The load appears only while profiling is on: the same box showed the bare name one line
    // earlier. 0.58 / 11.61 = 0.04996, which is written as 5.0%.
    graph.setProfiling (true);
    EXPECT_EQ (box->getHeader().getTitle(), "p - 5.0%");

    // A sample delay is not part of the title: only the name, the poly mark and the load.
    for (const auto delay : { 1, 64 })
    {
        // Tried with the smallest delay and a larger one, so a title that shows a delay only above
        // some size would be caught as well.
        p->setSampleDelay (delay);
        EXPECT_EQ (box->getHeader().getTitle(), "p - 5.0%") << delay;
    }
    delete box;
}

// Compares the box of the shown root with that of an ordinary node, then uses the ordinary one to
// try the power button, F2 and the look of the rename editor.
TEST (DspNetworkGraph, TheShownRootHasNoPowerOrCloseButton)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto network = makeSmallNetwork();
    DspNetworkGraph graph (network.get());

    auto* rootBox = dynamic_cast<NodeComponent*> (graph.getRootComponent());
    ASSERT_NE (rootBox, nullptr);
    EXPECT_TRUE (rootBox->isGraphRoot());
    EXPECT_FALSE (rootBox->getHeader().powerButton.isVisible());
    EXPECT_FALSE (rootBox->getHeader().closeButton.isVisible());

    // The box is owned here and only added to the graph as a child. Being declared after the
    // graph, it is destroyed first and takes itself out of its parent.
    auto gainBox = createNodeComponent (network->getNodeWithId ("gain2"));
    graph.addAndMakeVisible (*gainBox);
    gainBox->setSize (200, 100);
    EXPECT_NE (dynamic_cast<DefaultParameterNodeComponent*> (gainBox.get()), nullptr);
    EXPECT_TRUE (gainBox->getHeader().powerButton.isVisible());
    EXPECT_TRUE (gainBox->getHeader().closeButton.isVisible());

    // The power button writes the bypass; F2 opens the rename editor.
    gainBox->getHeader().powerButton.triggerClick();
    // The click is posted, so the property changes only once the loop runs. The node is looked up
    // by ID and the stored value is read, not the state of the button.
    vezu::test::pumpUntil ([&]
                           { return (bool) network->getNodeWithId ("gain2")->getValueTree()[PropertyIds::Bypassed]; });
    EXPECT_TRUE ((bool) network->getNodeWithId ("gain2")->getValueTree()[PropertyIds::Bypassed]);
    EXPECT_TRUE (gainBox->keyPressed (juce::KeyPress (juce::KeyPress::F2Key)));
    ASSERT_NE (gainBox->getHeader().getRenameEditor(), nullptr);
    // Only the plain key opens the editor; with Shift held the box leaves the key unconsumed, so
    // something else may handle it.
    EXPECT_FALSE (gainBox->keyPressed (juce::KeyPress (juce::KeyPress::F2Key, juce::ModifierKeys::shiftModifier, 0)));

    // The rename editor has the engine's text-editor style.
    juce::TextEditor styled;
    // A second editor styled by the same function serves as the yardstick, so this test holds no
    // colours of its own and follows a change of the style.
    vezu::GlobalVezuLookAndFeel::applyTextEditorStyle (styled);
    auto& editor = *gainBox->getHeader().getRenameEditor();

    for (const auto id : { juce::TextEditor::textColourId, juce::TextEditor::backgroundColourId,
                           juce::TextEditor::highlightColourId, juce::TextEditor::outlineColourId })
        EXPECT_EQ (editor.findColour (id), styled.findColour (id)) << id;

    EXPECT_EQ (editor.getFont(), styled.getFont());
}

// A window with key mappings for the named commands. The graph looks for such a window above
// itself, so without one these commands have no keys. The keys are fixed here, which keeps the
// cases independent of any defaults.
struct KeyWindow : public juce::Component, public vezu::TopLevelWindowWithKeyMappings
{
    KeyWindow()
    {
        addShortcut (ShortcutIds::sn_deselect_all, "Deselect", juce::KeyPress (juce::KeyPress::escapeKey));
        addShortcut (ShortcutIds::sn_fold, "Fold", juce::KeyPress ('f'));
        addShortcut (ShortcutIds::sn_toggle_bypass, "Bypass", juce::KeyPress ('b'));
        addShortcut (ShortcutIds::sn_toggle_cables, "Cables", juce::KeyPress ('k'));
        addShortcut (ShortcutIds::sn_duplicate, "Duplicate", juce::KeyPress ('d', juce::ModifierKeys::ctrlModifier, 0));
        initialiseAllKeyPresses();
    }

    // Points the mappings at a file in the temporary directory, so a test run stays away from the
    // user's own key settings.
    juce::File getKeyPressSettingFile() const override
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("graph-keys.xml");
    }
};

// Calls keyPressed on the graph directly, so no keyboard focus is needed. The return value is
// checked along with the effect, because a key the graph does not consume has to remain available
// to others.
TEST (DspNetworkGraph, KeyBindings)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto network = makeSmallNetwork();
    network->setUndoEnabled (true);
    auto* graph = new DspNetworkGraph (network.get());
    // The window below is declared later and so destroyed first. It lets go of the viewport as a
    // child before this pointer deletes the viewport together with the graph.
    auto owner = std::make_unique<vezu::ZoomableViewport> (graph);
    auto* viewport = owner.get();
    viewport->setSize (800, 600);

    // Named commands need a window with key mappings above the graph.
    network->getSelection().selectOnly (network->getNodeWithId ("gain2"));
    // Without the window Escape is not consumed and the selection stays as it is. The same key
    // clears it in the first case below.
    EXPECT_FALSE (graph->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (network->getSelection().getNumSelected(), 1);

    KeyWindow window;
    window.addAndMakeVisible (*viewport);

    auto* gain2 = network->getNodeWithId ("gain2");
    auto* chain1 = network->getNodeWithId ("chain1");
    auto& selection = network->getSelection();
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;

    // before sets up the state, consumed is the expected return value of keyPressed and check
    // looks at the effect afterwards. The functions capture the locals above by reference, so
    // those have to outlive the table.
    struct Case
    {
        const char* what;
        juce::KeyPress key;
        std::function<void()> before;
        bool consumed;
        std::function<bool()> check;
    };

    // The order matters, since several rows build on the one before. Backspace takes gain2 out of
    // the tree, Ctrl+Z brings it back and Ctrl+Y removes it again, so later rows select chain1.
    // Ctrl+minus returns from the 1.1 that Ctrl+plus reached to 1.0. Bypass acts on the chain1
    // that the fold row selected. A deleted node is recognised by its tree having no parent.
    // Delete with an empty selection is consumed, while Ctrl+minus at 0.25 and folding nothing are
    // not.
    const Case cases[] = {
        { "Escape clears the selection", juce::KeyPress (juce::KeyPress::escapeKey),
          [&] { selection.selectOnly (gain2); }, true, [&] { return selection.getNumSelected() == 0; } },
        { "Delete with nothing selected", juce::KeyPress (juce::KeyPress::deleteKey), [&] { selection.deselectAll(); },
          true, [&] { return network->getNodeWithId ("gain2")->getValueTree().getParent().isValid(); } },
        { "Shift+Delete is no delete", juce::KeyPress (juce::KeyPress::deleteKey, shift, 0),
          [&] { selection.selectOnly (gain2); }, false,
          [&] { return network->getNodeWithId ("gain2")->getValueTree().getParent().isValid(); } },
        { "Up selects the last node of the container before", juce::KeyPress (juce::KeyPress::upKey),
          [&] { selection.selectOnly (gain2); }, true,
          [&] { return selection.isSelected (network->getNodeWithId ("gain1")); } },
        { "Up on the first node selects its container", juce::KeyPress (juce::KeyPress::upKey),
          [&] { selection.selectOnly (chain1); }, true,
          [&] { return selection.isSelected (network->getRootNode()) && selection.getNumSelected() == 1; } },
        { "Backspace deletes the selection", juce::KeyPress (juce::KeyPress::backspaceKey),
          [&] { selection.selectOnly (gain2); }, true, [&] { return !gain2->getValueTree().getParent().isValid(); } },
        { "Ctrl+Z undoes it", juce::KeyPress ('z', ctrl, 0), [] {}, true,
          [&] { return gain2->getValueTree().getParent().isValid(); } },
        { "Ctrl+Y redoes it", juce::KeyPress ('Y', ctrl, 0), [] {}, true,
          [&] { return !gain2->getValueTree().getParent().isValid(); } },
        { "Ctrl+plus zooms in", juce::KeyPress ('+', ctrl, 0), [&] { viewport->applyZoom (1.0f); }, true,
          [&] { return std::abs (viewport->getZoomFactor() - 1.1f) < 1.0e-4f; } },
        { "Ctrl+minus zooms out", juce::KeyPress ('-', ctrl, 0), [] {}, true,
          [&] { return std::abs (viewport->getZoomFactor() - 1.0f) < 1.0e-4f; } },
        { "Ctrl+minus stops at the least zoom", juce::KeyPress ('-', ctrl, 0), [&] { viewport->applyZoom (0.25f); },
          false, [&] { return viewport->getZoomFactor() == 0.25f; } },
        { "A plain letter", juce::KeyPress ('q'), [] {}, false, [] { return true; } },
        { "Fold the selection", juce::KeyPress ('f'), [&] { selection.selectOnly (chain1); }, true,
          [&] { return (bool) chain1->getValueTree()[PropertyIds::Folded]; } },
        { "Bypass the selection", juce::KeyPress ('b'), [] {}, true,
          [&] { return (bool) chain1->getValueTree()[PropertyIds::Bypassed]; } },
        { "Fold with nothing selected", juce::KeyPress ('f'), [&] { selection.deselectAll(); }, false,
          [] { return true; } },
        { "Cables", juce::KeyPress ('k'), [] {}, true, [&] { return !graph->isShowingCables(); } },
        { "Duplicate is taken", juce::KeyPress ('d', ctrl, 0), [] {}, true, [] { return true; } },
        { "Ctrl+C is taken and leaves the clipboard alone", juce::KeyPress ('c', ctrl, 0),
          [&]
          {
              // Something has to be selected; with an empty selection an untouched clipboard would
              // prove nothing.
              selection.selectOnly (chain1);
              juce::SystemClipboard::copyTextToClipboard ("kept");
          },
          true, [] { return juce::SystemClipboard::getTextFromClipboard() == "kept"; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.before();
        // EXPECT lets the remaining rows run after a failure, but a row that depends on the failed
        // one may then fail too, so read the first message first.
        EXPECT_EQ (graph->keyPressed (c.key), c.consumed);
        EXPECT_TRUE (c.check());
    }
}

// Each block starts some delayed work, destroys the graph before the work is due and then runs the
// loop. A callback that still used the graph would touch freed memory. The network is shared by
// all blocks and outlives every graph, so changes to it carry over from one block to the next.
TEST (DspNetworkGraph, PostedWorkDoesNotOutliveTheGraph)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto network = makeSmallNetwork();
    network->setUndoEnabled (true);

    // The delayed finish of an animated root change.
    {
        auto* graph = new DspNetworkGraph (network.get());
        auto viewport = std::make_unique<vezu::ZoomableViewport> (graph);
        viewport->setSize (400, 300);
        // The third argument selects the animated path, so the root change is still unfinished
        // when the viewport, and the graph with it, is destroyed on the next line.
        graph->setCurrentRootNode (network->getNodeWithId ("chain1"), true, true);
        viewport = nullptr;
        // Leaves the delayed finish time to come due after the graph has gone. There is nothing to
        // compare; getting through the loop is the check.
        runLoop (450);
    }

    // The rename commit, posted by Return, after the graph (and its header) went.
    {
        auto graph = std::make_unique<DspNetworkGraph> (network.get());
        auto box = createNodeComponent (network->getNodeWithId ("gain2"));
        graph->addAndMakeVisible (*box);
        box->setSize (200, 100);
        box->getHeader().showRenameEditor (true);
        auto* editor = box->getHeader().getRenameEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText ("renamed", juce::dontSendNotification);
        // The editor's own handler has run and posted the commit (the editor delivers Return
        // asynchronously itself, so the test calls the handler).
        editor->onReturnKey();
        // The box goes before its parent, and with it the header that posted the commit.
        box = nullptr;
        graph = nullptr;
        runLoop (150);
        // The pending commit is dropped along with its header rather than applied late: the name
        // is still the one the node began with.
        EXPECT_EQ (network->getNodeWithId ("gain2")->getValueTree()[PropertyIds::Name].toString(), "gain2");
    }

    // A breadcrumb click.
    {
        auto graph = std::make_unique<DspNetworkGraph> (network.get());
        graph->setCurrentRootNode (network->getNodeWithId ("chain1"), false, false);
        ASSERT_EQ (graph->getBreadcrumbs().size(), 2);
        // Index 1 is the network root, not the container shown now, so the click asks for a real
        // root change.
        auto* crumb = graph->getBreadcrumbs()[1];
        const auto p = crumb->getLocalBounds().getCentre().toFloat();
        // The same point serves as press and release position, with one click and no drag, so the
        // crumb sees a plain click. The handler is called directly and only the work it posts is
        // left for the loop.
        crumb->mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys(),
                                          0.0f, 0.0f, 0.0f, 0.0f, 0.0f, crumb, crumb, juce::Time::getCurrentTime(), p,
                                          juce::Time::getCurrentTime(), 1, false));
        graph = nullptr;
        runLoop (50);
    }

    // A node drag's end.
    {
        auto graph = std::make_unique<DspNetworkGraph> (network.get());
        // Called without a drag in progress; only the work it leaves for the loop matters here.
        graph->finishNodeDrag();
        graph = nullptr;
        runLoop (50);
    }

    // Rename committed while everything lives: the name is stored with undo.
    {
        auto graph = std::make_unique<DspNetworkGraph> (network.get());
        auto box = createNodeComponent (network->getNodeWithId ("gain2"));
        graph->addAndMakeVisible (*box);
        box->setSize (200, 100);
        box->getHeader().showRenameEditor (true);
        box->getHeader().getRenameEditor()->setText ("renamed", juce::dontSendNotification);
        // Escape keeps the typed text instead of discarding it: the checks below find "renamed"
        // stored and the editor closed.
        box->getHeader().getRenameEditor()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        runLoop (50);
        EXPECT_EQ (box->getHeader().getRenameEditor(), nullptr);
        EXPECT_EQ (network->getNodeWithId ("gain2")->getValueTree()[PropertyIds::Name].toString(), "renamed");
        EXPECT_EQ (box->getHeader().getTooltip(), "renamed, ID: gain2, Type: core.gain");
    }
}

// Follows one selection through a series of clicks: gain2; gain2 and chain1; the same two; gain2;
// nothing; gain1; gain2; nothing. Each step depends on the one before, so a new click has to fit
// into this order.
TEST (DspNetworkSelection, ClicksWithModifiers)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto network = makeSmallNetwork();
    auto& s = network->getSelection();
    auto* chain = network->getNodeWithId ("chain1");
    auto* gain1 = network->getNodeWithId ("gain1");
    auto* gain2 = network->getNodeWithId ("gain2");
    // commandModifier is Ctrl on Linux and Windows and the Command key on macOS.
    const juce::ModifierKeys none, shift (juce::ModifierKeys::shiftModifier), cmd (juce::ModifierKeys::commandModifier);

    network->addToSelection (gain2, none);
    EXPECT_TRUE (s.isSelected (gain2));
    // Shift adds to the selection, where a plain click replaces it.
    network->addToSelection (chain, shift);
    EXPECT_EQ (s.getNumSelected(), 2);
    network->addToSelection (gain1, shift); // its container is selected
    EXPECT_FALSE (s.isSelected (gain1));
    // A command click on a selected node takes just that node out, so gain2 stays selected for the
    // next step.
    network->addToSelection (chain, cmd);
    EXPECT_FALSE (s.isSelected (chain));
    network->addToSelection (gain2, none); // the only selected node: cleared
    EXPECT_EQ (s.getNumSelected(), 0);
    network->addToSelection (gain1, none);
    network->addToSelection (gain2, none);
    EXPECT_EQ (s.getNumSelected(), 1);
    EXPECT_TRUE (s.isSelected (gain2));
    network->deselect (gain2);
    EXPECT_EQ (s.getNumSelected(), 0);
}

} // namespace
} // namespace radedodade

#include "radedodade/ui/HelpManager.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"

namespace radedodade
{
namespace
{

TEST (DspNetworkGraph, ASmallNetworkIsDrawnAsItsReferenceImage)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto gain1 = makeNode ("gain1", "core.gain");
    // Set on the tree before the network is built from it, so the node has its comment and colour
    // from the start.
    gain1.setProperty (PropertyIds::Comment, "## Input\nThe level before the chain.", nullptr);
    gain1.setProperty (PropertyIds::NodeColour, "0xFF6688CC", nullptr);

    DspNetwork::Ptr network = new DspNetwork (makeNetwork ("net", { gain1, makeNode ("gain2", "core.gain") }));
    // Set before the graph is created, so the graph meets the comment expanded when it first
    // builds its boxes.
    network->getValueTree().setProperty (PropertyIds::ShowComments, true, nullptr);
    DspNetworkGraph graph (network.get());
    runLoop (50);

    // The comment is expanded: its box takes room beside the first node.
    auto& help = network->getNodeWithId ("gain1")->getHelpManager();
    // Checked before the picture is taken: a comment without height would otherwise only show up
    // as an image that differs, which is harder to trace.
    ASSERT_GT (help.getHelpHeight(), 0.0f);
    EXPECT_FALSE (help.isCollapsed());

    // The root chain lays the two boxes out with the comment beside the first.
    auto img = vezu::test::renderComponent (graph, std::nullopt, juce::Image::RGB);

    const auto folder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("radedodade");
    vezu::test::expectMatchesReference (img, folder, "network-graph-small", 0.01, 24, 1);
}

} // namespace
} // namespace radedodade

namespace radedodade
{
namespace
{

// Keeps the alpha channel, which hasArrow below needs to tell drawn pixels from empty ones.
juce::Image snapshot (juce::Component& c)
{
    return vezu::test::renderComponent (c);
}

// Pins the layout of the bar and of the shown container to exact pixels, then looks at the painted
// crumbs.
TEST (DspNetworkGraph, AShownContainerSitsBelowTheBarWithItsBreadcrumbs)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto network = makeSmallNetwork();
    DspNetworkGraph graph (network.get());
    auto* chain = network->getNodeWithId ("chain1");

    graph.setCurrentRootNode (chain, false, false);
    ASSERT_NE (graph.getRootComponent(), nullptr);

    // The root's parent is a chain laid out in a column: left-aligned under the 60-pixel bar.
    EXPECT_EQ (graph.getRootComponent()->getX(), 10);
    // 60 pixels of bar plus a gap of 10, the same gap as on the left.
    EXPECT_EQ (graph.getRootComponent()->getY(), 70);
    EXPECT_EQ (graph.getRootUndoButtons().getBounds(), juce::Rectangle<int> (10, 0, 60, 60));

    auto& crumbs = graph.getBreadcrumbs();
    ASSERT_EQ (crumbs.size(), 2);
    EXPECT_EQ (crumbs[1]->getX(), 70); // the network root comes first, after the undo buttons
    // The array runs from the shown container outwards while the screen runs from the network root
    // inwards, so index 0 lies to the right of index 1.
    EXPECT_EQ (crumbs[0]->getX(), crumbs[1]->getRight());
    // A crumb is 32 pixels high, so (60 - 32) / 2 = 14 centres it in the bar.
    EXPECT_EQ (crumbs[0]->getY(), 14);
    // The graph has to be wide enough for the bar even when the container below it is narrower.
    EXPECT_GE (graph.getWidth(), 60 + crumbs[0]->getWidth() + crumbs[1]->getWidth());

    // No arrow on the current root's crumb; a node without colour is drawn in grey.
    const auto arrowArea = [] (juce::Component& c) { return juce::Rectangle<int> (c.getWidth() - 22, 10, 12, 12); };
    // Looks for any painted pixel in a 12 by 12 square that ends 10 pixels before the right edge.
    // For a crumb 126 wide this covers x from 104 to 115 and y from 10 to 21. It works only while
    // nothing else is drawn there.
    const auto hasArrow = [&] (juce::Component& c)
    {
        const auto img = snapshot (c);
        const auto a = arrowArea (c);

        for (int y = a.getY(); y < a.getBottom(); ++y)
            for (int x = a.getX(); x < a.getRight(); ++x)
                if (img.getPixelAt (x, y).getAlpha() > 0)
                    return true;

        return false;
    };

    EXPECT_FALSE (hasArrow (*crumbs[0]));
    EXPECT_TRUE (hasArrow (*crumbs[1]));
    EXPECT_EQ (snapshot (*crumbs[0]).getPixelAt (2, 16).getRed(), 0x99);
}

// Takes one comment through both states: collapsed it needs only a button, expanded it needs room
// beside the node.
TEST (HelpManager, CollapsedCommentPlacesItsButtonAndExpandedOneItsBox)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto gain = makeNode ("gain1", "core.gain");
    gain.setProperty (PropertyIds::Comment, "Hello", nullptr);
    DspNetwork::Ptr network = new DspNetwork (makeNetwork ("net", { gain }));
    DspNetworkGraph graph (network.get());
    runLoop (30);

    auto& help = network->getNodeWithId ("gain1")->getHelpManager();
    // A plain component stands in for the node's box, so the position of the button depends on
    // nothing but the area handed to render.
    juce::Component box;
    box.setSize (300, 200);
    help.initCommentButton (box);
    ASSERT_TRUE (help.isCollapsed());

    juce::Image img (juce::Image::ARGB, 300, 200, true);
    {
        juce::Graphics g (img);
        // Painting is also what places the button, so its bounds are read only after this call.
        // The area of 30 by 30 at (100, 50) loses 3 pixels on each side, which gives 24 by 24 at
        // (103, 53).
        help.render (g, { 100.0f, 50.0f, 30.0f, 30.0f });
    }
    EXPECT_EQ (help.getCommentButton()->getBounds(), juce::Rectangle<int> (103, 53, 24, 24));

    // The engine's icon button, with the shared colours.
    auto* button = dynamic_cast<vezu::VezuShapeButton*> (help.getCommentButton());
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getName(), "comment");

    // Shown comments: expanded, and the node needs room beside it.
    network->getValueTree().setProperty (PropertyIds::ShowComments, true, nullptr);
    // Called a second time with the same box so that the button takes on the changed setting.
    help.initCommentButton (box);
    EXPECT_FALSE (help.isCollapsed());
    EXPECT_FALSE (help.getCommentButton()->isVisible());
    EXPECT_GT (help.getHelpSize().getWidth(), 30.0f);
}

// The component reports itself opaque, so it has to fill its whole area. One pixel is read at the
// corner and one further in, which tells the edge colour from the fill.
TEST (DeactivatedComponent, IsAGreyBoxWithoutHeader)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto network = makeSmallNetwork();
    DeactivatedComponent c (network->getNodeWithId ("gain2"));
    c.setSize (100, 60);
    EXPECT_TRUE (c.isOpaque());
    EXPECT_FALSE (c.getHeader().isEnabled());
    const auto img = snapshot (c);
    EXPECT_EQ (img.getPixelAt (0, 0), juce::Colour (0xFF888888));
    EXPECT_EQ (img.getPixelAt (50, 10), juce::Colour (0xFF555555));
}

} // namespace
} // namespace radedodade
