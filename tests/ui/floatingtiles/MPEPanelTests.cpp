// The MPE panel: switching MPE mode, adding and removing modulator rows, the rows' controls,
// copying and pasting curves and values (and refusing what is no MPE data), the icons, and
// the panel's states drawn against references.

#include "support/TestPaths.h"
#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"

#include "processors/midi/MidiControllerAutomationHandler.h"
#include "processors/modulators/types/MPEModulator.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/MPEPanel.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

// The fixture tests drive a real panel inside a FloatingTile: they change the shared MPEData or a
// modulator, let settle() deliver the notifications, then read the panel, its rows and the
// modulators back. makePanel() has to come first, and rows are fetched after settling, because the
// list can replace its row components. Copied text and messages land in two strings of the
// fixture, so pasting and refusals are checked without the system clipboard or a message box. The
// menu and icon tests need no panel and work on createRowMenu() and the icon factory alone.
const juce::File mpePanelReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("floatingtiles");

using Row = MPEPanel::Model::Row;
using LastRow = MPEPanel::Model::LastRow;

struct MPEPanelTest : public ::testing::Test
{
    // Both modulators sit in the gain chain before a panel exists, but neither is connected to the
    // MPE data. That is why a fresh list offers exactly these two in its add menu, in this order.
    MPEPanelTest()
    {
        gain = addModulator ("MPEGainMod", Modulation::GainMode);
        pan = addModulator ("MPEPanSpread", Modulation::PanMode);
    }

    // The panel's callbacks write into clipboard and messages, which are declared after tile and
    // would be destroyed before it. Resetting the tile here ends the panel while everything it
    // refers to is still alive.
    ~MPEPanelTest() override { tile = nullptr; }

    MPEModulator* addModulator (const juce::String& id, int mode)
    {
        auto* m = new MPEModulator (mc.host(), id, mc.root().getVoiceAmount(), mode);
        // The handler is given the raw pointer and the fixture never deletes it, so gain and pan
        // only observe. A test that removes a modulator from the handler has to clear its pointer
        // too.
        mc.root().getGainChain()->getHandler()->add (m, nullptr);
        return m;
    }

    // The tile owns the returned panel, so a second call leaves the first pointer dangling. The
    // result is null if the JSON does not produce an MPEPanel.
    MPEPanel* makePanel (const juce::String& json = R"({"Type": "MPEPanel"})", int w = 760, int h = 400)
    {
        tile = std::make_unique<FloatingTile> (mc.controller(), nullptr, juce::JSON::parse (json));
        tile->setSize (w, h);
        auto* p = dynamic_cast<MPEPanel*> (tile->getCurrentFloatingPanel());

        if (p != nullptr)
        {
            p->copyToClipboard = [this] (const juce::String& t) { clipboard = t; };
            // Title and text are joined with ": ", which is the form the paste test compares
            // against.
            p->showMessage = [this] (const juce::String& title, const juce::String& message)
            { messages.add (title + ": " + message); };
        }

        return p;
    }

    /** Lets the MPE data's notifications and the panel's notifier run. */
    void settle (MPEPanel& p)
    {
        // Three steps: wait for a pending refresh, give the message loop another 120 ms for
        // notifications that arrive late, then call the notifier directly so that whatever came in
        // meanwhile is handled before returning. The result of pumpUntil is ignored, so a timeout
        // here shows only in the expectations that follow.
        pumpUntil ([&] { return !p.getNotifier().isPending(); });
        juce::MessageManager::getInstance()->runDispatchLoopUntil (120);
        p.getNotifier().timerCallback();
    }

    // Null means either that the list has no component for this index, as for a row out of range
    // or off screen, or that it is the add row. Together with lastRowAt() this tells which kind of
    // row is shown.
    Row* rowAt (MPEPanel& p, int index) { return dynamic_cast<Row*> (p.getList().getComponentForRowNumber (index)); }

    LastRow* lastRowAt (MPEPanel& p, int index)
    {
        return dynamic_cast<LastRow*> (p.getList().getComponentForRowNumber (index));
    }

    // Switches the mode in the data rather than by the button, and settles, so the rows exist on
    // return.
    void enableMpe (MPEPanel& p)
    {
        data.setMpeMode (true);
        settle (p);
    }

    juce::Image render()
    {
        auto img = vezu::test::renderComponent (*tile, juce::Colour (0xff202020));
        return img;
    }

    // Has to stay the first member: data is bound to an object reached through it, and the tile is
    // built on its controller.
    RootChainHost mc;
    MidiControllerAutomationHandler::MPEData& data{ mc.host()->getMidiAutomationHandler()->getMPEData() };
    MPEModulator* gain = nullptr;
    MPEModulator* pan = nullptr;
    std::unique_ptr<FloatingTile> tile;
    juce::String clipboard;
    juce::StringArray messages;
};

} // namespace

TEST_F (MPEPanelTest, WithMpeOffOnlyTheButtonShows)
{
    auto* p = makePanel();
    ASSERT_NE (p, nullptr);
    settle (*p);

    EXPECT_FALSE (p->getEnableButton().getToggleState());
    EXPECT_TRUE (p->getEnableButton().isVisible());
    EXPECT_FALSE (p->getList().isVisible());
    EXPECT_FALSE (p->getCurveEditor().isVisible());

    // The button switches the mode; the panel follows the MPE data.
    p->getEnableButton().triggerClick();
    // triggerClick() only posts the click, so the mode changes on a later turn of the message
    // loop.
    pumpUntil ([&] { return data.isMpeEnabled(); });
    EXPECT_TRUE (data.isMpeEnabled());
    settle (*p);
    EXPECT_TRUE (p->getEnableButton().getToggleState());
    EXPECT_TRUE (p->getList().isVisible());
    EXPECT_FALSE (p->getCurveEditor().isVisible()) << "no modulator is selected";

    // The other direction: nobody touches the button, yet its toggle state has to follow the data.
    data.setMpeMode (false);
    settle (*p);
    EXPECT_FALSE (p->getEnableButton().getToggleState());
    EXPECT_FALSE (p->getList().isVisible());
}

TEST_F (MPEPanelTest, RowsAreAddedAndRemoved)
{
    auto* p = makePanel();
    enableMpe (*p);

    // Nothing connected: only the add row.
    ASSERT_EQ (p->getList().getModel()->getNumRows(), 1);
    auto* add = lastRowAt (*p, 0);
    ASSERT_NE (add, nullptr);
    EXPECT_EQ (add->addButton.getButtonText(), "Add MPE Modulation");
    // The labels come from the ids without the "MPE" prefix and with the words spaced:
    // "MPEPanSpread" becomes "Pan Spread".
    EXPECT_EQ (add->getMenuItems(), juce::StringArray ({ "Gain Mod", "Pan Spread" }));

    // Menu item 2 connects the second unconnected one, which the panel then selects.
    add->addModulator (2);
    ASSERT_TRUE (pumpUntil ([&] { return p->getCurrentModulator() == pan; }));
    EXPECT_TRUE (data.isConnected (pan));
    EXPECT_FALSE (pan->isBypassed());
    // Rows follow the order of connection, not the order in the chain: pan is connected first and
    // takes row 0, gain later takes row 1.
    EXPECT_EQ (p->getList().getSelectedRow(), 0);
    ASSERT_NE (p->getPlotter(), nullptr);
    EXPECT_TRUE (p->getCurveEditor().isVisible());
    EXPECT_EQ (p->getCurveEditor().getEditedTable(), pan->getGestureTable());

    // A menu result of none, or past the list, does nothing.
    lastRowAt (*p, 1)->addModulator (0);
    lastRowAt (*p, 1)->addModulator (5);
    settle (*p);
    EXPECT_EQ (data.getNumConnectedModulators(), 1);

    // The last one: no add row is left.
    lastRowAt (*p, 1)->addModulator (1);
    ASSERT_TRUE (pumpUntil ([&] { return p->getCurrentModulator() == gain; }));
    // The row count is the connected modulators plus one add row while any is unconnected: 0 + 1
    // at the start, 1 + 1 after pan, and 2 + 0 now.
    EXPECT_EQ (p->getList().getModel()->getNumRows(), 2);
    EXPECT_EQ (p->getList().getSelectedRow(), 1);
    ASSERT_NE (rowAt (*p, 1), nullptr);
    EXPECT_EQ (rowAt (*p, 1)->getModulator(), gain);
    EXPECT_EQ (lastRowAt (*p, 2), nullptr);

    // The delete key with nothing selected does nothing.
    p->getList().getModel()->deleteKeyPressed (-1);
    settle (*p);
    EXPECT_EQ (data.getNumConnectedModulators(), 2);

    p->getList().getModel()->deleteKeyPressed (0);
    settle (*p);
    EXPECT_FALSE (data.isConnected (pan));
    // gain was the selected modulator and pan the deleted one, yet the selection is cleared: a
    // removal does not keep the current modulator, even when it stays connected.
    EXPECT_EQ (p->getCurrentModulator(), nullptr);
    EXPECT_EQ (p->getList().getModel()->getNumRows(), 2) << "gain's row and the add row";

    // A row's delete button.
    auto* row = rowAt (*p, 0);
    ASSERT_NE (row, nullptr);
    row->deleteButton.triggerClick();
    pumpUntil ([&] { return data.getNumConnectedModulators() == 0; });
    settle (*p);
    EXPECT_EQ (data.getNumConnectedModulators(), 0);
    EXPECT_EQ (p->getList().getModel()->getNumRows(), 1);
}

TEST_F (MPEPanelTest, ClicksSelectAndEscapeClears)
{
    auto* p = makePanel();
    enableMpe (*p);
    data.addConnection (gain);
    settle (*p);

    auto& list = p->getList();
    // Calling the model directly sets the panel's modulator but bypasses the list's own mouse
    // handling. The list row is therefore selected separately below, so that Escape has both to
    // clear.
    list.getModel()->listBoxItemClicked (0, mouseEventAt (list, {}, {}, false));
    EXPECT_EQ (p->getCurrentModulator(), gain);
    list.selectRow (0);

    // A row without a modulator (the add row) does nothing.
    list.getModel()->listBoxItemClicked (1, mouseEventAt (list, {}, {}, false));
    EXPECT_EQ (p->getCurrentModulator(), gain);

    EXPECT_TRUE (p->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (p->getCurrentModulator(), nullptr);
    EXPECT_EQ (p->getPlotter(), nullptr);
    EXPECT_EQ (list.getSelectedRow(), -1);
    EXPECT_FALSE (p->getCurveEditor().isVisible());
    // Keys the panel does not use must return false, otherwise they would not travel on to its
    // parents.
    EXPECT_FALSE (p->keyPressed (juce::KeyPress ('a')));
}

TEST_F (MPEPanelTest, ADeletedModulatorLeavesItsRowEmptyUntilTheListRefreshes)
{
    auto* p = makePanel();
    enableMpe (*p);
    data.addConnection (gain);
    data.addConnection (pan);
    settle (*p);
    // Selecting gain creates the plotter, so the test also covers a plotter whose modulator
    // disappears.
    p->setCurrentModulator (gain);
    ASSERT_NE (p->getPlotter(), nullptr);

    auto* row = rowAt (*p, 0);
    ASSERT_NE (row, nullptr);
    // No messages are dispatched between this removal and settle(), which holds the panel in the
    // short state where the row component still exists but its modulator does not.
    mc.root().getGainChain()->getHandler()->remove (gain);
    gain = nullptr;

    // Until the notification arrives the row and the panel hold nothing.
    EXPECT_EQ (row->getModulator(), nullptr);
    EXPECT_EQ (p->getCurrentModulator(), nullptr);
    // Click, timer and painting all have to cope with a null modulator. The click is only posted
    // here and is delivered while settle() runs, the other two run at once.
    row->deleteButton.triggerClick();
    row->timerCallback();
    render();

    settle (*p);
    // The connection went with the modulator although nobody called a disconnect, and pan moved up
    // from row 1 to row 0.
    EXPECT_EQ (data.getNumConnectedModulators(), 1);
    ASSERT_NE (rowAt (*p, 0), nullptr);
    EXPECT_EQ (rowAt (*p, 0)->getModulator(), pan);
    EXPECT_EQ (p->getPlotter(), nullptr);
}

TEST_F (MPEPanelTest, RowsShowAndSetTheModulatorsMode)
{
    auto* pitch = addModulator ("MPEPitchBend", Modulation::PitchMode);
    auto* p = makePanel();
    enableMpe (*p);
    // Connected before pan, so pitch is row 0 and pan row 1.
    data.addConnection (pitch);
    data.addConnection (pan);
    settle (*p);

    auto* pitchRow = rowAt (*p, 0);
    ASSERT_NE (pitchRow, nullptr);
    // Pitch offers three modes and pan six, because the bipolar variants are missing for pitch.
    EXPECT_EQ (pitchRow->modeSelector.getNumItems(), 3);
    EXPECT_EQ (pitchRow->intensitySlider.getTextValueSuffix(), " st.");

    // Set beforehand so that the check below proves something: choosing a mode without "Bipolar"
    // has to clear the flag. The synchronous notification applies the choice before the call
    // returns, so no settling is needed.
    pitch->setBipolar (true);
    pitchRow->modeSelector.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (pitch->getAttribute (EnvelopeModulator::Monophonic), 1.0f);
    EXPECT_EQ (pitch->getAttribute (EnvelopeModulator::Retrigger), 0.0f);
    EXPECT_FALSE (pitch->isBipolar());

    // A bipolar pan modulator that retriggers.
    pan->setBipolar (true);
    // These changes are made without notification, so the row learns of them only through the
    // refresh() below. Monophonic, Retrigger and bipolar all set must read back as "Retrigger
    // Bipolar".
    pan->setAttribute (EnvelopeModulator::Monophonic, 1.0f, juce::dontSendNotification);
    pan->setAttribute (EnvelopeModulator::Retrigger, 1.0f, juce::dontSendNotification);
    auto* panRow = rowAt (*p, 1);
    ASSERT_NE (panRow, nullptr);
    panRow->refresh();
    EXPECT_EQ (panRow->modeSelector.getNumItems(), 6);
    EXPECT_EQ (panRow->modeSelector.getText(), "Retrigger Bipolar");

    // Item 1 switches Monophonic off and also drops the bipolar flag set above.
    panRow->modeSelector.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (pan->getAttribute (EnvelopeModulator::Monophonic), 0.0f);
    EXPECT_FALSE (pan->isBypassed());
    EXPECT_FALSE (pan->isBipolar());

    // The gesture box is bound to the gesture.
    panRow->gestureSelector.setSelectedId (MPEModulator::Glide, juce::sendNotificationSync);
    EXPECT_EQ (pan->getGesture(), (int) MPEModulator::Glide);

    // Bypassed: the gesture, smoothing and intensity are disabled.
    pan->setBypassed (true);
    panRow->refresh();
    EXPECT_FALSE (panRow->gestureSelector.isEnabled());
    EXPECT_FALSE (panRow->smoothingSlider.isEnabled());
    EXPECT_FALSE (panRow->intensitySlider.isEnabled());
    EXPECT_TRUE (panRow->defaultSlider.isEnabled());

    // 300 pixels: Target, Gesture and Mode whole, Curve the 20 left, then nothing.
    panRow->setSize (300, 36);
    // The columns start at 0, 100, 180 and 280. The gesture box fills its 80 pixels, while mode
    // and curve are inset by 2 on each side: 180 + 2 = 182 with 100 - 4 = 96, and 280 + 2 = 282
    // with 20 - 4 = 16. The height follows the same way, 36 - 4 = 32.
    EXPECT_EQ (panRow->gestureSelector.getBounds(), juce::Rectangle<int> (100, 0, 80, 36));
    EXPECT_EQ (panRow->modeSelector.getBounds(), juce::Rectangle<int> (182, 2, 96, 32));
    EXPECT_EQ (panRow->curvePreview.getBounds(), juce::Rectangle<int> (282, 2, 16, 32));
    EXPECT_EQ (panRow->intensitySlider.getWidth(), 0);
    EXPECT_EQ (panRow->meter.getWidth(), 0);
    EXPECT_EQ (panRow->deleteButton.getWidth(), 0);
}

TEST_F (MPEPanelTest, TheTilesFontSetsTheRowHeight)
{
    // The size comes in through the tile's JSON and has to reach both the list and the look and
    // feel.
    auto* p = makePanel (R"({"Type": "MPEPanel", "FontSize": 10})");
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getList().getRowHeight(), 22);
    EXPECT_FLOAT_EQ (p->getPanelLookAndFeel().font.getHeight(), 10.0f);
}

TEST_F (MPEPanelTest, CurvesAndValuesAreCopiedBetweenModulators)
{
    auto* p = makePanel();
    enableMpe (*p);

    juce::Array<Table::CurvePoint> falling;
    // The curve and the three attributes are set on gain alone, so that after pasting, equality
    // with pan can only come from the copy. A table that was reset exports no points at all.
    falling.add ({ 0.0f, 1.0f, 0.5f });
    falling.add ({ 0.5f, 0.3f, 0.5f });
    falling.add ({ 1.0f, 0.0f, 0.5f });
    gain->getGestureTable()->setPoints (falling);
    gain->setAttribute (MPEModulator::GestureCC, MPEModulator::Slide, juce::dontSendNotification);
    gain->setAttribute (MPEModulator::SmoothingTime, 120.0f, juce::dontSendNotification);
    gain->setAttribute (MPEModulator::DefaultValue, 0.25f, juce::dontSendNotification);

    // The curve.
    p->performRowMenuAction (*gain, MPEPanel::CopyCurveId, {});
    const auto curve = clipboard;
    EXPECT_TRUE (p->createRowMenu (curve).containsAnyActiveItems());
    p->performRowMenuAction (*pan, MPEPanel::PasteCurveId, curve);
    EXPECT_EQ (pan->getGestureTable()->exportPoints(), gain->getGestureTable()->exportPoints());

    // All values: only the second changes, and it keeps its id.
    pan->getGestureTable()->reset();
    // Taken before copying, to show at the end that neither copying from gain nor pasting into pan
    // altered the source.
    const auto gainBefore = gain->exportAsValueTree();
    p->performRowMenuAction (*gain, MPEPanel::CopyValuesId, {});
    EXPECT_TRUE (clipboard.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    p->performRowMenuAction (*pan, MPEPanel::PasteValuesId, clipboard);

    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    EXPECT_EQ (pan->getId(), "MPEPanSpread");
    EXPECT_EQ (pan->getGesture(), (int) MPEModulator::Slide);
    EXPECT_FLOAT_EQ (pan->getAttribute (MPEModulator::SmoothingTime), 120.0f);
    EXPECT_NEAR (pan->getAttribute (MPEModulator::DefaultValue), 0.25f, 1e-4);
    EXPECT_EQ (pan->getGestureTable()->exportPoints(), gain->getGestureTable()->exportPoints());
    EXPECT_TRUE (gain->exportAsValueTree().isEquivalentTo (gainBefore));

    // Reset brings back the defaults.
    p->performRowMenuAction (*pan, MPEPanel::ResetId, {});
    EXPECT_EQ (pan->getGesture(), (int) MPEModulator::Glide) << "the pan mode's default";
    EXPECT_TRUE (pan->getGestureTable()->exportPoints().isEmpty());
}

TEST_F (MPEPanelTest, PastedTextThatIsNoMpeDataChangesNothing)
{
    auto* p = makePanel();
    // Marks gain with a value the refused cases must leave alone. MPE mode stays off here: the
    // menu action works on the modulator it is given and needs no row.
    gain->setAttribute (MPEModulator::SmoothingTime, 77.0f, juce::dontSendNotification);
    const auto before = gain->exportAsValueTree();
    const auto valid = MPEPanel::getValuesAsText (*pan);

    juce::String deep;
    // 5000 elements opened inside one another and never closed. A parser that calls itself for
    // each level would go just as deep.
    for (int i = 0; i < 5000; ++i)
        deep << "<Processor ID=\"x\">";

    // Most refused cases break one condition of otherwise plausible text. The huge one is well
    // formed and has an ID, but its attribute alone is as long as the limit, so the markup around
    // it takes the text past it.
    const struct
    {
        const char* name;
        juce::String text;
        bool pastes;
    } cases[] = {
        { "another modulator's values", valid, true },
        { "root other than Processor", valid.replace ("<Processor", "<Module").replace ("</Processor", "</Module"),
          false },
        { "no ID", "<Processor Type=\"MPEModulator\" SmoothingTime=\"5\"/>", false },
        { "cut short", valid.substring (0, valid.length() / 2), false },
        { "not XML", "just some words", false },
        { "empty", {}, false },
        { "unbalanced", "<Processor ID=\"a\"><Child></Processor>", false },
        { "nested too deep", deep, false },
        { "huge",
          "<Processor ID=\"a\" X=\"" + juce::String::repeatedString ("a", MPEPanel::maxPastedTextLength) + "\"/>",
          false },
        { "table text", "24....nPuBA...", false },
    };

    for (const auto& c : cases)
    {
        messages.clear();
        // Each case starts from the same state, so a paste that went through cannot affect the
        // cases after it.
        gain->restoreFromValueTree (before);
        p->performRowMenuAction (*gain, MPEPanel::PasteValuesId, c.text);

        if (c.pastes)
        {
            EXPECT_TRUE (messages.isEmpty()) << c.name;
            EXPECT_FLOAT_EQ (gain->getAttribute (MPEModulator::SmoothingTime),
                             pan->getAttribute (MPEModulator::SmoothingTime))
                << c.name;
            EXPECT_EQ (gain->getId(), "MPEGainMod") << c.name;
        }
        else
        {
            // The whole array is compared, so a missing message fails as well as a second one.
            EXPECT_EQ (messages, juce::StringArray ("No Valid Data: The clipboard contains no valid MPE data."))
                << c.name;
            EXPECT_TRUE (gain->exportAsValueTree().isEquivalentTo (before)) << c.name;
        }
    }
}

TEST (MPEPanelMenu, TheClipboardTextDecidesWhatCanBePasted)
{
    // Curve and values are never both on offer. XML that is cut off counts as neither.
    const struct
    {
        const char* name;
        juce::String text;
        bool curve, values;
    } cases[] = {
        { "table data", "24.nPuBA....", true, false },
        { "XML", "<?xml version=\"1.0\"?><Processor ID=\"a\"/>", false, true },
        { "damaged XML", "<Processor ID=\"a\"", false, false },
        { "nothing", {}, false, false },
        { "words", "hello", false, false },
    };

    for (const auto& c : cases)
    {
        const auto menu = MPEPanel::createRowMenu (c.text);
        // operator[] creates { false, false } for an id the menu lacks, so a missing item reads as
        // disabled and unticked. The cases that expect true are the ones that prove the items
        // exist.
        std::map<int, std::pair<bool, bool>> items; // id -> enabled, ticked

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            items[item.itemID] = { item.isEnabled, item.isTicked };
        }

        EXPECT_TRUE (items[MPEPanel::ResetId].first) << c.name;
        // The tick on a copy item says that the clipboard already holds that kind of data, and the
        // matching paste item is enabled by the same condition.
        EXPECT_EQ (items[MPEPanel::CopyCurveId].second, c.curve) << c.name;
        EXPECT_EQ (items[MPEPanel::PasteCurveId].first, c.curve) << c.name;
        EXPECT_EQ (items[MPEPanel::CopyValuesId].second, c.values) << c.name;
        EXPECT_EQ (items[MPEPanel::PasteValuesId].first, c.values) << c.name;
    }
}

TEST (MPEPanelIcons, NamesFindTheirIcons)
{
    MPEPanel::Factory f;
    EXPECT_EQ (f.getId(), "MPE Icons");

    // Eight names but seven icons, as the id list below confirms: "delete" and "Delete" find the
    // same one, so case does not matter.
    for (const auto* name : { "delete", "Delete", "Bypass", "press", "stroke", "glide", "lift", "slide" })
    {
        const auto p = f.createPath (name);
        EXPECT_FALSE (p.isEmpty()) << name;
        EXPECT_TRUE (p.isUsingNonZeroWinding()) << name;
    }

    EXPECT_TRUE (f.createPath ("Polyphonic").isEmpty());
    // The whole name has to match; ending in a known name is not enough.
    EXPECT_TRUE (f.createPath ("http://delete").isEmpty());
    EXPECT_EQ (f.getIdList().size(), 7);
}

TEST_F (MPEPanelTest, PanelStatesAsImages)
{
    auto* p = makePanel (R"({"Type": "MPEPanel"})", 760, 300);
    settle (*p);
    const auto off = render();

    enableMpe (*p);
    const auto none = render();

    data.addConnection (gain);
    data.addConnection (pan);
    settle (*p);
    // The panel's modulator and the list's selected row are set separately, so the picture shows
    // both the curve and the highlighted row.
    p->setCurrentModulator (gain);
    p->getList().selectRow (0);
    const auto two = render();

    pan->setBypassed (true);
    // Refreshed directly, so the picture does not depend on when the row would notice the bypass
    // by itself.
    rowAt (*p, 1)->refresh();
    const auto bypassed = render();

    // Four states of 300 pixels each, one below the other: 4 * 300 = 1200. The inner scope ends
    // the Graphics object before the sheet is compared.
    juce::Image sheet (juce::Image::ARGB, 760, 1200, true);
    {
        juce::Graphics g (sheet);
        g.drawImageAt (off, 0, 0);
        g.drawImageAt (none, 0, 300);
        g.drawImageAt (two, 0, 600);
        g.drawImageAt (bypassed, 0, 900);
    }

    expectMatchesReference (sheet, mpePanelReferenceFolder, "mpe-panel-states", 0.004, 24, 1);
}

} // namespace vezu::test
