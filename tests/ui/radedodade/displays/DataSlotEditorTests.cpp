// The inline editors of data slots: their layout, frame and slot number, the slot menu and its
// "Index" switch under the network's lock, rebuilds posted from other threads, the display
// buffer's properties popup, and the stacked editor of compiled nodes.

#include "radedodade/core/NetworkErrorHandler.h"
#include "radedodade/core/WrapperNode.h"
#include "support/MessageLoop.h"
#include "radedodade/data/SlotEditorFactory.h"
#include "support/radedodade/TestDataNodes.h"
#include "ui/radedodade/ModulationSourceBaseComponent.h"
#include "ui/radedodade/NodeComponent.h"
#include "ui/look/UiColours.h"
#include "ui/radedodade/displays/DataSlotEditor.h"
#include "ui/radedodade/displays/OpaqueNodeDataEditor.h"
#include "ui/complexdata/AnalyserDisplays.h"
#include "ui/complexdata/OscillatorDisplay.h"
#include "support/ReferenceImages.h"

#include <thread>

namespace radedodade::testing
{
namespace
{

using namespace radedodade::data::ui::pimpl;

/** A slot node whose hand-over of a host object fails, as a node refuses a shared buffer. */
struct RefusingSlotNode : public SlotNode
{
    using SlotNode::SlotNode;

    // The base class takes the data first, so a refusal comes after the hand-over, as an exception
    // through the caller. The slot's own data is let through even while refusing, so going back to
    // the embedded object cannot fail here. The null check covers calls made before the test has
    // assigned a slot.
    void setExternalData (const diza::ExternalData& d, int index) override
    {
        SlotNode::setExternalData (d, index);

        if (refuse && slot != nullptr && d.obj != slot->getOwnData())
            Error::throwError (Error::BufferUsedMultipleTimes);
    }

    bool refuse = false;
};

// Gives each test a host with data slots, a network on that host and a list that keeps the nodes
// alive. Nodes are built directly from their trees, without a node factory, so a test decides
// which slot type a node carries.
struct DataSlotEditorTest : public ::testing::Test
{
    // The returned pointer is owned by the fixture's list and stays valid for the whole test. The
    // index is written to the slot tree after the node exists, so it takes the same way as a later
    // switch; -1 means the embedded object, 0 and up an external slot of the host.
    template <class SlotType> SlotNode* addNode (const juce::String& id, int index = -1)
    {
        auto tree = makeNodeTree (id);
        nodes.add (SlotNode::create<SlotType> (network.get(), tree));
        auto* n = static_cast<SlotNode*> (nodes.getLast().get());
        n->slot->getSlotTree().setProperty (PropertyIds::Index, index, nullptr);
        return n;
    }

    static juce::Image render (juce::Component& c) { return vezu::test::renderComponent (c); }

    // The order matters: members are destroyed from the last to the first, so the nodes go before
    // the network they point to, and the network before the host whose address it was given.
    DataHost host;
    DspNetwork::Ptr network{ new DspNetwork (makeNetwork ("net"), &host) };
    juce::ReferenceCountedArray<NodeBase> nodes;
};

TEST_F (DataSlotEditorTest, LayoutPlacesButtonDragSourceAndEditorComponent)
{
    auto* n = addNode<data::pimpl::table> ("t");

    struct Case
    {
        bool withDragSource;
        int width, height;
        juce::Rectangle<int> button, dragSource, editor;
    };

    // Without a drag source both side columns are 28 wide and the button keeps 3 pixels of margin:
    // at width 100 its column starts at 72, so it sits at 75 and is 22 wide, and the editor gets
    // 100 - 56 = 44. At width 40 the left column takes its 28 first, the button's column gets the
    // remaining 12, which leaves the button 12 - 6 = 6 at x = 31, and the editor gets 0. With a
    // drag source the controls share a bottom row of 28 and the editor ends 10 above it, at 62.
    const Case cases[] = {
        { true, 100, 100, { 75, 75, 22, 22 }, { 30, 74, 40, 24 }, { 0, 3, 100, 59 } },
        { false, 100, 100, { 75, 75, 22, 22 }, {}, { 28, 3, 44, 97 } },
        // Too narrow for both columns: nothing gets a negative size.
        { false, 40, 100, { 31, 75, 6, 22 }, {}, { 28, 3, 0, 97 } },
        { true, 10, 5, { 3, 3, 4, 0 }, { 2, 2, 0, 1 }, { 0, 0, 10, 0 } },
    };

    for (const auto& c : cases)
    {
        std::unique_ptr<juce::Component> e (createSlotEditor (n->slot.get(), nullptr, c.withDragSource));
        // A cast to a reference throws if the factory made another type, so the test fails here
        // instead of going on with a null pointer.
        auto& editor = dynamic_cast<slot_editor&> (*e);
        editor.setSize (c.width, c.height);

        const auto where = juce::String (c.width) + " x " + juce::String (c.height);
        EXPECT_EQ (editor.getSlotButton().getBounds(), c.button) << where;
        ASSERT_NE (editor.getEditorComponent(), nullptr);
        EXPECT_EQ (editor.getEditorComponent()->getBounds(), c.editor) << where;
        EXPECT_EQ (editor.getDragSource() != nullptr, c.withDragSource);

        if (c.withDragSource)
        {
            EXPECT_NE (dynamic_cast<ModulationSourceBaseComponent*> (editor.getDragSource()), nullptr);
            EXPECT_EQ (editor.getDragSource()->getBounds(), c.dragSource) << where;
        }
    }
}

TEST_F (DataSlotEditorTest, EditorsTakeTheKindsComponentSizeAndIconName)
{
    struct Case
    {
        SlotNode* node;
        const char* kind;
        int width, height;
    };

    auto* table = addNode<data::pimpl::table> ("table");
    auto* filter = addNode<data::pimpl::filter> ("filter");
    auto* pack = addNode<data::dynamic::sliderpack> ("pack");
    auto* display = addNode<data::dynamic::displaybuffer> ("display");

    // A plain display buffer shows the modulation plotter, which defines its size.
    const Case cases[] = { { table, "Table", 512, 130 },
                           { filter, "Filter", 512, 130 },
                           { pack, "SliderPack", 512, 130 },
                           { display, "DisplayBuffer", 256, 80 } };

    for (const auto& c : cases)
    {
        std::unique_ptr<juce::Component> e (createSlotEditor (c.node->slot.get(), nullptr, false));
        ASSERT_NE (e, nullptr) << c.kind;
        auto& editor = dynamic_cast<slot_editor&> (*e);
        EXPECT_EQ (editor.getSlotButton().getName(), juce::String (c.kind));
        EXPECT_EQ (e->getWidth(), c.width) << c.kind;
        EXPECT_EQ (e->getHeight(), c.height) << c.kind;
        EXPECT_NE (editor.getEditorComponent(), nullptr) << c.kind;

        // The two branches together tie the table editor to the table kind: the cast may succeed
        // only where the setting is 3, and a "Table" row without a table editor ends in the else
        // branch and fails.
        if (auto* te = dynamic_cast<vezu::TableEditor*> (editor.getEditorComponent()))
            EXPECT_EQ (te->getDisplaySetting(), 3);
        else
            EXPECT_NE (juce::String (c.kind), "Table");

        // The icon factory knows every kind name: no slot button is blank.
        EXPECT_FALSE (diza::ExternalDataIconFactory().createPath (c.kind).isEmpty()) << c.kind;
        // The button's name doubles as the key of its icon, so the path is looked up by the name
        // the button really has as well as by the kind expected of it.
        EXPECT_FALSE (diza::ExternalDataIconFactory().createPath (editor.getSlotButton().getName()).isEmpty())
            << c.kind;
    }

    // A filter slot never gets a drag source.
    std::unique_ptr<juce::Component> e (createSlotEditor (filter->slot.get(), nullptr, true));
    EXPECT_EQ (dynamic_cast<slot_editor&> (*e).getDragSource(), nullptr);
}

TEST_F (DataSlotEditorTest, TheDisplayEditorsOfTheOscillatorAndTheAnalysersShowTheirOwnComponentAtItsSize)
{
    auto* n = addNode<data::dynamic::displaybuffer> ("display");

    struct Case
    {
        const char* name;
        std::function<slot_editor*()> make;
        std::function<bool (juce::Component*)> isItsComponent;
        int width, height;
    };

    auto* slot = n->slot.get();
    // These editors are constructed directly rather than through the slot factory. Each row brings
    // its own check, because the component type differs and a dynamic_cast needs it at compile
    // time. The raw pointer a row makes is taken over by the unique_ptr in the loop.
    const Case cases[] = {
        { "oscillator", [slot] { return new osc_display_editor (nullptr, slot); },
          [] (juce::Component* c)
          { return dynamic_cast<vezu::OscillatorDisplayProvider::osc_display*> (c) != nullptr; },
          300, 60 },
        { "oscilloscope", [slot] { return new simple_osc_editor (nullptr, slot); },
          [] (juce::Component* c) { return dynamic_cast<analyse::ui::simple_osc_display*> (c) != nullptr; }, 512, 200 },
        { "spectrum", [slot] { return new simple_fft_editor (nullptr, slot); },
          [] (juce::Component* c) { return dynamic_cast<analyse::ui::simple_fft_display*> (c) != nullptr; }, 512, 256 },
        { "goniometer", [slot] { return new simple_gon_editor (nullptr, slot); },
          [] (juce::Component* c) { return dynamic_cast<analyse::ui::simple_gon_display*> (c) != nullptr; }, 256, 256 },
    };

    for (const auto& c : cases)
    {
        std::unique_ptr<slot_editor> editor (c.make());
        EXPECT_TRUE (c.isItsComponent (editor->getEditorComponent())) << c.name;
        EXPECT_EQ (editor->getWidth(), c.width) << c.name;
        EXPECT_EQ (editor->getHeight(), c.height) << c.name;
        EXPECT_EQ (editor->getDragSource(), nullptr) << c.name;
        EXPECT_EQ (editor->getSlotButton().getName(), "DisplayBuffer") << c.name;
    }
}

// One editor is painted twice, first embedded and then external, and the two images are compared.
// Whatever the filter display itself draws is in both, so a difference at the corner comes from
// the frame and the number.
TEST_F (DataSlotEditorTest, AnExternalSlotIsFramedAndNumberedAnEmbeddedOneIsNot)
{
    auto* n = addNode<data::pimpl::filter> ("f");
    std::unique_ptr<juce::Component> e (createSlotEditor (n->slot.get(), nullptr, false));
    auto& editor = dynamic_cast<slot_editor&> (*e);
    editor.setSize (200, 100);

    const auto frameCorner = editor.getEditorComponent()->getPosition();

    const auto embedded = render (editor);
    EXPECT_FALSE (editor.getSlotButton().getToggleState());
    // The outline exists even while the slot is embedded; whether it shows is decided when
    // painting, which the pixel comparison below checks.
    EXPECT_FALSE (editor.getFrameOutline().isEmpty());

    n->slot->getSlotTree().setProperty (PropertyIds::Index, 1, nullptr);
    // The index was written straight into the tree, so the test refreshes the button itself before
    // painting again.
    editor.updateSlotButton();
    const auto external = render (editor);
    EXPECT_TRUE (editor.getSlotButton().getToggleState());

    // The dashes start at the corner: white there only while the slot is external.
    EXPECT_GT (external.getPixelAt (frameCorner.x, frameCorner.y).getBrightness(),
               embedded.getPixelAt (frameCorner.x, frameCorner.y).getBrightness() + 0.3f);

    // "#2" sits in the top-left corner, 5 pixels in.
    int textPixels = 0;

    // A pixel counts only if it is bright with the number and dark without it, so bright parts of
    // the display are not taken for text. The window of 20 x 14 pixels starts 5 pixels inside the
    // corner, and index 1 must read "#2" because the shown numbers start at one.
    for (int y = frameCorner.y + 5; y < frameCorner.y + 19; ++y)
        for (int x = frameCorner.x + 5; x < frameCorner.x + 25; ++x)
            textPixels +=
                external.getPixelAt (x, y).getBrightness() > 0.6f && embedded.getPixelAt (x, y).getBrightness() < 0.4f;

    EXPECT_GT (textPixels, 10);

    // The number is set in the default font: the corner matches "#2" drawn so over the
    // embedded editor (a bold one would not).
    const auto editorArea = editor.getEditorComponent()->getBounds();
    const auto textArea = editorArea.reduced (5).withWidth (editorArea.getWidth() - 10);
    // The reference is drawn on a copy of the embedded image, so the background under the smooth
    // edges of the letters is the same in both pictures. The inner block ends the Graphics object
    // before the pixels are read.
    auto expected = embedded.createCopy();
    {
        juce::Graphics g (expected);
        // The cast selects the withAlpha overload that takes 0 to 255; the one for floats expects
        // 0 to 1. 0xe6 is 230, about 90 percent opaque.
        g.setColour (juce::Colour (vezu::UiColours::first).withAlpha ((juce::uint8) 0xe6));
        g.setFont (juce::Font (14.0f));
        g.drawText ("#2", textArea, juce::Justification::topLeft, true);
    }

    // Only the corner with the number is compared. It starts 5 pixels in, which keeps the dashed
    // frame out of it. A clipped image shares the pixels of its source, hence the copies.
    const auto corner = textArea.withSize (24, 16);
    vezu::test::expectMatchesImage (external.getClippedImage (corner).createCopy(),
                                    expected.getClippedImage (corner).createCopy(), "slot-number-plain", 0.0);
}

TEST_F (DataSlotEditorTest, TheTimerTintsTheEditorAndDragSourceWithTheNodeColour)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto* n = addNode<data::pimpl::table> ("t");
    // The colour is stored as a 64-bit number, since 0xFF884422 is larger than a signed 32-bit
    // integer can hold.
    n->getValueTree().setProperty (PropertyIds::NodeColour, (juce::int64) 0xFF884422, nullptr);

    NodeComponent box (n);
    box.setSize (300, 200);
    std::unique_ptr<juce::Component> e (createSlotEditor (n->slot.get(), nullptr, true));
    auto& editor = dynamic_cast<slot_editor&> (*e);
    // The editor needs the box as its parent before the timer runs: the colour belongs to the
    // node, and the tint is expected on two children of the editor, the data component and the
    // drag source.
    box.addAndMakeVisible (editor);
    editor.setBounds (0, 30, 200, 150);

    editor.timerCallback();
    EXPECT_EQ (editor.getEditorComponent()->findColour (0xff123532), juce::Colour (0xFF884422));
    EXPECT_EQ (editor.getDragSource()->findColour (1), juce::Colour (0xFF884422));
}

TEST_F (DataSlotEditorTest, TheSlotMenuListsTheHostsSlotsAndTicksTheCurrentOne)
{
    auto* n = addNode<data::pimpl::table> ("t", 1);
    std::unique_ptr<juce::Component> e (createSlotEditor (n->slot.get(), nullptr, false));
    auto& editor = dynamic_cast<slot_editor&> (*e);

    const juce::StringArray expected{ "Embedded", "External Table Slot #1", "External Table Slot #2",
                                      "External Table Slot #3", "Add new external Table" };
    // Comparing the joined lists makes a failure print both menus whole, and also catches a wrong
    // order or an extra item.
    EXPECT_EQ (editor.getSlotMenuItems().joinIntoString (", "), expected.joinIntoString (", "));

    auto menu = editor.createSlotMenu();
    juce::StringArray ticked;
    int numItems = 0;

    // The iterator refers to the menu it walks, so the menu has to be a named local that outlives
    // the loop, here and in the loop over the kinds below.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        ++numItems;

        if (it.getItem().isTicked)
            ticked.add (it.getItem().text);
    }

    EXPECT_EQ (numItems, 5);
    EXPECT_EQ (ticked.joinIntoString (", "), "External Table Slot #2");

    // After the slots: display buffers add their properties and the big popup, filters the big
    // popup, the other kinds nothing.
    struct Case
    {
        SlotNode* node;
        const char* tail;
    };

    // Item 1 is the embedded object and slot i has the id i + 2, so the item that adds a slot has
    // the number of slots plus 2. With three tables that is 5; with no display buffers in the host
    // it is 2. Comparing only the end of the list also proves that nothing follows these items.
    const Case cases[] = {
        { addNode<data::dynamic::displaybuffer> ("d"),
          "Add new external DisplayBuffer=2, ---, Edit Properties=9000, Show in big popup=9001" },
        { addNode<data::pimpl::filter> ("f"), "Add new external Filter=5, ---, Show in big popup=9001" },
        { addNode<data::dynamic::sliderpack> ("p"), "Add new external SliderPack=2" },
        { n, "Add new external Table=5" },
    };

    for (auto& c : cases)
    {
        std::unique_ptr<juce::Component> ce (createSlotEditor (c.node->slot.get(), nullptr, false));
        juce::StringArray texts;
        const auto kindMenu = dynamic_cast<slot_editor&> (*ce).createSlotMenu();

        for (juce::PopupMenu::MenuItemIterator it (kindMenu); it.next();)
            texts.add (it.getItem().isSeparator ? juce::String ("---")
                                                : it.getItem().text + "=" + juce::String (it.getItem().itemID));

        EXPECT_TRUE (texts.joinIntoString (", ").endsWith (c.tail)) << texts.joinIntoString (", ");
    }

    // The big popup has no effect: the slot keeps its index.
    auto* f = addNode<data::pimpl::filter> ("f2", -1);
    std::unique_ptr<juce::Component> fe (createSlotEditor (f->slot.get(), nullptr, false));
    // The result is handed in directly, so no menu is opened. The command id must be caught before
    // ids are turned into slot indexes, or it would be taken for a very high slot.
    dynamic_cast<slot_editor&> (*fe).performSlotMenuResult (slot_editor::menuShowInBigPopup);
    EXPECT_EQ ((int) f->slot->getSlotTree()[PropertyIds::Index], -1);
}

TEST_F (DataSlotEditorTest, ChoosingAMenuItemSetsTheIndexUnderTheNetworksLock)
{
    auto* n = addNode<data::pimpl::table> ("t");
    std::unique_ptr<juce::Component> e (createSlotEditor (n->slot.get(), nullptr, false));
    auto& editor = dynamic_cast<slot_editor&> (*e);
    auto tree = n->slot->getSlotTree();

    struct Case
    {
        int item, index;
        vezu::ComplexDataUIBase* data;
    };

    // The rows run in order on one editor, each starting from the state the last one left. The
    // index is the item id minus 2: item 3 gives 1, item 2 gives 0, and item 1 gives -1, which is
    // the slot's own table. The last row therefore expects the result of the row before it.
    const Case cases[] = { { 3, 1, host.tables[1].get() },
                           { 1, -1, n->slot->getOwnData() },
                           { 2, 0, host.tables[0].get() },
                           // Dismissed: nothing changes.
                           { 0, 0, host.tables[0].get() } };

    bool lockedDuringSwitch = false;
    vezu::valuetree::PropertyListener watcher;
    // Delivered synchronously, the callback runs inside the property write, on the thread that
    // switches, so it can ask whether this very thread holds the write lock at that moment. A
    // later delivery would find the lock already released.
    watcher.setCallback (tree, { PropertyIds::Index }, vezu::valuetree::DeliveryMode::Synchronous,
                         [&] (const juce::Identifier&, const juce::var&)
                         { lockedDuringSwitch = network->getNetworkLock().writeAccessIsLockedByCurrentThread(); });

    for (const auto& c : cases)
    {
        editor.performSlotMenuResult (c.item);
        EXPECT_EQ ((int) tree[PropertyIds::Index], c.index) << c.item;
        EXPECT_EQ (n->current(), c.data) << c.item;
        // The lock must be free again after every item, including the dismissed menu.
        EXPECT_FALSE (network->getNetworkLock().writeAccessIsLocked());
    }

    EXPECT_TRUE (lockedDuringSwitch);
    watcher.stopListening();

    // The last item adds a new external slot: its index is the number there are.
    editor.performSlotMenuResult (5);
    // The three tables of the host have the indexes 0 to 2, so the added one is 3.
    EXPECT_EQ ((int) tree[PropertyIds::Index], 3);
}

TEST_F (DataSlotEditorTest, AFailedSwitchIsRecordedForEveryKindAndTheLockIsReleased)
{
    auto tree = makeNodeTree ("r");
    // Built by hand because addNode creates plain slot nodes. The list takes ownership of the node
    // at once, and the slot is bound before refusing starts, so the setup itself cannot throw.
    auto* n = new RefusingSlotNode (network.get(), tree);
    nodes.add (n);
    n->slot = std::make_unique<data::pimpl::table> (*n, 0);
    n->slot->bindToNode (n);
    n->refuse = true;

    std::unique_ptr<juce::Component> e (createSlotEditor (n->slot.get(), nullptr, false));
    auto& editor = dynamic_cast<slot_editor&> (*e);

    // Item 2 asks for the host's first table, which is not the slot's own data, so the node throws
    // in the middle of the switch. The editor has to catch that, give the lock back and leave the
    // error with the node, where the user can see it.
    EXPECT_NO_THROW (editor.performSlotMenuResult (2));
    EXPECT_FALSE (network->getNetworkLock().writeAccessIsLocked());
    EXPECT_EQ (network->getErrorHandler().getErrorForNode (n).code, Error::BufferUsedMultipleTimes);

    // Back to the own table: the old error goes first.
    n->refuse = false;
    // Item 1 selects the slot's own table again. The switch succeeds, and the node must end
    // without an error rather than keep the earlier one.
    editor.performSlotMenuResult (1);
    EXPECT_EQ (network->getErrorHandler().getErrorForNode (n).code, Error::OK);
}

TEST_F (DataSlotEditorTest, ASwitchOnAnotherThreadRebuildsOnTheMessageThreadOnly)
{
    auto* n = addNode<data::pimpl::table> ("t");
    std::unique_ptr<juce::Component> e (createSlotEditor (n->slot.get(), nullptr, false));
    auto& editor = dynamic_cast<slot_editor&> (*e);
    editor.setSize (100, 100);
    auto* before = editor.getEditorComponent();

    // The thread is joined before anything is checked, and no messages are pumped in between. The
    // message thread has had no chance to rebuild yet, so a changed component could only have come
    // from the other thread.
    std::thread other ([&] { editor.onSourceChanged (nullptr, host.tables[2].get()); });
    other.join();

    // Nothing is rebuilt on the switching thread.
    EXPECT_EQ (editor.getEditorComponent(), before);
    // The new data is known at once; only replacing the component waits for the message thread.
    EXPECT_EQ (editor.getCurrentData(), host.tables[2].get());

    ASSERT_TRUE (vezu::test::pumpUntil ([&] { return editor.getEditorComponent() != before; }));
    auto* te = dynamic_cast<vezu::TableEditor*> (editor.getEditorComponent());
    ASSERT_NE (te, nullptr);
    EXPECT_EQ (te->getEditedTable(), host.tables[2].get());
    // The rebuilt component is laid out without a new resize of the editor: these are the bounds
    // for 100 x 100 without a drag source.
    EXPECT_EQ (te->getBounds(), juce::Rectangle<int> (28, 3, 44, 97));

    // A rebuild that arrives after the editor went does nothing.
    editor.onSourceChanged (nullptr, host.tables[0].get());
    // Deletes the editor while its rebuild is still queued. Pumping then delivers the message,
    // which must notice that its target is gone.
    e = nullptr;
    EXPECT_TRUE (vezu::test::pumpPosted());
}

// Every editor component gets a complex-data look-and-feel of its own, which goes with it; the
// slot button keeps the editor's.
TEST_F (DataSlotEditorTest, EachEditorComponentOwnsItsOwnLookAndFeel)
{
    auto* n = addNode<data::pimpl::table> ("t");
    std::unique_ptr<juce::Component> e (createSlotEditor (n->slot.get(), nullptr, false));
    auto& editor = dynamic_cast<slot_editor&> (*e);
    auto* own = &editor.getLookAndFeelOfData();

    // Looks the component up anew on each call, because a rebuild replaces it and an old pointer
    // would dangle. A component that is not a complex-data editor gives null, which the assertions
    // on the cast then report.
    const auto drawnBy = [&]
    {
        auto* eb = dynamic_cast<vezu::ComplexDataUIBase::EditorBase*> (editor.getEditorComponent());
        return eb != nullptr ? eb->getSpecialLookAndFeel() : nullptr;
    };

    auto* first = drawnBy();
    ASSERT_NE (dynamic_cast<complex_ui_laf*> (first), nullptr);
    EXPECT_NE (first, own);
    // Being handed a look-and-feel is not enough: the component must also draw with it.
    EXPECT_EQ (&editor.getEditorComponent()->getLookAndFeel(), first);
    EXPECT_EQ (&editor.getSlotButton().getLookAndFeel(), own);

    auto* before = editor.getEditorComponent();
    editor.onSourceChanged (nullptr, host.tables[2].get());
    ASSERT_TRUE (vezu::test::pumpUntil ([&] { return editor.getEditorComponent() != before; }));
    // The first look-and-feel went with its component, so its pointer must not be used any more.
    // The new one is compared only with the editor's own, since a freed address may be used again.
    auto* second = drawnBy();
    ASSERT_NE (dynamic_cast<complex_ui_laf*> (second), nullptr);
    EXPECT_NE (second, own);
    EXPECT_EQ (&editor.getSlotButton().getLookAndFeel(), own);
}

TEST_F (DataSlotEditorTest, PropertiesAppliedInThePopupReachOnlyTheBufferNotTheSlotTree)
{
    auto* n = addNode<data::dynamic::displaybuffer> ("d");
    auto* rb = dynamic_cast<vezu::SimpleRingBuffer*> (n->slot->getLinkedData());
    ASSERT_NE (rb, nullptr);
    ASSERT_NE (rb->getPropertyObject(), nullptr);

    auto tree = n->slot->getSlotTree();

    // The var created below takes a reference to this object and deletes it with the last one, so
    // there is no delete here.
    auto* o = new juce::DynamicObject();
    o->setProperty ("BufferLength", 4096);
    o->setProperty ("NumChannels", 2);
    slot_editor::applyProperties (*rb, juce::var (o));

    EXPECT_EQ ((int) rb->getPropertyObject()->getProperty ("BufferLength"), 4096);
    EXPECT_EQ ((int) rb->getPropertyObject()->getProperty ("NumChannels"), 2);
    EXPECT_FALSE (tree.hasProperty ("BufferLength")) << "not stored with the network";
    EXPECT_FALSE (tree.hasProperty ("NumChannels"));

    // Not an object: nothing.
    slot_editor::applyProperties (*rb, juce::var (12));
    EXPECT_EQ ((int) rb->getPropertyObject()->getProperty ("BufferLength"), 4096);

    // Outside a floating tile no popup opens.
    juce::Component target;
    // The target has no parent, hence no floating tile above it, and the call must return null
    // instead of a popup.
    EXPECT_EQ (slot_editor::showPropertyEditor (*rb, target), nullptr);
}

TEST_F (DataSlotEditorTest, TheRowEditorWritesEachChosenPropertyIntoTheSlotTree)
{
    auto* n = addNode<data::dynamic::displaybuffer> ("d");
    // Undo has to be on before the property is chosen, or there would be no step to take back at
    // the end.
    network->setUndoEnabled (true);
    auto* slot = dynamic_cast<data::dynamic::displaybuffer*> (n->slot.get());
    ASSERT_NE (slot, nullptr);
    auto* rb = dynamic_cast<vezu::SimpleRingBuffer*> (slot->getLinkedData());
    ASSERT_NE (rb, nullptr);
    ASSERT_NE (rb->getPropertyObject(), nullptr);
    // Set on the buffer itself, not on the slot tree. The tree therefore holds no "NumChannels"
    // until the editor writes one, which is why the undo below must remove the property and not
    // just restore a number.
    rb->setProperty ("BufferLength", 4096);
    rb->setProperty ("NumChannels", 2);
    slot->bindToNode (n); // the slot follows the properties the buffer has when it is bound
    const auto ids = rb->getPropertyObject()->getPropertyList();
    ASSERT_EQ (ids, (juce::Array<juce::Identifier>{ "BufferLength", "NumChannels" }));

    // Only the address counts: the editor has to hand back the pointer it was given.
    int context = 0;
    RingBufferPropertyEditor editor (slot, &context);
    EXPECT_EQ (editor.getContext(), &context);
    ASSERT_EQ (editor.getNumItems(), ids.size());

    RingBufferPropertyEditor::Item* channels = nullptr;

    // Items follow the order of the buffer's property list. Combo box ids start at 1, as JUCE
    // keeps 0 for "nothing selected", so the second entry has the id 2, and each box opens with
    // the buffer's present value.
    for (int i = 0; i < editor.getNumItems(); ++i)
    {
        auto* item = editor.getItem (i);
        EXPECT_EQ (item->getPropertyId(), ids[i]);
        EXPECT_EQ (item->getHeight(), 28);
        auto& box = item->getComboBox();
        ASSERT_EQ (box.getNumItems(), 2);
        EXPECT_EQ (box.getItemText (0), "1");
        EXPECT_EQ (box.getItemId (1), 2);
        EXPECT_EQ (box.getText(), rb->getPropertyObject()->getProperty (ids[i]).toString());

        if (ids[i] == juce::Identifier ("NumChannels"))
            channels = item;
    }

    // Left to right at their own widths; the last one gets what is left.
    const auto first = editor.getItem (0)->getWidth();
    // The first item's own width is read before the resize. With 20 pixels more than that, the
    // first keeps its width and the second is cut to 20; both take the full height of 30 instead
    // of their own 28.
    editor.setSize (first + 20, 30);
    EXPECT_EQ (editor.getItem (0)->getBounds(), juce::Rectangle<int> (0, 0, first, 30));

    EXPECT_EQ (editor.getItem (1)->getBounds(), juce::Rectangle<int> (first, 0, 20, 30));

    ASSERT_NE (channels, nullptr);
    // The buffer has 2 channels at this point, so choosing "1" is a real change. It goes from the
    // box into the slot tree, and the slot passes it on to the buffer, all before the call
    // returns.
    channels->getComboBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (slot->getSlotTree()["NumChannels"].toString(), "1");
    EXPECT_EQ (rb->getNumChannels(), 1) << "the slot hands it on";
    network->getUndoManager()->undo();
    EXPECT_FALSE (slot->getSlotTree().hasProperty ("NumChannels")) << "one undo step";

    // Without a slot there is nothing to edit.
    EXPECT_EQ (RingBufferPropertyEditor (nullptr, nullptr).getNumItems(), 0);
}

/** The slot editors, installed for one test only: other tests' node boxes keep their sizes. */
struct ScopedEditorFactories
{
    // The factories are global to the program, so the destructor clears them. It also runs when a
    // failed ASSERT leaves the test early.
    ScopedEditorFactories() { registerDataSlotEditors(); }
    ~ScopedEditorFactories()
    {
        data::pimpl::slot_editor_factory::set (nullptr);
        OpaqueNodeDataHolder::setEditorFactory (nullptr);
    }
};

TEST_F (DataSlotEditorTest, ANodeWithAnOutputGetsADragSourceOnItsDataEditor)
{
    struct Case
    {
        const char* path;
        bool withDragSource;
    };

    // Control nodes with one output are dragged from their editor like modulation nodes; the
    // pack writers have no output to connect. The resizer's editor carries the bar as well.
    const Case cases[] = {
        { "control.cable_pack", true }, { "control.cable_table", true },  { "control.clone_pack", true },
        { "core.peak", true },          { "control.pack_resizer", true }, { "control.pack2_writer", false },
    };

    // Declared outside the loop, so the factories stay installed while every editor is made and
    // are cleared only after the last one is deleted.
    ScopedEditorFactories factories;
    int i = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // The counter gives each node an id of its own, "n0" to "n5", as all of them live in the
        // same network.
        auto* node = dynamic_cast<WrapperNode*> (network->create (c.path, "n" + juce::String (i++)).getObject());
        ASSERT_NE (node, nullptr);

        std::unique_ptr<juce::Component> e (node->createExtraComponent());
        auto* editor = dynamic_cast<slot_editor*> (e.get());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getDragSource() != nullptr, c.withDragSource);
    }
}

TEST_F (DataSlotEditorTest, ACompiledNodesEditorStacksOddAndPairsEvenSlotCounts)
{
    ScopedEditorFactories factories;

    // Stands in for the node around the compiled code; its tree is where the holder's slots keep
    // their data.
    NodeBase::Ptr wrapper{ new TestNode (network.get(), makeNodeTree ("compiled")) };

    // The target describes a compiled node by its number of objects per data kind. Its
    // setExternalData does nothing, as only the layout of the editor is tested.
    auto holderWith = [&] (std::array<int, 5> counts)
    {
        OpaqueNodeDataHolder::Target t;
        t.numDataObjects = counts;
        t.setExternalData = [] (const diza::ExternalData&, int) {};
        return std::make_unique<OpaqueNodeDataHolder> (t, wrapper.get());
    };

    struct Case
    {
        std::array<int, 5> counts;
        bool withDragger;
        int width, height;
    };

    // One editor is 512 x 130, and a drag source adds 38: its row of 28 and the gap of 10. Two
    // editors stand side by side at 220 each, so 440 x 130. Three are stacked: 3 * 130 = 390.
    // Without data the editor is empty but still created.
    const Case cases[] = { { { 0, 0, 0, 0, 0 }, false, 0, 0 },
                           { { 1, 0, 0, 0, 0 }, false, 512, 130 },
                           { { 1, 0, 0, 0, 0 }, true, 512, 168 },
                           { { 1, 0, 0, 1, 0 }, false, 440, 130 },
                           { { 1, 1, 0, 1, 0 }, false, 512, 390 } };

    for (const auto& c : cases)
    {
        // Every case uses the same wrapper, so the slots the last holder left in its tree are
        // removed first.
        wrapper->getValueTree().removeAllChildren (nullptr);
        auto holder = holderWith (c.counts);
        // The editor works on the holder, so it is declared after it and deleted before it.
        std::unique_ptr<juce::Component> e (OpaqueNodeDataHolder::createEditor (holder.get(), nullptr, c.withDragger));
        ASSERT_NE (e, nullptr);
        EXPECT_EQ (e->getWidth(), c.width) << holder->getNumSlots();
        EXPECT_EQ (e->getHeight(), c.height) << holder->getNumSlots();

        auto& editor = dynamic_cast<OpaqueNodeDataHolder::Editor&> (*e);

        if (holder->getNumSlots() == 2)
        {
            EXPECT_EQ (editor.getEditor (0)->getBounds(), juce::Rectangle<int> (0, 0, 220, 130));
            EXPECT_EQ (editor.getEditor (1)->getBounds(), juce::Rectangle<int> (220, 0, 220, 130));
        }

        // At height 200 the first editor keeps its 130, the second gets the remaining 70 and the
        // third nothing. Heights must be worked out from the original sizes, not from the
        // shortened ones, or the third would stay at 0 when the space returns; at 390 it is back
        // at y = 2 * 130 = 260.
        if (holder->getNumSlots() == 3)
        {
            // Shrinking shortens the last editors first, and growing back restores them.
            e->setSize (300, 200);
            EXPECT_EQ (editor.getEditor (1)->getBounds(), juce::Rectangle<int> (0, 130, 300, 70));
            EXPECT_EQ (editor.getEditor (2)->getHeight(), 0);
            e->setSize (512, 390);
            EXPECT_EQ (editor.getEditor (2)->getBounds(), juce::Rectangle<int> (0, 260, 512, 130));
        }
    }
}

} // namespace
} // namespace radedodade::testing
