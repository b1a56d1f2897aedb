// The MIDI learn table: its rows follow the handler's assignments, the range editors keep the
// lower limit below the upper one, and delete removes an assignment.

#include "processors/synth/AudioRoadTestModules.h"
#include "support/ModuleHostFixtures.h"

#include "processors/effects/EffectProcessorChain.h"
#include "scripting/processor/JavascriptMasterEffect.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/MidiLearnPanel.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"
#include "support/MouseEvents.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

// Puts one effect into a root chain and opens the panel in a tile of its own. The order of the
// members matters: the tile's initialiser uses the controller of mc, so mc has to be declared
// first, and it is destroyed after the tile.
struct MidiLearnPanelTest : public ::testing::Test
{
    MidiLearnPanelTest()
    {
        // The fixture keeps a plain pointer and does not delete the effect; it is handed to the
        // chain's handler on the next line.
        amp = new AttributeEffect (mc.host(), "Amp");
        mc.root().getEffectChain()->getHandler()->add (amp, nullptr);
        tile.setSize (400, 200);
        // The members are initialised before this body runs, so the tile has already built its
        // content from the JSON. The cast gives null if that content is another type, which is why
        // the tests that use the panel check it first.
        panel = dynamic_cast<MidiLearnPanel*> (tile.getCurrentFloatingPanel());
    }

    /** Runs the message loop until the table shows that many rows (false after 20 s). */
    bool waitForRows (int n)
    {
        // Rows are not expected right after an assignment changes, so tests call this before they
        // read cells or ask for editors.
        return pumpUntil ([this, n] { return panel->getTable().getNumRows() == n; });
    }

    // Makes an assignment the way a user does, in two steps: the parameter and its range are
    // announced as the pending target, then a controller arrives and is bound to it. The order
    // can't be swapped, as the second call has only the pending target to work on.
    void learn (int attribute, int cc, juce::NormalisableRange<double> range = { 0.0, 10.0 })
    {
        auto& h = *mc.host()->getMidiAutomationHandler();
        h.setPendingLearnTarget (amp, attribute, range);
        h.learnPendingTarget ({ MidiControllerKey::anyChannel, (int16_t) cc });
    }

    RootChainHost mc;
    AttributeEffect* amp = nullptr;
    // The "Type" key picks the panel that the tile creates, and the constructor's cast relies on
    // it.
    FloatingTile tile{ mc.controller(), nullptr, juce::JSON::parse (R"({"Type": "MidiLearnPanel"})") };
    MidiLearnPanel* panel = nullptr;
};

TEST_F (MidiLearnPanelTest, RowsFollowTheAssignmentsWithControllerAndParameter)
{
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getName(), "MIDI Control List");
    EXPECT_EQ (panel->getTable().getNumRows(), 0);
    EXPECT_EQ (panel->getTable().getHeader().getColumnName (1), "CC #");

    learn (3, 21);
    ASSERT_TRUE (waitForRows (1));

    // Attribute 3 of the test effect is called "Tone"; the index column shows the bare controller
    // number as text.
    EXPECT_EQ (panel->getCellText (0, TableFloatingTileBase::IndexColumn), "21");
    EXPECT_EQ (panel->getCellText (0, TableFloatingTileBase::ParameterColumn), "Tone");

    // A row past the end is empty and takes no edits.
    EXPECT_EQ (panel->getCellText (5, TableFloatingTileBase::IndexColumn), "");
    // With one row present, index 5 is out of range: the edit is refused with false, and the
    // inversion query also answers false.
    EXPECT_FALSE (panel->setRange (5, { 0.0, 1.0 }));
    EXPECT_FALSE (panel->isInverted (5));

    // The row is selected as well as passed to the key handler, as it would be when a user presses
    // delete on it.
    panel->getTable().selectRow (0);
    panel->deleteKeyPressed (0);
    EXPECT_TRUE (waitForRows (0));
    // An empty table is not enough: the assignment itself must be gone from the handler, or the
    // controller would go on moving the parameter.
    EXPECT_EQ (mc.host()->getMidiAutomationHandler()->getNumActiveConnections(), 0);
}

TEST_F (MidiLearnPanelTest, TheMinimumEditorStopsAtTheMaximumAndTheToggleInverts)
{
    ASSERT_NE (panel, nullptr);
    learn (0, 7, { 0.0, 10.0 });
    ASSERT_TRUE (waitForRows (1));

    // Passing null as the existing component asks for a new cell. The table normally takes
    // ownership of what it gets; here the test called the method itself, so it has to delete the
    // cell, hence the unique_ptr below.
    auto* minEditor = dynamic_cast<TableFloatingTileBase::ValueSliderColumn*> (
        panel->refreshComponentForCell (0, TableFloatingTileBase::MinColumn, false, nullptr));
    ASSERT_NE (minEditor, nullptr);
    std::unique_ptr<juce::Component> keepMin (minEditor);

    auto* maxEditor = dynamic_cast<TableFloatingTileBase::ValueSliderColumn*> (
        panel->refreshComponentForCell (0, TableFloatingTileBase::MaxColumn, false, nullptr));
    std::unique_ptr<juce::Component> keepMax (maxEditor);

    // The upper limit goes from 10 to 6 first, so that 8 is a value the slider could hold but the
    // range can't accept. Synchronous notification means the range is already updated on the next
    // line.
    maxEditor->getSlider().setValue (6.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (panel->getParameterRange (0).end, 6.0);

    // 8 lies above the maximum of 6, so the slider is put back to 6. The attempt is not stored as
    // a lower limit: the range still starts at 0, not at 6.
    minEditor->getSlider().setValue (8.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (minEditor->getSlider().getValue(), 6.0) << "snapped back to the maximum";
    EXPECT_DOUBLE_EQ (panel->getParameterRange (0).start, 0.0);

    // 2 is below 6, so this edit goes through and shows that the refusal above left the editor
    // working.
    minEditor->getSlider().setValue (2.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (panel->getParameterRange (0).start, 2.0);

    auto* toggle = dynamic_cast<TableFloatingTileBase::InvertedButton*> (
        panel->refreshComponentForCell (0, TableFloatingTileBase::InvertedColumn, false, nullptr));
    ASSERT_NE (toggle, nullptr);
    std::unique_ptr<juce::Component> keepToggle (toggle);
    EXPECT_EQ (toggle->getButton().getButtonText(), "Normal");

    // triggerClick only posts a message, so the inversion happens once the message loop runs. The
    // loop below dispatches in steps of 5 ms until the state changes.
    toggle->getButton().triggerClick();
    // The dispatch loop may only be run from the message thread, so this is checked before the
    // loop is entered.
    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
    // A deadline of 20 s: if the click has no effect, the test ends with a failed check and does
    // not hang.
    const auto end = juce::Time::getMillisecondCounterHiRes() + 20000.0;
    while (!panel->isInverted (0) && juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    EXPECT_TRUE (panel->isInverted (0));
    EXPECT_EQ (toggle->getButton().getButtonText(), "Inverted");
}

// A shift-click on a range editor opens a text box; the typed value becomes the range's end.
TEST_F (MidiLearnPanelTest, AShiftClickOnARangeEditorTypesTheValue)
{
    ASSERT_NE (panel, nullptr);
    learn (0, 7, { 0.0, 10.0 });
    ASSERT_TRUE (waitForRows (1));

    std::unique_ptr<TableFloatingTileBase::ValueSliderColumn> maxEditor (
        dynamic_cast<TableFloatingTileBase::ValueSliderColumn*> (
            panel->refreshComponentForCell (0, TableFloatingTileBase::MaxColumn, false, nullptr)));
    ASSERT_NE (maxEditor, nullptr);
    // The editor is not inside a table that would lay it out, so it gets a size by hand; the click
    // at (30, 10) then falls inside its 70 x 20 area.
    maxEditor->setSize (70, 20);
    auto& slider = maxEditor->getSlider();

    // The event is handed straight to the slider, with the shift modifier set and the press and
    // the current position equal, so it is a click and not a drag.
    slider.mouseDown (mouseEventWith (
        slider, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier),
        { 30.0f, 10.0f }, { 30.0f, 10.0f }, false));
    auto* box = slider.getTextBox();
    ASSERT_NE (box, nullptr);

    // The text is set without a notification, so nothing is applied until the return key callback
    // on the next line commits it.
    box->setText ("4", juce::dontSendNotification);
    slider.textEditorReturnKeyPressed (*box);
    EXPECT_TRUE (pumpUntil ([this] { return panel->getParameterRange (0).end == 4.0; }));

    // The text goes through the row's converter, its default one included.
    const auto converter = panel->getValueToTextConverter (0);
    // Compares the slider's text with the converter's at both ends of the learned range and at a
    // fractional value between them.
    for (double v : { 0.0, 2.5, 10.0 })
        EXPECT_EQ (slider.getTextFromValue (v), converter.getTextForValue (v)) << v;
}

// The parameter column shows a script effect's control by its text.
TEST_F (MidiLearnPanelTest, AScriptEffectsParameterShowsItsControlsText)
{
    ASSERT_NE (panel, nullptr);
    auto* script = new JavascriptMasterEffect (mc.controller(), "Script");
    mc.root().getEffectChain()->getHandler()->add (script, nullptr);
    // The first string is the script's initial code, the second holds the callbacks. It is
    // compiled before the learning below, so attributes 0 and 1 already stand for Knob1 and
    // Button1 when the rows are made.
    compileScript (*script,
                   "const var k = Content.addKnob(\"Knob1\", 0, 0);\n"
                   "k.set(\"text\", \"Drive amount\");\n"
                   "const var b = Content.addButton(\"Button1\", 0, 50);\n"
                   "b.set(\"text\", \"\");\n",
                   "function prepareToPlay(sampleRate, blockSize) {}\n"
                   "function processBlock(channels) {}\n"
                   "function onControl(number, value) {}\n");

    auto& h = *mc.host()->getMidiAutomationHandler();

    for (int attribute : { 0, 1 })
    {
        h.setPendingLearnTarget (script, attribute, { 0.0, 1.0 });
        // Attribute 0 gets controller 20 and attribute 1 gets 21: two different controllers, so
        // the two assignments stay apart and make two rows, in the order they were learned.
        h.learnPendingTarget ({ MidiControllerKey::anyChannel, (int16_t) (20 + attribute) });
    }

    ASSERT_TRUE (waitForRows (2));
    EXPECT_EQ (panel->getCellText (0, TableFloatingTileBase::ParameterColumn), "Drive amount");
    EXPECT_EQ (panel->getCellText (1, TableFloatingTileBase::ParameterColumn), "Button1")
        << "an empty text gives the id";
}

// The toggle takes the table's colours each time its cell is made or reused.
TEST_F (MidiLearnPanelTest, TheInversionToggleFollowsTheTablesColours)
{
    ASSERT_NE (panel, nullptr);
    learn (0, 7);
    ASSERT_TRUE (waitForRows (1));

    // Checks the four colours a toggle needs: the item colour fills it only when on, the off state
    // has a transparent background, and the text colour is the same in both states.
    const auto expectColours = [] (juce::Button& b, juce::uint32 item, juce::uint32 text)
    {
        const std::pair<int, juce::uint32> colours[] = { { juce::TextButton::buttonOnColourId, item },
                                                         { juce::TextButton::textColourOnId, text },
                                                         { juce::TextButton::buttonColourId, 0x00000000 },
                                                         { juce::TextButton::textColourOffId, text } };

        for (const auto& [id, argb] : colours)
            EXPECT_EQ (b.findColour (id), juce::Colour (argb)) << id;
    };

    panel->fromDynamicObject (
        juce::JSON::parse (R"({"ColourData": {"itemColour1": "ff112233", "textColour": "ff445566"}})"));
    std::unique_ptr<juce::Component> cell (
        panel->refreshComponentForCell (0, TableFloatingTileBase::InvertedColumn, false, nullptr));
    auto* toggle = dynamic_cast<TableFloatingTileBase::InvertedButton*> (cell.get());
    ASSERT_NE (toggle, nullptr);
    expectColours (toggle->getButton(), 0xff112233, 0xff445566);

    // The colours change while the cell exists, and they are checked only after the cell has been
    // passed in again: the refresh is the step that has to bring the new ones in.
    panel->fromDynamicObject (
        juce::JSON::parse (R"({"ColourData": {"itemColour1": "ff778899", "textColour": "ffaabbcc"}})"));
    auto* reused = panel->refreshComponentForCell (0, TableFloatingTileBase::InvertedColumn, false, cell.get());
    // The same component comes back, so the unique_ptr stays its only owner and the toggle pointer
    // stays valid for the check below.
    ASSERT_EQ (reused, cell.get());
    expectColours (toggle->getButton(), 0xff778899, 0xffaabbcc);
}

TEST_F (MidiLearnPanelTest, TheTileDescriptionSetsTheTextColours)
{
    ASSERT_NE (panel, nullptr);
    panel->fromDynamicObject (juce::JSON::parse (R"({"ColourData": {"textColour": "ffff0000"}})"));
    EXPECT_EQ (panel->getTextColour(), juce::Colour (0xffff0000));

    // One key of the description has to reach two places: the panel's own text colour, and the
    // header, which draws through a look-and-feel object that keeps its own copy.
    auto* header = dynamic_cast<TableHeaderLookAndFeel*> (&panel->getTable().getHeader().getLookAndFeel());
    ASSERT_NE (header, nullptr);
    EXPECT_EQ (header->getHeaderTextColour(), juce::Colour (0xffff0000));
}

TEST_F (MidiLearnPanelTest, ANewTableHoldsItsDefaultColoursAsItsCurrentOnesAndWritesNone)
{
    // Built straight, as the factory's creator does, before any description is read.
    MidiLearnPanel fresh (&tile);
    const auto& colours = fresh.getColourHolder();

    // Colours are alpha first: a fully transparent background, and white at about half opacity for
    // the text and the three item colours.
    const std::pair<int, juce::uint32> expected[] = { { FloatingTileContent::ColourHolder::bgColour, 0x00000000 },
                                                      { FloatingTileContent::ColourHolder::textColour, 0x80ffffff },
                                                      { FloatingTileContent::ColourHolder::itemColour1, 0x80ffffff },
                                                      { FloatingTileContent::ColourHolder::itemColour2, 0x80ffffff },
                                                      { FloatingTileContent::ColourHolder::itemColour3, 0x80ffffff } };

    for (auto [index, argb] : expected)
        EXPECT_EQ (colours.getColour (index), juce::Colour (argb)) << index;

    const auto written = colours.toDynamicObject();
    // The result must be a real object without properties, not an empty var, so that its
    // properties can be counted on the next line.
    ASSERT_NE (written.getDynamicObject(), nullptr);
    EXPECT_EQ (written.getDynamicObject()->getProperties().size(), 0);
}

} // namespace
} // namespace vezu::test
