// The node creation popup: what it lists for search texts and tags, its keys and mouse, what it
// creates or pastes where, its previews (temporary nodes that never join the network), and its
// picture on the product's preamp network.

#include "radedodade/core/DspNetworkSelection.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "scripting/api/core/ValueTreeConverters.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"
#include "support/MessageLoop.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/KeyboardPopup.h"
#include "ui/radedodade/NodeComponent.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

using radedodade::testing::makeNetwork;
using radedodade::testing::makeNode;

// Creating, pasting and picturing happen later, from the message loop. Tests call this before they
// look at a result, and also before they state that nothing happened, because a late creation
// would otherwise go unnoticed.
void runPopupLoop (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// A node on the clipboard is the word "RadedoDade" followed directly by its value tree in Base64.
// The id given here becomes the name of the popup's row.
juce::String popupClipboardText (const juce::String& id)
{
    return "RadedoDade" + vezu::ValueTreeConverters::convertValueTreeToBase64 (makeNode (id, "core.gain"));
}

/** A root chain with gain1, the unused node "spare" and a node on the clipboard. */
struct PopupFixture
{
    explicit PopupFixture (const juce::String& clipboard = popupClipboardText ("copied"), bool polyphonic = false)
    {
        // The clipboard is filled before the popup is built, so that the popup's first list
        // already has the entry.
        juce::SystemClipboard::copyTextToClipboard (clipboard);
        network = new DspNetwork (makeNetwork ("net", { makeNode ("gain1", "core.gain") }), nullptr, polyphonic);
        // The node is created in the network but put into no container, which makes it an unused
        // node.
        network->create ("core.gain", "spare");
        // Index 1 is the place right behind gain1, so a node created through this popup becomes
        // the second child of the root.
        popup = std::make_unique<KeyboardPopup> (network->getRootNode(), 1);
    }

    // The popup goes while the network is still alive. A test may have reset it already, since
    // resetting an empty pointer does nothing.
    ~PopupFixture() { popup.reset(); }

    juce::StringArray rowNames() const
    {
        juce::StringArray names;

        for (int i = 0; i < popup->getList().getNumRows(); ++i)
            names.add (popup->getList().getRow (i)->getEntry().name);

        return names;
    }

    // Reads the ids from the root's tree in their order, so one comparison shows both what was
    // inserted and where, as in "gain1 spare".
    juce::String rootChildren() const
    {
        juce::StringArray ids;

        for (auto c : network->getRootNode()->getValueTree().getChildWithName (PropertyIds::Nodes))
            ids.add (c[PropertyIds::ID].toString());

        return ids.joinIntoString (" ");
    }

    // Members are built from top to bottom and destroyed in reverse, so JUCE and the registry are
    // there before the network and the popup, and outlast them.
    juce::ScopedJuceInitialiser_GUI gui;
    NodePropertyRegistry::Holder registry;
    DspNetwork::Ptr network;
    std::unique_ptr<KeyboardPopup> popup;
};

TEST (KeyboardPopup, AnEmptySearchListsTheClipboardThenUnusedNodesThenNodeTypes)
{
    PopupFixture f;

    juce::StringArray expected{ "copied", "spare" };
    expected.addArray (f.network->getAllFactoryPaths());
    EXPECT_EQ (f.rowNames(), expected);

    const auto& entries = f.popup->getList().getEntries();
    // Stops the test here if the list is too short, because the next lines read the entries 0 to
    // 2.
    ASSERT_GT (entries.size(), 2);
    EXPECT_EQ (entries[0].kind, KeyboardPopup::PopupList::Entry::Clipboard);
    EXPECT_TRUE (entries[0].source.startsWith ("RadedoDade"));
    EXPECT_EQ (entries[1].kind, KeyboardPopup::PopupList::Entry::UnusedNode);
    EXPECT_EQ (entries[2].kind, KeyboardPopup::PopupList::Entry::NodeType);
    EXPECT_EQ (f.popup->getList().getSelectedIndex(), 0);

    // Only unused nodes can be deleted from the list.
    EXPECT_FALSE (f.popup->getList().getRow (0)->getDeleteButton().isVisible());
    EXPECT_TRUE (f.popup->getList().getRow (1)->getDeleteButton().isVisible());
    EXPECT_FALSE (f.popup->getList().getRow (2)->getDeleteButton().isVisible());

    // As wide as its tags, each tag as wide as its text and 25 more, 3 pixels apart.
    auto& tags = f.popup->getTagList();
    // The gap is counted after the last tag too: two tags with texts 30 and 40 wide give 55 + 3 +
    // 65 + 3 = 126.
    int width = 0;

    for (auto* t : tags.getTags())
    {
        EXPECT_EQ (t->getWidth(), (int) std::ceil (juce::Font (14.0f).getStringWidthFloat (t->getName())) + 25);
        width += t->getWidth() + 3;
    }

    EXPECT_EQ (tags.getTags().size(), f.network->getFactoryIds().size());
    EXPECT_EQ (f.popup->getWidth(), width);
    EXPECT_EQ (f.popup->getHeight(), 324);
}

TEST (KeyboardPopup, ClipboardTextsThatAreNoNodeGiveNoEntryOrOneWithoutName)
{
    // The prefix alone decides whether there is an entry. Text without it gives none; text with it
    // that does not decode gives one whose name stays empty.
    for (auto [clipboard, rows] : { std::pair<const char*, int>{ "just some text", 0 }, { "RadedoDadeNotBase64", 1 } })
    {
        PopupFixture f (clipboard);
        const auto& entries = f.popup->getList().getEntries();
        // Counted by kind, because the unused node and the node types are in the list whatever the
        // clipboard holds.
        const auto numClipboardEntries =
            std::count_if (entries.begin(), entries.end(),
                           [] (const auto& e) { return e.kind == KeyboardPopup::PopupList::Entry::Clipboard; });
        EXPECT_EQ (numClipboardEntries, rows) << clipboard;

        if (rows == 1)
        {
            EXPECT_TRUE (entries[0].name.isEmpty());

            // Pasting what does not decode creates nothing.
            f.popup->addNode (entries[0].source);
            runPopupLoop (30);
            EXPECT_EQ (f.rootChildren(), "gain1");
        }
    }
}

TEST (KeyboardPopup, SearchTextsGiveTheRowsThatContainThemInLowerCase)
{
    // This name contains "core.gain" and the clipboard's row comes first, so a search for
    // "core.gain" has its exact match in row 1, not in row 0.
    PopupFixture f (popupClipboardText ("core.gain_copy"));
    // The list before any search is the reference: each search must give a part of it in the same
    // order.
    const auto all = f.rowNames();

    // The comparison here is case-sensitive. "Gain" therefore finds its rows only because the
    // popup lowers the text first, which is why the table has a separate lower-case term.
    const auto containing = [&] (const juce::String& term)
    {
        juce::StringArray names;

        for (auto& n : all)
            if (n.contains (term))
                names.add (n);

        return names;
    };

    // The selected row is the exact match if there is one, otherwise row 0, and -1 if no row is
    // left.
    const struct
    {
        const char* text;
        const char* term;
        int selected;
    } cases[] = {
        { "gain", "gain", 0 },           { "Gain", "gain", 0 }, { "spare", "spare", 0 },
        { "core.gain", "core.gain", 1 }, // the exact match below the clipboard's "core.gain_copy"
        { "zzzz", "zzzz", -1 },          { "", "", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        f.popup->setSearchText (c.text);
        EXPECT_EQ (f.rowNames(), containing (c.term));
        EXPECT_EQ (f.popup->getList().getSelectedIndex(), c.selected);

        // Each row's own flag must agree with the list's index. With -1 no row may be marked.
        for (int i = 0; i < f.popup->getList().getNumRows(); ++i)
            EXPECT_EQ (f.popup->getList().getRow (i)->selected, i == c.selected) << i;
    }

    // Return creates the exact match, not the first row, at the insertion index, selected alone.
    f.popup->setSearchText ("core.gain");
    // The source of a node type is its factory path, so this makes sure that Return acts on row 1
    // and not on the clipboard's node.
    ASSERT_EQ (f.popup->getList().getSelectedSource(), "core.gain");
    EXPECT_TRUE (f.popup->keyPressed (juce::KeyPress (juce::KeyPress::returnKey), &f.popup->getSearchField()));
    // The key press only schedules the creation: the root is unchanged until the message loop has
    // run.
    EXPECT_EQ (f.rootChildren(), "gain1");
    runPopupLoop (30);

    // Child 1 is the insertion index the fixture gave the popup.
    const auto second = f.network->getRootNode()->getValueTree().getChildWithName (PropertyIds::Nodes).getChild (1);
    auto* created = f.network->getNodeForValueTree (second);
    ASSERT_NE (created, nullptr);
    EXPECT_EQ (created->getValueTree()[PropertyIds::FactoryPath].toString(), "core.gain");
    EXPECT_EQ (f.network->getSelection().getNumSelected(), 1);
    EXPECT_TRUE (f.network->isSelected (created));
}

TEST (KeyboardPopup, KeysMoveTheSelectionWithinTheListAndCreateOnlyOnReturn)
{
    PopupFixture f;
    auto& list = f.popup->getList();
    auto* field = &f.popup->getSearchField();
    const auto last = list.getNumRows() - 1;

    // The selection stops at both ends without wrapping: up from row 0 stays at 0 and down from
    // the last row stays there, yet both keys count as handled. Escape and a letter are passed on
    // and leave the selection alone.
    const struct
    {
        int key;
        int startIndex, selected;
        bool consumed;
    } cases[] = {
        { juce::KeyPress::upKey, 0, 0, true },      { juce::KeyPress::downKey, 0, 1, true },
        { juce::KeyPress::upKey, 1, 0, true },      { juce::KeyPress::downKey, last, last, true },
        { juce::KeyPress::escapeKey, 1, 1, false }, { 'x', 1, 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " from " + juce::String (c.startIndex));
        // Each case sets its own start row and so does not depend on where the one before ended.
        list.setSelected (list.getRow (c.startIndex), true);
        EXPECT_EQ (f.popup->keyPressed (juce::KeyPress (c.key), field), c.consumed);
        EXPECT_EQ (list.getSelectedIndex(), c.selected);

        if (c.key == juce::KeyPress::upKey || c.key == juce::KeyPress::downKey)
        {
            // An arrow key writes the name of the new row into the search field but does not
            // filter by it; the case that starts at the last row relies on the list keeping its
            // full length.
            EXPECT_EQ (field->getText(), list.getRow (c.selected)->getEntry().name);
        }
    }

    // The last row was scrolled into view.
    list.setSelected (list.getRow (last - 1), true);
    // One step down from the row before the last must bring the lower edge of the view to the
    // lower edge of the list.
    f.popup->keyPressed (juce::KeyPress (juce::KeyPress::downKey), field);
    EXPECT_EQ (f.popup->getViewport().getViewArea().getBottom(), list.getHeight());

    // Modified keys are left to others; Escape and an empty list create nothing.
    EXPECT_FALSE (
        f.popup->keyPressed (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0), field));
    f.popup->setSearchText ("zzzz");
    // Return is handled even when no row is selected, so it does not reach anything behind the
    // popup.
    EXPECT_TRUE (f.popup->keyPressed (juce::KeyPress (juce::KeyPress::returnKey), field));
    f.popup->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), field);
    runPopupLoop (30);
    EXPECT_EQ (f.rootChildren(), "gain1");
    EXPECT_EQ (f.network->getSelection().getNumSelected(), 0);
}

TEST (KeyboardPopup, ATagFiltersTheListAndASecondClickClearsIt)
{
    PopupFixture f;
    auto& tags = f.popup->getTagList();
    const auto all = f.rowNames();

    // A tag works through the search field: the click puts the tag's name there, and the rows
    // follow from that text.
    tags.toggleTag ("core");
    EXPECT_EQ (f.popup->getSearchField().getText(), "core");
    EXPECT_GT (f.rowNames().size(), 0);

    for (auto& n : f.rowNames())
        EXPECT_TRUE (n.contains ("core")) << n;

    for (auto* t : tags.getTags())
        EXPECT_EQ (t->active, t->getName() == "core") << t->getName();

    // The second click empties the field again, which brings back the full list in its old order
    // and leaves no tag active.
    tags.toggleTag ("core");
    EXPECT_EQ (f.popup->getSearchField().getText(), "");
    EXPECT_EQ (f.rowNames(), all);

    for (auto* t : tags.getTags())
        EXPECT_FALSE (t->active);
}

TEST (KeyboardPopup, ADoubleClickCreatesAndADoubleClickAfterADragDoesNot)
{
    PopupFixture f;
    f.popup->setSearchText ("spare");
    auto* row = f.popup->getList().getRow (0);
    ASSERT_NE (row, nullptr);

    // Builds the event by hand: 2 is the number of clicks and the last argument tells whether the
    // mouse was dragged since it was pressed.
    const auto click = [&] (bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 0.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, row, row, now, { 5.0f, 5.0f }, now, 2, dragged);
        row->mouseDoubleClick (e);
        runPopupLoop (30);
    };

    // The dragged click comes first, while the unused node is still there to be inserted by
    // mistake.
    click (true);
    EXPECT_EQ (f.rootChildren(), "gain1");

    // The unused node goes back into the signal path at the insertion index.
    click (false);
    // The id is still "spare" and no unused node is left, so the node itself was moved in and not
    // a copy of it.
    EXPECT_EQ (f.rootChildren(), "gain1 spare");
    EXPECT_TRUE (f.network->getUnusedNodeIds().isEmpty());
    EXPECT_TRUE (f.network->isSelected (f.network->getNodeWithId ("spare")));
}

TEST (KeyboardPopup, PastingTheClipboardNodeGivesItAnIdOfItsOwn)
{
    // The clipboard's node has the id of a node already in the network, so the paste has to rename
    // it: gain1 becomes gain2.
    PopupFixture f (popupClipboardText ("gain1"));
    // This is a string of its own, so it stays valid after the popup and its entries are gone.
    const auto source = f.popup->getList().getEntries()[0].source;
    ASSERT_TRUE (source.startsWith ("RadedoDade"));

    f.popup->addNode (source);
    f.popup.reset(); // the paste needs only the container
    // What the row showed is pasted, whatever the clipboard holds by then.
    juce::SystemClipboard::copyTextToClipboard (popupClipboardText ("changed"));
    runPopupLoop (30);

    EXPECT_EQ (f.rootChildren(), "gain1 gain2");
    EXPECT_TRUE (f.network->isSelected (f.network->getNodeWithId ("gain2")));
}

TEST (KeyboardPopup, DeletingAnUnusedNodeRemovesItsRow)
{
    PopupFixture f;
    // Row 0 is the clipboard's node, row 1 the unused one.
    auto* row = f.popup->getList().getRow (1);
    ASSERT_EQ (row->getEntry().name, "spare");

    row->getDeleteButton().triggerClick();
    // triggerClick only posts the click, so the test waits for the result. Node and row are both
    // in the condition, because they need not vanish in the same step.
    vezu::test::pumpUntil (
        [&] { return f.network->getNodeWithId ("spare") == nullptr && !f.rowNames().contains ("spare"); });

    EXPECT_EQ (f.network->getNodeWithId ("spare"), nullptr);
    EXPECT_FALSE (f.rowNames().contains ("spare"));
}

TEST (KeyboardPopup, TheHelpAddressNamesTheSelectedNodeType)
{
    PopupFixture f;
    // Without a base address there is no usable help address, even though row 0 is selected.
    EXPECT_FALSE (f.popup->getHelpURL().isWellFormed());

    f.popup->setDocumentationBaseAddress ("https://docs.example.com");
    f.popup->setSearchText ("core.gain");
    // The dot of the factory path separates folder and page: core.gain becomes the page gain in
    // the folder core.
    EXPECT_EQ (f.popup->getHelpURL().toString (false), "https://docs.example.com/radedodade/list/core/gain.html");
}

TEST (KeyboardPopup, ANewPopupHighlightsTheFirstRowAndPreviewsNothingUntilTheSelectionChanges)
{
    PopupFixture f;
    EXPECT_EQ (f.popup->getList().getSelectedIndex(), 0);
    ASSERT_NE (f.popup->getList().getRow (0), nullptr);
    EXPECT_TRUE (f.popup->getList().getRow (0)->selected);
    EXPECT_EQ (f.popup->getPreviewCreator(), nullptr);
    EXPECT_EQ (f.popup->getOneLiner(), nullptr);
    EXPECT_FALSE (f.popup->getPreviewImage().isValid());

    // The search moves the selection, and that creates the first preview. The highlight of a new
    // popup does not count as such a change.
    f.popup->setSearchText ("core.gain");
    EXPECT_NE (f.popup->getPreviewCreator(), nullptr);
}

TEST (KeyboardPopup, APreviewOfANodeTypeIsATemporaryNodeOutsideTheNetwork)
{
    PopupFixture f;
    const auto numNodes = f.network->nodes.size();

    f.popup->setSearchText ("core.gain");
    auto* creator = f.popup->getPreviewCreator();
    ASSERT_NE (creator, nullptr);
    // A weak reference becomes null when its node is deleted, so the test can later see that the
    // temporary node is gone without keeping it alive.
    juce::WeakReference<NodeBase> temporary = creator->getNode();
    ASSERT_NE (temporary.get(), nullptr);
    EXPECT_EQ (temporary->getValueTree()[PropertyIds::FactoryPath].toString(), "core.gain");
    EXPECT_EQ (f.network->nodes.size(), numNodes);
    EXPECT_FALSE (f.network->nodes.contains (temporary.get()));
    EXPECT_EQ (f.network->getUnusedNodeIds(), juce::StringArray ("spare"));
    ASSERT_NE (f.popup->getOneLiner(), nullptr);
    EXPECT_EQ (f.popup->getOneLiner()->text, temporary->getNodeDescription());

    // The box is pictured once, after 60 ms.
    EXPECT_FALSE (f.popup->getPreviewImage().isValid());
    // Well over the 60 ms of the timer, to leave room for a slow machine.
    runPopupLoop (200);
    EXPECT_TRUE (f.popup->getPreviewImage().isValid());
    // Once the picture is taken, the creator lets go of the box and keeps only its node.
    EXPECT_EQ (creator->getComponent(), nullptr);

    // An unused node's entry previews that very node; moving on destroys the temporary one.
    f.popup->setSearchText ("spare");
    // The temporary node is destroyed within the call itself; the message loop has not run since.
    EXPECT_EQ (temporary.get(), nullptr);
    EXPECT_EQ (f.popup->getPreviewCreator()->getNode(), f.network->getNodeWithId ("spare"));

    // A selection that moves on within 60 ms leaves its preview unmade: until the next entry is
    // pictured, the picture stays the one before.
    runPopupLoop (200);
    // Copies of a JUCE image share their pixel data, so comparing that data later tells whether
    // the popup still holds this very picture.
    const auto shown = f.popup->getPreviewImage();
    f.popup->setSearchText ("core.gain");
    // 30 ms is too short for core.gain to be pictured. The next search starts a new wait of 60 ms,
    // of which 40 pass before the check.
    runPopupLoop (30);
    f.popup->setSearchText ("spare");
    runPopupLoop (40);

    // The loop may run longer than asked. The old picture is expected only while the box still
    // exists, that is, before the new picture is taken.
    if (f.popup->getPreviewCreator()->getComponent() != nullptr)
    {
        EXPECT_EQ (f.popup->getPreviewImage().getPixelData(), shown.getPixelData());
    }

    runPopupLoop (200);
    EXPECT_NE (f.popup->getPreviewImage().getPixelData(), shown.getPixelData());
    EXPECT_EQ (f.network->nodes.size(), numNodes);
}

TEST (KeyboardPopup, EveryNodeTypeCanBePreviewedWithoutJoiningTheNetwork)
{
    for (bool polyphonic : { false, true })
    {
        SCOPED_TRACE (polyphonic ? "polyphonic" : "monophonic");
        PopupFixture f (popupClipboardText ("copied"), polyphonic);
        f.network->setNumChannels (2);
        // The network is made ready to play first, so that the previews are created in a network
        // that already has its sample rate, block size and channels.
        f.network->prepareToPlay (44100.0, 64);
        // This is a copy of the list, so the comparison in the loop also finds a node that was
        // exchanged while the number stayed the same.
        const auto nodesBefore = f.network->nodes;
        const auto errorsBefore = f.network->getErrorHandler().getNumErrors();

        for (const auto& path : f.network->getAllFactoryPaths())
        {
            SCOPED_TRACE (path);
            // The creator is made directly for each path, without a search, and is destroyed at
            // the end of each round together with its preview.
            KeyboardPopup::ImagePreviewCreator creator (*f.popup, path);
            EXPECT_TRUE (f.network->nodes == nodesBefore);
            EXPECT_EQ (f.network->getErrorHandler().getNumErrors(), errorsBefore);

            // Calls the timer's function by hand instead of waiting 60 ms for each node type.
            // Without a box there is nothing to picture.
            if (creator.getComponent() != nullptr)
                creator.timerCallback();
        }

        EXPECT_TRUE (f.popup->getPreviewImage().isValid());
    }
}

TEST (KeyboardPopup, PreviewsOfNodeTypesTakeTheColourOfTheirTag)
{
    PopupFixture f;
    const auto& tags = f.popup->getTagList();
    ASSERT_GE (tags.getTags().size(), 3);
    const auto n = (float) tags.getTags().size();
    const auto third = tags.getTags()[2]->getName();

    // The third tag has index 2, and its place among the n tags gives the hue. A preview has the
    // same hue and saturation as its tag but a brightness of 0.6 instead of 1.
    EXPECT_EQ (KeyboardPopup::ImagePreviewCreator::getPreviewColour (tags, third + ".any"),
               juce::Colour::fromHSV (2.0f / n * 0.6f + 0.2f, 0.3f, 0.6f, 1.0f));
    // Worked out for 5 tags: 2 / 5 * 0.6 + 0.2 = 0.44.
    EXPECT_EQ (KeyboardPopup::TagList::Tag::getColourFor (2, 5), juce::Colour::fromHSV (0.44f, 0.3f, 1.0f, 1.0f));
    // A family without a tag, and a name without a dot as in the next line, give the default
    // colour, which is fully transparent.
    EXPECT_EQ (KeyboardPopup::ImagePreviewCreator::getPreviewColour (tags, "nofamily.any"), juce::Colour());
    EXPECT_EQ (KeyboardPopup::ImagePreviewCreator::getPreviewColour (tags, "spare"), juce::Colour());
}

TEST (KeyboardPopup, APreviewThatCannotRunInAPolyphonicNetworkLeavesItsNodesAndErrors)
{
    juce::ScopedJuceInitialiser_GUI gui;
    NodePropertyRegistry::Holder registry;
    juce::SystemClipboard::copyTextToClipboard ({});

    DspNetwork::Ptr network = new DspNetwork (makeNetwork ("net", { makeNode ("gain1", "core.gain") }), nullptr, true);
    network->setNumChannels (2);
    network->prepareToPlay (44100.0, 64);
    ASSERT_EQ (network->getErrorHandler().getNumErrors(), 0);

    // In a polyphonic network the reverb refuses to be prepared.
    {
        // The probe shows that the refusal really happens. Without it, the error count of zero
        // expected from the popup below would prove little.
        NodeBase::Holder probe;
        // While this target is in scope, what the network creates goes to the probe holder and not
        // into the network's own nodes.
        const DspNetwork::ScopedCreationTarget target (*network, &probe);
        auto* reverb = dynamic_cast<NodeBase*> (network->create ("fx.reverb", "probe").getObject());
        ASSERT_NE (reverb, nullptr);
        EXPECT_EQ (network->getErrorHandler().getErrorForNode (reverb).code, Error::IllegalPolyphony);
        // Clears the probe's own error, so that the counts below start from zero.
        network->getErrorHandler().removeError (reverb);
    }

    const auto nodesBefore = network->nodes;
    KeyboardPopup popup (network->getRootNode(), -1);
    popup.setSearchText ("fx.reverb");
    ASSERT_NE (popup.getPreviewCreator(), nullptr);
    // The refused node is still there as a preview; only its error is kept out of the network's
    // list.
    EXPECT_NE (popup.getPreviewCreator()->getNode(), nullptr);
    EXPECT_EQ (network->getErrorHandler().getNumErrors(), 0);
    EXPECT_TRUE (network->nodes == nodesBefore);

    runPopupLoop (200);
    EXPECT_TRUE (popup.getPreviewImage().isValid());
    EXPECT_EQ (network->getErrorHandler().getNumErrors(), 0);
    EXPECT_TRUE (network->nodes == nodesBefore);
}

TEST (KeyboardPopup, ThePopupOnThePreampNetworkMatchesItsReferenceImage)
{
    juce::ScopedJuceInitialiser_GUI gui;
    NodePropertyRegistry::Holder registry;
    // This text lacks the node prefix and gives no clipboard entry, so the unused node is in row 0
    // and the picture does not depend on what was copied before.
    juce::SystemClipboard::copyTextToClipboard ("no node here");

    const auto file = juce::File (VEZU_PRODUCT_DIR).getChildFile ("Networks/script_fx2.xml");
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr) << file.getFullPathName();
    DspNetwork::Ptr network = new DspNetwork (juce::ValueTree::fromXml (*xml));
    ASSERT_NE (network->getRootNode(), nullptr);

    // The drive stage taken out of the chain keeps its values: the preview shows them.
    auto drive = network->getNodeWithId ("drive")->getValueTree();
    // Taking the tree out of its parent makes the node unused without deleting it. The handle in
    // drive keeps the data alive meanwhile.
    drive.getParent().removeChild (drive, nullptr);
    ASSERT_EQ (network->getUnusedNodeIds(), juce::StringArray ("drive"));

    KeyboardPopup popup (network->getRootNode(), 0);
    ASSERT_EQ (popup.getList().getRow (0)->getEntry().name, "drive");

    // The preview comes with the first selection change.
    popup.getList().setSelected (popup.getList().getRow (0), true);
    runPopupLoop (200);
    ASSERT_TRUE (popup.getPreviewImage().isValid());

    // The image has no alpha channel, so the popup is drawn on a fixed background colour.
    auto img = vezu::test::renderComponent (popup, juce::Colour (0xFF333333), juce::Image::RGB);

    const auto folder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("radedodade");
    vezu::test::expectMatchesReference (img, folder, "keyboard-popup-preamp", 0.01, 24, 1);
}

} // namespace
} // namespace radedodade
