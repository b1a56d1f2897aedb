// The scripted viewport: its properties, item list and scroll requests; table mode with its
// guards, the columns a table gets, the events a table callback hears, sorting (a script sort
// function beside a running script callback) and selections through the undoable action.

#include "engine/CodeHandler.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"

#include "engine/scripting/JavascriptThreadPool.h"
#include "scripting/content/ScriptedViewport.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ScriptedInterface.h"

#include <atomic>

namespace vezu::test
{
namespace
{
using Viewport = ScriptingApi::Content::ScriptedViewport;
using Model = ScriptTableListModel;
using Event = Model::EventType;

// The helpers lean on fixed script names: the viewport is called "V" unless a name is passed, and
// events() reads the script's own "events" array. A script compiled here has to define both before
// those helpers are of use.
struct ViewportFixture : ::testing::Test
{
    // Declared before the module, because the module's initialiser takes its controller; members
    // are destroyed in reverse, so the module goes first while the host still exists.
    HeadlessModuleHost mc;
    std::unique_ptr<JavascriptMidiProcessor> module =
        std::make_unique<JavascriptMidiProcessor> (mc.controller(), "Script");

    void compile (const juce::String& onInit) { compileScript (*module, onInit); }

    juce::var eval (const juce::String& code) { return evaluateLocked (*module, code); }

    // Runs statements outside onInit and fails the test on a script error. The tests of refused
    // table calls depend on that check: a refusal leaves the result ok and shows up in
    // getLastTableError instead.
    void run (const juce::String& code)
    {
        LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
        const auto r = module->getScriptEngine()->execute (code);
        EXPECT_TRUE (r.wasOk()) << r.getErrorMessage();
    }

    Viewport& viewport (const char* name = "V")
    {
        auto* c = dynamic_cast<Viewport*> (module->getContent()->getComponent (name));
        EXPECT_NE (c, nullptr);
        return *c;
    }

    // The local pointer ends with the call, so the returned reference is good for as long as
    // something else, such as the viewport, holds the model. Tests that compile in a loop
    // therefore ask for it again in each pass.
    Model& model()
    {
        auto m = viewport().getTableModel();
        EXPECT_NE (m, nullptr);
        return *m;
    }

    /** The events the table callback collected, once there are at least n. */
    juce::var events (int n)
    {
        // Waits for at least n, so surplus events come back too; a test that needs an exact number
        // has to check the size itself.
        EXPECT_TRUE (pumpUntil ([&] { return (int) eval ("events.length") >= n; })) << n;
        return eval ("events");
    }
};

// A table viewport whose callback collects every event object.
juce::String tableScript (const juce::String& metadata, const juce::String& extra = {})
{
    // The three rows are chosen to tell orders apart: by name they are a, b, c, by size as numbers
    // c (1), b (2), a (10), while sizes compared as text would give c, a, b. The third row has no
    // "kind". The extra code is still part of onInit and runs once the table is complete.
    return "const var V = Content.addViewport(\"V\", 0, 0);\n"
           "var events = [];\n"
           "V.setTableMode(" +
           metadata +
           ");\n"
           "V.setTableColumns([{ \"ID\": \"name\" }, { \"ID\": \"size\" }, { \"ID\": \"kind\" }]);\n"
           "V.setTableRowData([{ \"name\": \"b\", \"size\": 2, \"kind\": \"x\" },\n"
           "                   { \"name\": \"a\", \"size\": 10, \"kind\": \"y\" },\n"
           "                   { \"name\": \"c\", \"size\": 1 }]);\n"
           "V.setTableCallback(function(e) { events.push(e); });\n" +
           extra;
}

// Lists the first column in the order now shown. getCellValue counts columns from 0, whereas
// sorting, clicks and widget edits use the header's column ids from 1, so column 0 here is id 1
// there.
juce::StringArray namesOfRows (Model& m)
{
    juce::StringArray names;

    for (int i = 0; i < m.getNumRows(); ++i)
        names.add (m.getCellValue (i, 0).toString());

    return names;
}

TEST_F (ViewportFixture, PropertiesItemsAndScrollRequests)
{
    compile ("const var V = Content.addViewport(\"V\", 10, 20);\n");
    auto& v = viewport();

    EXPECT_EQ ((int) v.getPropertyValue ("width"), 200);
    EXPECT_EQ ((int) v.getPropertyValue ("height"), 100);
    EXPECT_FALSE ((bool) v.getPropertyValue ("useList"));
    EXPECT_TRUE (v.getItemList().isEmpty());

    const char* ids[] = { "scrollBarThickness", "autoHide", "useList",   "viewPositionX", "viewPositionY", "items",
                          "fontName",           "fontSize", "fontStyle", "alignment" };
    // The ids follow the base properties in a fixed order and are read by index, so the count has
    // to be right before the loop may ask for the last ten.
    ASSERT_EQ (v.getNumIds(), Viewport::numBaseProperties + 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (v.getIdFor (Viewport::numBaseProperties + i).toString(), ids[i]);

    for (const auto* hidden : { "isPluginParameter", "macroControl", "max", "min" })
        EXPECT_TRUE (v.isDeactivated (hidden)) << hidden;

    // Every line is an item; the value texts skip the empty ones, as a combo box's do, and keep
    // a line of blanks.
    run ("V.set(\"items\", \"One\\n\\nThree\\n  \\nFive\");");
    EXPECT_EQ (v.getItemList(), juce::StringArray ({ "One", "", "Three", "  ", "Five" }));
    EXPECT_EQ (v.getValueToTextConverter().itemList, juce::StringArray ({ "One", "Three", "  ", "Five" }));

    // The two parts are set by separate calls but come out as a pair: setting y has to carry the
    // earlier 0.25 along.
    run ("V.set(\"viewPositionX\", 0.25); V.set(\"viewPositionY\", 0.5);");
    EXPECT_EQ (v.positionBroadcaster.getLastValue(), std::make_tuple (0.25, 0.5));

    // The joined list is cut right after the first ",Source", so just its beginning is compared
    // and entries behind that may change freely.
    EXPECT_EQ (v.getOptionsForProperty ("fontName").joinIntoString (",").upToFirstOccurrenceOf (",Source", true, false),
               "Default,Oxygen,Source");

    // The 5 is there so that the reset has something to change. The result is read as an int, so a
    // default of 2.7 shows as 2.
    run ("V.set(\"defaultValue\", 2.7); V.setValue(5);");
    v.resetValueToDefault();
    EXPECT_EQ ((int) v.getValue(), 2);
}

TEST_F (ViewportFixture, TableMethodsCheckTheModeAndTheInitCallback)
{
    // Before setTableMode nothing is kept and the calls say why.
    compile ("const var V = Content.addViewport(\"V\", 0, 0);\n"
             "V.setTableRowData([{ \"a\": 1 }]);\n"
             "const var before = V.getOriginalRowIndex(3);\n");
    // The refused calls did not stop onInit: "before" was still assigned, and holds 0 rather than
    // the 3 that was passed in.
    EXPECT_EQ (viewport().getTableModel(), nullptr);
    EXPECT_EQ ((int) eval ("before"), 0);
    EXPECT_EQ (viewport().getLastTableError(), "You need to call setTableMode first");

    compile (tableScript ("{}"));
    auto& m = model();
    ASSERT_EQ (m.getNumRows(), 3);

    // After onInit: columns, callback and a new model are refused; rows may change.
    run ("V.setTableColumns([{ \"ID\": \"other\" }]);");
    EXPECT_EQ (viewport().getLastTableError(), "Table Metadata must be set in the onInit callback");
    EXPECT_EQ (m.getColumn (0).getProperty ("ID", {}).toString(), "name");

    run ("V.setTableCallback(function(e) { events.push(\"late\"); });");
    EXPECT_EQ (viewport().getLastTableError(), "Table callback must be set in the onInit callback");

    run ("V.setTableMode({ \"RowHeight\": 50 });");
    EXPECT_EQ (viewport().getLastTableError(), "Table Metadata must be set in the onInit callback");
    // Compares addresses, since a new model could look the same. The reference m taken above stays
    // usable for the rest of the test because the model was not exchanged.
    EXPECT_EQ (viewport().getTableModel().get(), &m);

    run ("V.setTableRowData([{ \"name\": \"z\" }]);");
    EXPECT_EQ (namesOfRows (m), juce::StringArray ({ "z" }));

    // The late callback did not replace the first one.
    m.sendCallback (0, 1, 1, Event::Click, juce::sendNotificationSync);
    // The late callback would push the text "late" and the first one pushes the event itself, so
    // being an object tells which of them ran.
    EXPECT_TRUE (events (1)[0].isObject());
}

TEST_F (ViewportFixture, RefusedTableCallsShowNothingOnTheConsole)
{
    compile ("const var V = Content.addViewport(\"V\", 0, 0);\n");

    juce::StringArray lines;
    // The handler keeps a reference to the local list, so it has to be taken out again before the
    // test returns.
    mc.getConsoleHandler().setMessageHandler ([&lines] (int level, EngineModule*, const juce::String& text)
                                              { lines.add (juce::String (level) + ":" + text); });

    // Each of these calls needs a table model, and this viewport was never put into table mode.
    for (const auto* call : { "V.setTableRowData([])", "V.setTableCallback(function(e) {})", "V.getOriginalRowIndex(0)",
                              "V.setTableColumns([])" })
    {
        lines.clear();
        run (call);
        // Messages may still wait in the handler's queue; without draining it the comparison could
        // pass before they arrive.
        mc.getConsoleHandler().drainMessages();
        EXPECT_EQ (lines.joinIntoString ("|"), "") << call;
    }

    mc.getConsoleHandler().setMessageHandler ({});
}

TEST_F (ViewportFixture, EventTypesForTheValueCallback)
{
    // Valid names in front of a faulty one stay in force: "Selection" followed by "SetValue" still
    // lets a selection set the value. Something that is no array switches on neither. The error
    // text is printed when the check fails but is not compared.
    const struct
    {
        const char* list;
        const char* error;
        bool selectionSetsValue, clickSetsValue;
    } cases[] = {
        { "[\"Selection\", \"SetValue\"]", "illegal event type for value callback: SetValue", true, false },
        { "[\"SingleClick\", \"Bogus\"]", "unknown event type: Bogus", false, true },
        { "5", "event type list is not an array", false, false },
        { "[\"Selection\", \"SingleClick\"]", "", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.list);
        compile (tableScript ("{ \"MultiColumnMode\": true }",
                              juce::String ("V.setEventTypesForValueCallback(") + c.list + ");\n"));
        EXPECT_EQ (viewport().getLastTableError(), "") << "the model's answer is not used: " << c.error;

        auto& m = model();
        // A plain number first, so that an array seen afterwards must come from the event sent
        // next and not from an earlier one.
        viewport().setValue (0);
        m.sendCallback (1, 2, 0, Event::Selection, juce::sendNotificationSync);
        EXPECT_EQ (viewport().getValue().isArray(), c.selectionSetsValue);

        viewport().setValue (0);
        m.sendCallback (2, 3, 0, Event::Click, juce::sendNotificationSync);
        EXPECT_EQ (viewport().getValue().isArray(), c.clickSetsValue);
    }
}

TEST_F (ViewportFixture, MetadataAndColumnsSetUpTheTable)
{
    // Missing entries give a row height of 20, a header of 24 and an automatic width limit of
    // 10000; a row height or minimum width of 0 becomes 1. The width is held to the maximum first
    // and the minimum has the last word: 100 with a maximum of 60 gives 60, but 50 with a minimum
    // of 80 and a maximum of 60 gives 80.
    const struct
    {
        const char* metadata;
        const char* column;
        const char* label;
        int width, smallestWidth, autoSizeWidth, rowHeight, headerHeight;
        bool visible;
    } cases[] = {
        { "{}", "{ \"ID\": \"a\", \"Width\": 120 }", "a", 120, 1, 10000, 20, 24, true },
        { "{ \"RowHeight\": 0 }", "{ \"ID\": \"a\", \"MinWidth\": 0 }", "a", 1, 1, 10000, 1, 24, true },
        { "{ \"RowHeight\": 33, \"HeaderHeight\": 40 }",
          "{ \"ID\": \"a\", \"Label\": \"Name\", \"Width\": 50, "
          "\"MinWidth\": 80, \"MaxWidth\": 60 }",
          "Name", 80, 80, 60, 33, 40, true },
        { "{}", "{ \"ID\": \"a\", \"Width\": 100, \"MinWidth\": 20, \"MaxWidth\": 60 }", "a", 60, 20, 60, 20, 24,
          true },
        { "{}", "{ \"ID\": \"a\", \"Width\": 10, \"MinWidth\": 30 }", "a", 30, 30, 10000, 20, 24, true },
        { "{}", "{ \"ID\": \"a\", \"Width\": 50, \"Visible\": false }", "a", 50, 1, 10000, 20, 24, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.metadata) + " " + c.column);
        // The second column "b" is always visible, so hiding the first one shows as a count of 1
        // instead of 2.
        compile (juce::String ("const var V = Content.addViewport(\"V\", 0, 0);\nV.setTableMode(") + c.metadata +
                 ");\nV.setTableColumns([" + c.column + ", { \"ID\": \"b\", \"Width\": 40 }]);\n");

        // Made anew in each pass: a table keeps a plain pointer to its model, and this one is gone
        // before the next compile can replace the model.
        juce::TableListBox table;
        model().setup (table);
        auto& header = table.getHeader();

        ASSERT_EQ (header.getNumColumns (false), 2);
        // Header ids start at 1 because JUCE does not allow 0 as a column id, so id 1 is the first
        // column of the script's list.
        EXPECT_EQ (header.getColumnName (1), c.label);
        EXPECT_EQ (header.getColumnWidth (1), c.width);
        EXPECT_EQ (header.getNumColumns (true), c.visible ? 2 : 1);
        EXPECT_EQ (table.getRowHeight(), c.rowHeight);
        EXPECT_EQ (table.getHeaderHeight(), c.headerHeight);
        EXPECT_EQ (model().getColumnAutoSizeWidth (1), c.autoSizeWidth);
        EXPECT_EQ (table.getModel(), &model());

        // The header keeps a column at its minimum.
        header.setColumnWidth (1, 0);
        EXPECT_EQ (header.getColumnWidth (1), c.smallestWidth);
    }
}

TEST_F (ViewportFixture, EveryCellShowsTheViewportsTooltip)
{
    compile ("const var V = Content.addViewport(\"V\", 0, 0);\n"
             "V.set(\"tooltip\", \"Pick a cabinet\");\n"
             "V.setTableMode({});\n"
             "V.setTableColumns([{ \"ID\": \"name\" }]);\n"
             "V.setTableRowData([{ \"name\": \"b\" }]);\n");

    EXPECT_EQ (viewport().getPropertyValue (juce::Identifier ("tooltip")).toString(), "Pick a cabinet");
    EXPECT_EQ (model().getCellTooltip (0, 1), "Pick a cabinet");
    // The table has one row and one column, so this cell does not exist; the tooltip does not
    // depend on the cell asked for.
    EXPECT_EQ (model().getCellTooltip (3, 7), "Pick a cabinet");
}

TEST_F (ViewportFixture, TheCallbackHearsEventObjects)
{
    compile (tableScript ("{ \"ProcessSpaceKey\": true }"));
    auto& m = model();
    // The mouse event refers to this component, which therefore has to be declared before it and
    // outlive it.
    juce::Component dummy;
    const auto click = mouseEventAt (dummy, {}, {}, false);

    m.cellClicked (1, 2, click);       // Click with the row object
    m.cellClicked (2, 3, click);       // the third row has no "kind": nothing
    m.cellDoubleClicked (0, 1, click); // DoubleClick
    m.selectedRowsChanged (2);         // Selection in the selected column (1)
    m.selectedRowsChanged (2);         // the same row again: nothing
    m.returnKeyPressed (2);            // ReturnKey
    m.deleteKeyPressed (0);            // DeleteRow without a column
    m.backgroundClicked (click);       // Selection of no row
    m.setCellValueFromWidget (1, 2, 7.5, Event::Slider);
    m.setCellValueFromWidget (9, 2, 1, Event::Button); // outside the rows: sent, nothing written

    // Ten calls make eight events, as the click on the missing "kind" and the repeated selection
    // are silent. The size is checked before the loop indexes the list.
    const auto list = events (8);
    ASSERT_EQ (list.size(), 8);

    const struct
    {
        const char* type;
        int row;
        const char* column; // null: no "columnID"
        juce::var value;    // a string names the row object's "name"
    } expected[] = {
        { "Click", 1, "size", "a" },     { "DoubleClick", 0, "name", "b" }, { "Selection", 2, "name", "c" },
        { "ReturnKey", 2, "name", "c" }, { "DeleteRow", 0, nullptr, "b" },  { "Selection", -1, nullptr, {} },
        { "Slider", 1, "size", 7.5 },    { "Button", 9, "size", 1 },
    };

    for (int i = 0; i < (int) std::size (expected); ++i)
    {
        SCOPED_TRACE (i);
        const auto e = list[i];
        const auto& x = expected[i];
        EXPECT_EQ (e["Type"].toString(), x.type);
        EXPECT_EQ ((int) e["rowIndex"], x.row);
        // An event without a column must lack the property altogether, not carry an empty one,
        // since a script may test for its presence.
        EXPECT_EQ (e.hasProperty ("columnID"), x.column != nullptr);

        if (x.column != nullptr)
        {
            EXPECT_EQ (e["columnID"].toString(), x.column);
        }

        // The type of the expected value picks the check: a string is the "name" of the row object
        // sent along, void stands for the empty array of a selection without a row, and a number
        // is compared as it is.
        if (x.value.isString())
            EXPECT_EQ (e["value"]["name"].toString(), x.value.toString());
        else if (x.value.isVoid())
            EXPECT_TRUE (e["value"].isArray() && e["value"].size() == 0);
        else
            EXPECT_EQ (e["value"], x.value);
    }

    // The widget's value went into its row object.
    EXPECT_EQ ((double) m.getCellValue (1, 1), 7.5);
}

TEST_F (ViewportFixture, SortingByColumnsAndByTheScriptsFunction)
{
    compile (tableScript ("{ \"Sortable\": true }"));
    auto& m = model();

    m.sortOrderChanged (1, true);
    EXPECT_EQ (namesOfRows (m), juce::StringArray ({ "a", "b", "c" }));
    // The shown row 0 is "a", which was second in the data the script handed over, hence index 1.
    EXPECT_EQ (m.getOriginalRowIndex (0), 1);

    m.sortOrderChanged (2, false);
    EXPECT_EQ (namesOfRows (m), juce::StringArray ({ "a", "b", "c" })); // 10, 2, 1

    // Sizes in descending order give the same a, b, c as the names did, so it takes the ascending
    // order to prove that column 2 was really sorted.
    m.sortOrderChanged (2, true);
    EXPECT_EQ (namesOfRows (m), juce::StringArray ({ "c", "b", "a" }));

    // New rows are sorted as the last order was.
    run ("V.setTableRowData([{ \"name\": \"q\", \"size\": 5 }, { \"name\": \"r\", \"size\": -1 }]);");
    // The last order was column 2 ascending, so -1 comes before 5 although "q" was handed over
    // first.
    EXPECT_EQ (namesOfRows (m), juce::StringArray ({ "r", "q" }));

    // The script's function decides; anything not callable brings the default back.
    run ("var sortCalls = 0;\nV.setTableSortFunction(function(a, b) { sortCalls++; return b - a; });");
    // The function gets the two cell values, not the row objects. Returning b - a turns an
    // ascending request round: 5 comes before -1, so "q" leads.
    m.sortOrderChanged (2, true);
    EXPECT_EQ (namesOfRows (m), juce::StringArray ({ "q", "r" }));
    EXPECT_GT ((int) eval ("sortCalls"), 0);

    run ("V.setTableSortFunction(0);");
    m.sortOrderChanged (2, true);
    EXPECT_EQ (namesOfRows (m), juce::StringArray ({ "r", "q" }));

    // A function that contradicts itself still leaves every row in place.
    run ("V.setTableRowData([{\"size\": 3}, {\"size\": 1}, {\"size\": 2}, {\"size\": 5}, {\"size\": 4},"
         " {\"size\": 9}, {\"size\": 8}, {\"size\": 7}, {\"size\": 6}, {\"size\": 0},"
         " {\"size\": 11}, {\"size\": 12}, {\"size\": 13}, {\"size\": 14}, {\"size\": 15},"
         " {\"size\": 16}, {\"size\": 17}, {\"size\": 18}, {\"size\": 19}, {\"size\": 10}]);\n"
         "V.setTableSortFunction(function(a, b) { return -1; });");
    m.sortOrderChanged (2, true);
    EXPECT_EQ (m.getNumRows(), 20);

    // The sizes are 0 to 19, once each, and add up to 19 * 20 / 2 = 190. The row count alone would
    // miss a row overwritten by a copy of another; the sum changes with it.
    double sum = 0.0;
    for (int i = 0; i < m.getNumRows(); ++i)
        sum += (double) m.getCellValue (i, 1);
    EXPECT_EQ (sum, 190.0);

    // Two texts or two numbers are ordered, also an int against a double. A void value or an array
    // against a number counts as equal.
    EXPECT_EQ (Model::defaultCompare ("a", "b"), -1);
    EXPECT_EQ (Model::defaultCompare (3, 2.5), 1);
    EXPECT_EQ (Model::defaultCompare (juce::var(), 2), 0);
    EXPECT_EQ (Model::defaultCompare (juce::var (juce::Array<juce::var>{ 1 }), 2), 0);
}

// A column's "ID" is the row objects' key as it stands, spaces and punctuation included.
TEST_F (ViewportFixture, ColumnIdsThatAreNoIdentifiersStillNameTheCells)
{
    compile ("const var V = Content.addViewport(\"V\", 0, 0);\n"
             "V.setTableMode({ \"Sortable\": true });\n"
             "V.setTableColumns([{ \"ID\": \"First Name\" }, { \"ID\": \"size (kB)\", \"Type\": \"Slider\" }]);\n"
             "V.setTableRowData([{ \"First Name\": \"b\", \"size (kB)\": 2 },\n"
             "                   { \"First Name\": \"a\", \"size (kB)\": 10 }]);\n"
             "V.setTableCallback(function(e) {});");
    auto& m = model();

    EXPECT_EQ (namesOfRows (m), juce::StringArray ({ "b", "a" }));
    EXPECT_EQ ((double) m.getCellValue (1, 1), 10.0);

    m.sortOrderChanged (1, true);
    EXPECT_EQ (namesOfRows (m), juce::StringArray ({ "a", "b" }));

    // Takes the row as shown: after the sort row 0 is "a", whose size was 10, and the value read
    // back at the same place is the new one.
    m.setCellValueFromWidget (0, 2, 7.5, Event::Slider);
    EXPECT_EQ ((double) m.getCellValue (0, 1), 7.5);
}

// The sort runs on the message thread while the scripting thread keeps running callbacks in the
// same engine: the sort waits for them (ThreadSanitizer sees no race in the engine).
TEST_F (ViewportFixture, AScriptSortFunctionNeverRunsBesideAScriptCallback)
{
    // work() keeps "busy" at 1 for 500 steps, and the sort function counts each time it finds it
    // set. Both also write "shared", so running side by side would be a data race as well as an
    // overlap.
    compile (tableScript ("{}", "var shared = 0;\nvar busy = 0;\nvar overlaps = 0;\n"
                                "function work() { busy = 1; for (var i = 0; i < 500; i++) shared = shared + 1;"
                                " busy = 0; }\n"
                                "V.setTableSortFunction(function(a, b) { if (busy == 1) overlaps++;"
                                " shared = shared + 1; return a - b; });\n"));
    auto& m = model();

    std::atomic<bool> stop{ false };
    std::atomic<int> ran{ 0 };

    std::thread feeder (
        [&]
        {
            while (!stop.load())
            {
                // The job captures the test's locals by reference and runs later on another
                // thread, so none may be left in the pool when the test ends.
                mc.getJavascriptThreadPool().addJob (JavascriptThreadPool::Task::HighPriorityCallback, module.get(),
                                                     [&] (JavascriptProcessor* p)
                                                     {
                                                         p->getScriptEngine()->evaluate ("work()");
                                                         ran.fetch_add (1);
                                                         return juce::Result::ok();
                                                     });
                juce::Thread::sleep (1);
            }
        });

    // Sorting starts once callbacks are known to run; otherwise all sorts could be over before the
    // first job, and nothing would be tested.
    ASSERT_TRUE (pumpUntil ([&] { return ran.load() > 2; }));

    // The direction changes in each pass, so each sort has to move rows: by size c, b, a ascending
    // and a, b, c descending.
    for (int i = 0; i < 50; ++i)
    {
        m.sortOrderChanged (2, (i % 2) == 0);
        EXPECT_EQ (namesOfRows (m),
                   (i % 2) == 0 ? juce::StringArray ({ "c", "b", "a" }) : juce::StringArray ({ "a", "b", "c" }));
    }

    // The order matters: the feeder is stopped and joined first so that no job can follow, and
    // then the pool is waited for. Both conditions are needed, as the last job may have left the
    // queue and still be running.
    stop.store (true);
    feeder.join();
    auto& pool = mc.getJavascriptThreadPool();
    EXPECT_TRUE (pumpUntil ([&] { return pool.getNumPendingJobs() == 0 && !pool.isBusy(); }));
    EXPECT_EQ ((int) eval ("overlaps"), 0);
}

TEST_F (ViewportFixture, TableSelectionsAreUndoableSteps)
{
    compile (tableScript ("{}"));
    auto& v = viewport();

    // Without the undo manager: SetValue for row 4 (none here: the value stays true), column 3.
    v.setValue (juce::var (juce::Array<juce::var>{ 2, 1 }));
    // The value holds the column index first and then the row, both from 0: [2, 1] is the third
    // column, "kind", in row 1, the object named "a".
    auto list = events (1);
    EXPECT_EQ (list[0]["Type"].toString(), "SetValue");
    EXPECT_EQ ((int) list[0]["rowIndex"], 1);
    EXPECT_EQ (list[0]["columnID"].toString(), "kind");
    EXPECT_EQ (list[0]["value"]["name"].toString(), "a");
    EXPECT_EQ (v.getValue(), juce::var (juce::Array<juce::var>{ 2, 1 }));

    // The same cell again sends nothing; a plain number is only stored.
    v.setValue (juce::var (juce::Array<juce::var>{ 2, 1 }));
    v.setValue (5);
    EXPECT_EQ ((int) v.getValue(), 5);

    // With the undo manager each selection is a step: undo tells the script the old cell.
    // A selection joins the open transaction; the controller's timer starts the next one.
    run ("V.set(\"useUndoManager\", true);");
    auto* um = mc.host()->getControlUndoManager();
    um->beginNewTransaction();
    v.setValue (juce::var (juce::Array<juce::var>{ 1, 1 }));
    v.setValue (juce::var (juce::Array<juce::var>{ 2, 2 }));
    EXPECT_EQ (um->getNumActionsInCurrentTransaction(), 2);
    EXPECT_TRUE (um->undo());
    EXPECT_FALSE (um->canUndo()) << "one undo took both selections back";
    EXPECT_EQ (events (4).size(), 4);
    // Keeps the first event so that the indices checked below go on from 1.
    run ("events = [events[0]];");
    // Each selection gets a transaction of its own this time, so the one undo takes back [1, 2]
    // and leaves [0, 0] in place.
    um->beginNewTransaction();
    v.setValue (juce::var (juce::Array<juce::var>{ 0, 0 }));
    um->beginNewTransaction();
    v.setValue (juce::var (juce::Array<juce::var>{ 1, 2 }));
    ASSERT_TRUE (um->canUndo());
    EXPECT_TRUE (um->undo());

    list = events (4);
    ASSERT_EQ (list.size(), 4);
    EXPECT_EQ (list[1]["Type"].toString(), "SetValue");
    EXPECT_EQ (list[2]["Type"].toString(), "SetValue");
    EXPECT_EQ ((int) list[2]["rowIndex"], 2);
    // The undo event names the cell that is selected again, [0, 0], which is row 0 of column
    // "name", not the cell that was given up.
    EXPECT_EQ (list[3]["Type"].toString(), "Undo");
    EXPECT_EQ ((int) list[3]["rowIndex"], 0);
    EXPECT_EQ (list[3]["columnID"].toString(), "name");
}

TEST_F (ViewportFixture, MultiColumnClicksAreCoalescedAndSetTheValue)
{
    compile (tableScript ("{ \"MultiColumnMode\": true }"));
    auto& m = model();
    juce::Component dummy;
    const auto click = mouseEventAt (dummy, {}, {}, false);

    // No message loop runs between these two calls, which makes them one burst.
    m.selectedRowsChanged (1);
    m.cellClicked (0, 2, click);

    // Only the last of the burst reaches the script; its cell becomes the value.
    const auto list = events (1);
    // The value is waited for separately, because an event in the script's array does not prove
    // that the viewport's value is set yet.
    ASSERT_TRUE (pumpUntil ([&] { return viewport().getValue().isArray(); }));
    EXPECT_EQ (list.size(), 1);
    EXPECT_EQ (list[0]["Type"].toString(), "Click");
    EXPECT_EQ ((int) list[0]["rowIndex"], 0);
    EXPECT_EQ (list[0]["columnID"].toString(), "size");
    // The click was on row 0 and column id 2; the value stores column index 1 and then row 0.
    EXPECT_EQ (viewport().getValue(), juce::var (juce::Array<juce::var>{ 1, 0 }));
}

} // namespace
} // namespace vezu::test
