// The scripted viewport on screen in its three modes: a list of items that sets the value and
// runs the control callback, a plain viewport, and a script table whose clicks, keys and cell
// widgets reach the table callback; the scroll position both ways; and the three drawn side by
// side against a kept reference image.

#include "support/TestPaths.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"

#include "scripting/content/ScriptedViewport.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "ui/scriptcomponents/ComponentUpdateHelpers.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"
#include "ui/scriptcomponents/ScriptCreatedComponentWrappers.h"
#include "ui/widgets/HiToggleButton.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using namespace ScriptCreatedComponentWrappers;
using Viewport = ScriptingApi::Content::ScriptedViewport;
using Model = ScriptTableListModel;

// Only the side-by-side test at the end of the file reads from this folder.
const juce::File viewportWrapperReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("scriptcomponents");

// Each test gets its own host and script module but no interface: ui stays null until compile
// runs, so wrapper may be called only after it.
struct ViewportWrappers : ::testing::Test
{
    // The declaration order matters: module is built from this host's controller, and ui is given
    // a pointer to module, so members are destroyed interface first and host last.
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    std::unique_ptr<ScriptContentComponent> ui;

    // Puts the two recording arrays and the interface size in front of the test's script, and adds
    // a control callback that appends each value to controls. A test may call it again. That
    // starts with empty arrays and replaces ui, so wrapper, list and table pointers taken earlier
    // are dangling afterwards and must be fetched anew.
    void compile (const juce::String& onInit)
    {
        compileScript (module, "var controls = [];\nvar events = [];\nContent.makeFrontInterface(600, 300);\n" + onInit,
                       scriptCallbacksWithOnControl ("controls.push(value);"));
        // The wrappers are made from the components the script has just created, so the script has
        // to be compiled before this.
        ui = std::make_unique<ScriptContentComponent> (&module);
        ui->setSize (600, 300);
    }

    // Releases the interface while the module it points to and the host are still alive.
    void TearDown() override { ui = nullptr; }

    // Used to read script state back, such as the length of controls or events.
    juce::var eval (const juce::String& code) { return evaluateLocked (module, code); }

    // Runs statements the way a script would during a test, with the script lock held until the
    // engine returns. A script error is reported with the engine's message but does not end the
    // test, so a later expectation may fail because of it.
    void run (const juce::String& code)
    {
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        const auto r = module.getScriptEngine()->execute (code);
        EXPECT_TRUE (r.wasOk()) << r.getErrorMessage();
    }

    // Gives null when the wrapper is of another kind, which is why the tests assert on the result
    // before using it. The pointer belongs to ui.
    ViewportWrapper* wrapper (const char* name = "V")
    {
        return dynamic_cast<ViewportWrapper*> (ui->getWrapperFor (name));
    }

    // The script side of the component, as opposed to its wrapper on screen. The cast is
    // dereferenced at once, so the name must be that of a viewport in the compiled script.
    Viewport& viewport (const char* name = "V")
    {
        return *dynamic_cast<Viewport*> (module.getContent()->getComponent (name));
    }

    /** The events the table callback collected, once there are at least n. */
    juce::var events (int n)
    {
        // The count is a minimum: a test that needs an exact number has to compare the size
        // itself. If the wait runs out, the failure shows n and the events collected so far are
        // still returned.
        EXPECT_TRUE (pumpUntil ([&] { return (int) eval ("events.length") >= n; })) << n;
        return eval ("events");
    }

    // Calls the mouse handlers directly with press and release at the same point, so no hit test
    // takes place. The caller must pass the component that would really receive the click, and pos
    // is relative to it.
    static void click (juce::Component& c, juce::Point<int> pos)
    {
        const auto p = pos.toFloat();
        c.mouseDown (mouseEventAt (c, p, p, false));
        c.mouseUp (mouseEventAt (c, p, p, false));
    }
};

// The doubled backslashes leave an escape for the script to read, so the items property receives
// real line breaks and yields three rows, 0 to 2. The single ones only end the script's lines.
const char* threeItems = "const var V = Content.addViewport(\"V\", 10, 10);\n"
                         "V.set(\"useList\", true);\nV.set(\"width\", 150); V.set(\"height\", 200);\n"
                         "V.set(\"items\", \"One\\nTwo\\nThree\");\n";

// Columns: a text, a momentary button, a combo box by index, a combo box by id and a slider.
const char* table =
    "const var V = Content.addViewport(\"V\", 0, 0);\n"
    "V.set(\"width\", 500); V.set(\"height\", 200);\n"
    "V.setTableMode({ \"MultiColumnMode\": true, \"ProcessSpaceKey\": true, \"RowHeight\": 24 });\n"
    "V.setTableColumns([{ \"ID\": \"name\", \"Width\": 100 },\n"
    "  { \"ID\": \"go\", \"Type\": \"Button\", \"Text\": \"Go\", \"Width\": 60 },\n"
    "  { \"ID\": \"pick\", \"Type\": \"ComboBox\", \"ValueMode\": \"Index\", \"Width\": 90,\n"
    "    \"items\": [\"Low\", \"High\"] },\n"
    "  { \"ID\": \"byId\", \"Type\": \"ComboBox\", \"Width\": 90, \"items\": [\"A\", \"B\"] },\n"
    "  { \"ID\": \"amount\", \"Type\": \"Slider\", \"Width\": 100, \"MinValue\": 0, \"MaxValue\": 10,\n"
    "    \"StepSize\": 1, \"Focus\": false }]);\n"
    "V.setTableRowData([{ \"name\": \"first\", \"go\": false, \"pick\": 1, \"byId\": 2, \"amount\": 3 },\n"
    "  { \"name\": \"second\", \"go\": false, \"pick\": 0, \"byId\": 1, \"amount\": 7 }]);\n"
    "V.setTableCallback(function(e) { events.push(e); });\n";

// Follows one list through a click, a value set by the script, a change of items and a change of
// font size. Each step relies on the selection the previous one left behind.
TEST_F (ViewportWrappers, AListOfItemsSetsTheValueAndRunsTheControlCallback)
{
    compile (threeItems);
    auto* w = wrapper();
    ASSERT_NE (w, nullptr);
    ASSERT_EQ (w->getMode(), ViewportWrapper::List);
    auto* list = w->getListBox();
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getModel()->getNumRows(), 3);

    // "fontSize" 13: the row is the font's height and 15.
    EXPECT_EQ (list->getRowHeight(), 28);

    // The row's own component lets the clicks through to the list's row.
    auto* repainter = list->getComponentForRowNumber (1);
    ASSERT_NE (repainter, nullptr);
    // Both flags start as true, so a false can only have been written by the call below.
    bool self = true, children = true;
    repainter->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    ASSERT_NE (repainter->getParentComponent(), nullptr);
    // The click goes to the parent because the inner component refuses it. Rows count from 0, so
    // clicking "Two" gives the value 1.
    click (*repainter->getParentComponent(), { 20, 10 });
    EXPECT_EQ ((int) viewport().getValue(), 1);
    // The value is already set when the click returns, but the control callback has to be waited
    // for. Checking for exactly one entry also shows that a press and release run it once, not
    // twice.
    ASSERT_TRUE (pumpUntil ([&] { return (int) eval ("controls.length") == 1; }));
    EXPECT_EQ ((int) eval ("controls[0]"), 1);
    EXPECT_EQ (list->getSelectedRow(), 1);

    // A value from the script selects its row; an array leaves the selection alone.
    run ("V.setValue(2);");
    ASSERT_TRUE (pumpUntil ([&] { return list->getSelectedRow() == 2; }));
    // Handed straight to the wrapper, so there is nothing to wait for: row 2 from the step above
    // must still be selected.
    w->updateValue (juce::var (juce::Array<juce::var>{ 0, 1 }));
    EXPECT_EQ (list->getSelectedRow(), 2);

    // The same items again keep the selection; new ones clear it.
    w->updateComponent (Viewport::items, "One\nTwo\nThree");
    EXPECT_EQ (list->getSelectedRow(), 2);
    run ("V.set(\"items\", \"A\\nB\");");
    ASSERT_TRUE (pumpUntil ([&] { return list->getModel()->getNumRows() == 2; }));
    // JUCE reports -1 when no row is selected. The former selection, row 2, would not exist among
    // two items.
    EXPECT_EQ (list->getSelectedRow(), -1);

    run ("V.set(\"fontSize\", 20);");
    // The same rule as above with the new size: 20 and 15 make 35.
    ASSERT_TRUE (pumpUntil ([&] { return list->getRowHeight() == 35; }));

    // Without a style sheet nothing tracks the hover.
    EXPECT_EQ (w->getListModel()->getHoverRow(), -1);
}

TEST_F (ViewportWrappers, AStyledListTakesItsRowHeightAndScrollBarFromTheSheet)
{
    // The thickness of 12 is set explicitly and stays in the later scripts, so the 7 found further
    // down shows that the sheet wins over the property.
    const juce::String plainList = juce::String (threeItems) + "V.set(\"scrollBarThickness\", 12);\n";
    compile (plainList);
    ASSERT_NE (wrapper()->getListBox(), nullptr);
    EXPECT_EQ (wrapper()->getListBox()->getRowHeight(), 28);
    EXPECT_EQ (wrapper()->getListBox()->getViewport()->getScrollBarThickness(), 12);

    compile (plainList + "const laf = Content.createLocalLookAndFeel();\n"
                         "laf.setInlineStyleSheet(\"tr { font-size: 40px; } scrollbar { width: 7px; }\");\n"
                         "V.setLocalLookAndFeel(laf);\n");
    // The second compile built a new interface, so the list is looked up again.
    auto* list = wrapper()->getListBox();
    ASSERT_NE (list, nullptr);
    // Only a lower bound: a row must have room for the 40 pixel font, while the padding around it
    // is left open.
    EXPECT_GE (list->getRowHeight(), 40);
    EXPECT_EQ (list->getViewport()->getScrollBarThickness(), 7);

    // The rows are drawn by the sheet's "tr" rule, selected ones as ":checked".
    compile (plainList +
             "const laf = Content.createLocalLookAndFeel();\n"
             "laf.setInlineStyleSheet(\"tr { background: #FF0000; } tr:checked { background: #0000FF; }\");\n"
             "V.setLocalLookAndFeel(laf);\n");
    list = wrapper()->getListBox();
    ASSERT_NE (list, nullptr);

    // Paints the same row twice, once per state, so that only the selected flag can account for
    // the change from red to blue.
    for (const auto& [selected, colour] :
         { std::pair{ false, juce::Colours::red }, std::pair{ true, juce::Colours::blue } })
    {
        juce::Image row (juce::Image::ARGB, 60, 20, true);
        {
            // The inner braces end the graphics context before the pixel is read, so that
            // everything drawn has reached the image.
            juce::Graphics g (row);
            list->getModel()->paintListBoxItem (0, g, 60, 20, selected);
        }
        EXPECT_EQ (row.getPixelAt (30, 10).toString(), colour.toString()) << selected;
    }
}

TEST_F (ViewportWrappers, ScrollingWritesThePositionAndTheScriptScrolls)
{
    // Twelve rows of 28 pixels make 336, well over the height of 100, so there is something to
    // scroll.
    compile ("const var V = Content.addViewport(\"V\", 0, 0);\n"
             "V.set(\"useList\", true);\nV.set(\"width\", 150); V.set(\"height\", 100);\n"
             "V.set(\"items\", \"1\\n2\\n3\\n4\\n5\\n6\\n7\\n8\\n9\\n10\\n11\\n12\");\n"
             "const var P = Content.addViewport(\"P\", 200, 0);\n");
    auto* w = wrapper();
    ASSERT_NE (w, nullptr);
    auto* v = w->getViewport();
    ASSERT_NE (v, nullptr);

    // Positions are proportions of the scrollable range: 0 is the top and 1 the bottom.
    v->setViewPositionProportionately (0.0, 1.0);
    ASSERT_TRUE (pumpUntil ([&] { return (double) viewport().getPropertyValue ("viewPositionY") == 1.0; }));
    EXPECT_DOUBLE_EQ (std::get<1> (viewport().positionBroadcaster.getLastValue()), 1.0);

    // A new interface scrolls back to where the user left the list.
    ui = std::make_unique<ScriptContentComponent> (&module);
    // The old wrapper went with the old interface, so w and v are both fetched again below.
    ui->setSize (600, 300);
    w = wrapper();
    v = w->getViewport();
    // This wait is meant to run out. It gives late messages time to arrive and fails if the new
    // list is at the top at any check on the way.
    ASSERT_FALSE (pumpUntil ([&] { return v->getViewPositionY() == 0; }, 200));
    // The lowest possible offset is the height of the content less the part in view.
    EXPECT_EQ (v->getViewPositionY(), v->getViewedComponent()->getHeight() - v->getViewHeight());
    // Building the interface must not overwrite the stored position with the 0 a fresh list starts
    // from.
    EXPECT_DOUBLE_EQ ((double) viewport().getPropertyValue ("viewPositionY"), 1.0);

    // The script's position scrolls (and writes no control callback).
    run ("V.set(\"viewPositionY\", 0.5);");
    // The upper limit is the bottom offset, 336 - 100 = 236. Half way is about 118, but any place
    // strictly between the two ends is accepted.
    ASSERT_TRUE (pumpUntil ([&] { return v->getViewPositionY() > 0 && v->getViewPositionY() < 12 * 28 - 100; }));
    EXPECT_EQ ((int) eval ("controls.length"), 0);

    // A plain viewport scrolls over a large empty area; list properties do nothing to it.
    auto* plain = wrapper ("P");
    ASSERT_NE (plain, nullptr);
    ASSERT_EQ (plain->getMode(), ViewportWrapper::Plain);
    ASSERT_NE (plain->getViewport()->getViewedComponent(), nullptr);
    EXPECT_EQ (plain->getViewport()->getViewedComponent()->getBounds(), juce::Rectangle<int> (0, 0, 4000, 4000));
    EXPECT_NE (dynamic_cast<DummyComponent*> (plain->getViewport()->getViewedComponent()), nullptr);
    // No expectation follows these two calls: they pass by returning normally on a viewport in
    // Plain mode.
    plain->updateComponent (Viewport::items, "A\nB");
    plain->updateComponent (Viewport::fontSize, 30);
}

// Covers both results of one click, the event for the table callback and the component's value,
// and then the hover, which is driven on the model directly.
TEST_F (ViewportWrappers, AMultiColumnClickSetsTheCellAsValueAndTellsTheScript)
{
    compile (table);
    auto* w = wrapper();
    ASSERT_NE (w, nullptr);
    ASSERT_EQ (w->getMode(), ViewportWrapper::Table);
    auto* t = w->getTable();
    ASSERT_NE (t, nullptr);
    EXPECT_EQ (t->getHeader().getNumColumns (true), 5);
    EXPECT_EQ (t->getRowHeight(), 24);

    // The second column of the first row (the button cell's own clicks are the button's).
    auto* row = t->getComponentForRowNumber (0);
    ASSERT_NE (row, nullptr);
    // The first column is 100 wide, so x = 105 lies 5 pixels inside the second, "go". The row
    // component is clicked, not the button in the cell.
    click (*row, { 100 + 5, 3 });

    const auto list = events (1);
    EXPECT_EQ (list[0]["Type"].toString(), "Click");
    EXPECT_EQ ((int) list[0]["rowIndex"], 0);
    EXPECT_EQ (list[0]["columnID"].toString(), "go");
    ASSERT_TRUE (pumpUntil ([&] { return viewport().getValue().isArray(); }));
    // The array holds column, then row, both counted from 0: "go" is column 1 and the first row is
    // 0.
    EXPECT_EQ (viewport().getValue(), juce::var (juce::Array<juce::var>{ 1, 0 }));

    // Hover follows the cell in multi-column mode.
    auto model = viewport().getTableModel();
    model->updateHover (*t, t->getCellPosition (3, 1, true).getCentre());
    EXPECT_EQ (model->getHoverRow(), 1);
    // The hover column is the header's column id, which counts from 1, unlike the column in the
    // value above.
    EXPECT_EQ (model->getHoverColumn(), 3);
    // A point 5 pixels beyond the right edge is over no cell, which clears the hover.
    model->updateHover (*t, { t->getWidth() + 5, 30 });
    EXPECT_EQ (model->getHoverRow(), -1);
}

TEST_F (ViewportWrappers, KeysAndCellWidgetsReachTheTableCallback)
{
    compile (table);
    auto* w = wrapper();
    ASSERT_NE (w, nullptr);
    auto* t = w->getTable();
    ASSERT_NE (t, nullptr);
    auto model = viewport().getTableModel();

    // Takes the header's column id, from 1, and the row, from 0: (2, 0) is "go" in the first row
    // and (5, 1) is "amount" in the second.
    const auto cell = [&] (int columnId, int row) { return t->getCellComponent (columnId, row); };
    auto* button = dynamic_cast<MomentaryToggleButton*> (cell (2, 0));
    auto* byIndex = dynamic_cast<juce::ComboBox*> (cell (3, 1));
    auto* byId = dynamic_cast<juce::ComboBox*> (cell (4, 0));
    auto* slider = dynamic_cast<ComponentUpdateHelpers::ShiftSlider*> (cell (5, 1));
    ASSERT_NE (button, nullptr);
    ASSERT_NE (byIndex, nullptr);
    ASSERT_NE (byId, nullptr);
    ASSERT_NE (slider, nullptr);
    // Column 1 has no "Type" and so is plain text, without a button or combo box.
    EXPECT_EQ (dynamic_cast<juce::Button*> (cell (1, 0)), nullptr);
    EXPECT_EQ (dynamic_cast<juce::ComboBox*> (cell (1, 0)), nullptr);

    // The widgets show the cell values.
    EXPECT_EQ (byIndex->getSelectedItemIndex(), 0);
    // Without a "ValueMode" the cell holds the item's id, which counts from 1, so 2 stands for
    // "B". The "pick" column holds an index, from 0.
    EXPECT_EQ (byId->getSelectedId(), 2);
    EXPECT_EQ (slider->getValue(), 7.0);
    EXPECT_EQ (slider->getMaximum(), 10.0);

    // The user's actions, in order.
    button->mouseDown (mouseEventAt (*button, { 5, 5 }, { 5, 5 }, false));
    // The button is momentary, so the press sends true and the release sends false: two events
    // from one click.
    button->mouseUp (mouseEventAt (*button, { 5, 5 }, { 5, 5 }, false));
    // Synchronous notification makes each widget react within the call, which keeps the events in
    // the order of these statements.
    byIndex->setSelectedItemIndex (1, juce::sendNotificationSync);
    byId->setSelectedId (1, juce::sendNotificationSync);
    slider->setValue (4.0, juce::sendNotificationSync);

    // Right moves through the columns that take the focus: not into the slider column.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (model->keyPressed (*t, juce::KeyPress (juce::KeyPress::rightKey)));
    // Counted from 1 as in the header, 4 is "byId", the last column before the slider, whose
    // "Focus" is false.
    EXPECT_EQ (model->getSelectedColumn(), 4);
    // The space key is taken here because the script switched "ProcessSpaceKey" on.
    EXPECT_TRUE (model->keyPressed (*t, juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (model->keyPressed (*t, juce::KeyPress ('a')));
    // With shift held the arrow is not taken, and the expected list below has no event for it.
    EXPECT_FALSE (
        model->keyPressed (*t, juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0)));

    // The exact sequence of events. Widget events carry the new cell value, while the two events
    // caused by keys carry the whole row object.
    const struct
    {
        const char* type;
        int row;
        const char* column;
        juce::var value; // a string names the row object's "name"
    } expected[] = {
        { "Button", 0, "go", true },
        { "Button", 0, "go", false },
        { "ComboBox", 1, "pick", 1 },
        { "ComboBox", 0, "byId", 1 },
        { "Slider", 1, "amount", 4.0 },
        { "SpaceKey", 0, "byId", "first" },
        // The key's selections, coalesced to the last, arrive after the space key.
        { "Selection", 0, "byId", "first" },
    };

    const auto list = events ((int) std::size (expected));
    // The wait above accepts more events than asked for, so the exact count is checked here,
    // before the loop indexes the list.
    ASSERT_EQ (list.size(), (int) std::size (expected));

    for (int i = 0; i < (int) std::size (expected); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (list[i]["Type"].toString(), expected[i].type);
        EXPECT_EQ ((int) list[i]["rowIndex"], expected[i].row);
        EXPECT_EQ (list[i]["columnID"].toString(), expected[i].column);

        // A string here marks an event whose value is a row object, so "first" is compared with
        // that object's name.
        if (expected[i].value.isString())
            EXPECT_EQ (list[i]["value"]["name"].toString(), expected[i].value.toString());
        else
            EXPECT_EQ (list[i]["value"], expected[i].value);
    }

    // What the widgets set is in the row objects.
    EXPECT_EQ ((int) model->getCellValue (1, 2), 1);
    // getCellValue takes the row and then the column, both from 0: this is "byId" in the first
    // row, changed from 2 to 1.
    EXPECT_EQ ((int) model->getCellValue (0, 3), 1);
    EXPECT_EQ ((double) model->getCellValue (1, 4), 4.0);
}

// Places the table at x 0 to 260, the list at 270 to 420 and the plain viewport at 430 to 580, so
// that one picture holds all three.
TEST_F (ViewportWrappers, TheThreeModesMatchTheirReference)
{
    compile ("const var T = Content.addViewport(\"T\", 0, 0);\n"
             "T.set(\"width\", 260); T.set(\"height\", 150);\n"
             "T.set(\"bgColour\", 0xFF202830); T.set(\"itemColour\", 0xFF405060);\n"
             "T.set(\"itemColour2\", 0xFF101418); T.set(\"textColour\", 0xFFE0E0E0);\n"
             "T.setTableMode({ \"Sortable\": true, \"RowHeight\": 22 });\n"
             "T.setTableColumns([{ \"ID\": \"name\", \"Label\": \"Name\", \"Width\": 120 },\n"
             "  { \"ID\": \"size\", \"Label\": \"Size\", \"Width\": 120 }]);\n"
             "T.setTableRowData([{ \"name\": \"Bass\", \"size\": 12 }, { \"name\": \"Lead\", \"size\": 4 },\n"
             "  { \"name\": \"Pad\", \"size\": 8 }]);\n"
             "const var L = Content.addViewport(\"L\", 270, 0);\n"
             "L.set(\"useList\", true); L.set(\"width\", 150); L.set(\"height\", 150);\n"
             "L.set(\"items\", \"Clean\\nCrunch\\nLead\");\n"
             "L.set(\"bgColour\", 0xFF303030); L.set(\"itemColour\", 0xFF5080B0);\n"
             "L.set(\"itemColour2\", 0xFFFFFFFF); L.set(\"textColour\", 0xFFFFFFFF);\n"
             "L.setValue(1);\n"
             "const var P = Content.addViewport(\"P\", 430, 0);\n"
             "P.set(\"width\", 150); P.set(\"height\", 150); P.set(\"itemColour\", 0xFFFF8000);\n"
             "P.set(\"scrollBarThickness\", 10);\n");

    auto* t = wrapper ("T");
    ASSERT_NE (t, nullptr);
    ASSERT_NE (t->getTable(), nullptr);

    // Sorted by size, descending: the header shows the triangle.
    t->getTable()->getHeader().setSortColumnId (2, false);
    auto model = viewport ("T").getTableModel();
    // Both waits must come before the snapshot. Taken earlier, it could lack the sort triangle in
    // the table or the highlight on the list's row 1, "Crunch".
    ASSERT_TRUE (pumpUntil ([&] { return model->getLookAndFeelData().sortColumnId == 2; }));
    ASSERT_TRUE (pumpUntil ([&] { return wrapper ("L")->getListBox()->getSelectedRow() == 1; }));

    // The area is 10 pixels larger than the components at the right and at the bottom.
    const auto image = ui->createComponentSnapshot ({ 0, 0, 590, 160 }, true, 1.0f);
    expectMatchesReference (image, viewportWrapperReferenceFolder, "viewport-modes", 0.02, 24, 1);
}

} // namespace
} // namespace vezu::test
