// The table and the tag list: column and row parsing, the events each trigger reports to the
// bound host function with and without a row filter, the selection kept over a rebuild, the
// tag list's value, and how both look.

#include "dialogs/multipage/ListElements.h"

#include "dialogs/multipage/ActionDialog.h"

#include "support/ReferenceImages.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

// Not "Table": a unity batch parses later files' engine headers in this namespace.
using TableElement = multipage::factory::Table;
using multipage::factory::TagList;

// The event lies at (2, 2) inside the component, with press and current position the same, so it
// reads as a click and not as the end of a drag. The component is both the event's target and its
// origin.
juce::MouseEvent mouseEventFor (juce::Component& c, int numClicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 2.0f, 2.0f }, {}, 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, { 2.0f, 2.0f }, now, numClicks, false);
}

// Each case holds one column line, the width of the list and the parsed result. What a line leaves
// out keeps its default: no name, width 100, least width 30 and -1 for no upper limit.
TEST (MultipageTableColumns, WidthsFromPixelsSharesAndLimits)
{
    // A share is taken of the list's width: 25% of 200 gives 50 and 10% gives 20, while a plain
    // number counts pixels. Limits hold the rest: a width of 5, or one that is no number, becomes
    // 10, an upper limit of 2000 becomes 1000 and a negative least width becomes 0. The width is
    // not raised to the least width, as the 10 beside 30 shows. Quotes protect a semicolon and are
    // then dropped, and an unknown key is passed over.
    const struct
    {
        const char* line;
        int listWidth;
        const char* name;
        int width, minWidth, maxWidth;
    } cases[] = {
        { "name:First;width:50%", 400, "First", 200, 30, -1 },
        { "max-width:2000", 400, "", 100, 30, 1000 },
        { "width:5", 400, "", 10, 30, -1 },
        { "min-width:-4", 400, "", 100, 0, -1 },
        { "width:abc", 400, "", 10, 30, -1 },
        { "width: 25% ; min-width:10%; max-width: 300", 200, "", 50, 20, 300 },
        { "name:\"a;b\"; unknown:3", 400, "a;b", 100, 30, -1 },
        { "", 400, "", 100, 30, -1 },
    };

    for (const auto& c : cases)
    {
        const auto column = TableElement::parseColumn (c.line, c.listWidth);
        EXPECT_EQ (column.name, juce::String (c.name)) << c.line;
        EXPECT_EQ (column.width, c.width) << c.line;
        EXPECT_EQ (column.minWidth, c.minWidth) << c.line;
        EXPECT_EQ (column.maxWidth, c.maxWidth) << c.line;
    }
}

TEST (MultipageTableRows, ItemsFromLinesOrArraysAndTheCellTexts)
{
    // The carriage return goes with its line break, blanks around a cell are trimmed, and a bar
    // inside quotes does not split. Unlike a column's name, the cell keeps its quotes: the last
    // line gives "x|y" with them, then z.
    const auto rows = TableElement::parseItems ("a|b\nc\r\n\"x|y\" | z");
    ASSERT_EQ (rows.size(), 3);
    EXPECT_EQ (juce::JSON::toString (rows[0], true), R"(["a", "b"])");
    EXPECT_EQ (juce::JSON::toString (rows[1], true), R"(["c"])");
    EXPECT_EQ (juce::JSON::toString (rows[2], true), R"(["\"x|y\"", "z"])");

    // An array is taken as it is, one row per entry, and an entry that is no array itself still
    // counts as a row.
    EXPECT_EQ (TableElement::parseItems (juce::JSON::parse (R"([[1, 2], "x"])")).size(), 2);
    EXPECT_TRUE (TableElement::parseItems (juce::var()).isEmpty());
    EXPECT_EQ (TableElement::splitLines ("a\n").size(), 2) << "a final line break adds a line";

    // The break at the end of "Columns" matters: it makes a third, empty line and so a third
    // column without a name, which the header checks below rely on.
    test::ActionDialog d ({ R"({ "Type": "Table", "ID": "t", "Columns": "name:A\nname:B\n", "Items": "a|b\nc" })" });
    auto* t = d.find<TableElement> ("t");
    ASSERT_NE (t, nullptr);

    auto& header = t->getListBox().getHeader();
    ASSERT_EQ (header.getNumColumns (true), 3);
    EXPECT_EQ (header.getColumnName (1), "A");
    EXPECT_EQ (header.getColumnName (3), "");
    EXPECT_EQ (t->getInfoObject()["ValueMode"].toString(), "Row") << "written when missing";

    // Rows count from 0 and columns from 1, the way the header numbers them. Row 1 holds a single
    // cell, so its second column is empty, and a row past the end gives an empty text too.
    EXPECT_EQ (t->getNumRows(), 2);
    EXPECT_EQ (t->getCellText (0, 2), "b");
    EXPECT_EQ (t->getCellText (1, 1), "c");
    EXPECT_EQ (t->getCellText (1, 2), "");
    EXPECT_EQ (t->getCellText (5, 1), "");
}

TEST (MultipageTableFilter, TheBoundNameEndsAtTheLastBrace)
{
    test::ActionDialog d ({ R"({ "Type": "Table", "ID": "t" })" });
    auto* t = d.find<TableElement> ("t");
    ASSERT_NE (t, nullptr);

    // The name starts after the first "{BIND::", wherever that stands, and runs up to the last
    // closing brace, or to the end when there is none. So "{BIND::odd}more}" keeps its inner
    // brace, and a text without the prefix names no function.
    const std::pair<const char*, const char*> cases[] = {
        { "{BIND::odd}", "odd" },
        { "{BIND::odd", "odd" },
        { "odd", "" },
        { "x{BIND::odd}", "odd" },
        { "{BIND::odd}more}", "odd}more" },
        { "", "" },
    };

    for (const auto& [text, name] : cases)
    {
        // The property is changed on the live element without a rebuild, so the name has to be
        // read from the info object at each call. A copy stored at construction would fail from
        // the second case on.
        t->getInfoObject().getDynamicObject()->setProperty ("FilterFunction", text);
        EXPECT_EQ (t->getFilterFunctionName().toString(), juce::String (name)) << text;
    }
}

/** A table over four rows whose events the host function "onEvent" records. */
struct EventTable
{
    // The extra text is pasted into the JSON object after the last property, so it has to start
    // with a comma or be empty. Both host functions capture this object, which therefore has to
    // stay where it was built.
    EventTable (const juce::String& extra, bool withFilter)
        : d ({ R"({ "Type": "Table", "ID": "t", "Columns": "name:Name\nname:Value", "Items": "a|1\nb|2\nc|3\nd|4",
                    "Code": "{BIND::onEvent}")" +
               juce::String (withFilter ? R"(, "FilterFunction": "{BIND::odd}")" : "") + extra + " }" })
    {
        d.state->setNativeFunction ("onEvent",
                                    [this] (const juce::var::NativeFunctionArgs& a)
                                    {
                                        ids.add (a.arguments[0].toString());
                                        events.add (juce::JSON::toString (a.arguments[1], true));
                                        return juce::var();
                                    });
        // The filter gets an item's index and keeps the odd ones, so of a, b, c and d only b (1)
        // and d (3) show, as rows 0 and 1. With keepAll set, every item passes.
        d.state->setNativeFunction ("odd", [this] (const juce::var::NativeFunctionArgs& a)
                                    { return juce::var (((int) a.arguments[0] % 2) == 1 || keepAll); });

        d.dialog->setSize (800, 600);
        // The refresh comes after both functions are bound, because a filter the state does not
        // know lets every row through. The table is looked up only after it, so the pointer
        // belongs to the page as refreshed.
        d.dialog->refreshCurrentPage();
        table = d.find<TableElement> ("t");
        // A constructor cannot use the ASSERT macros, which return from the function. The failure
        // is only recorded here, and each test asserts the pointer again before using it.
        EXPECT_NE (table, nullptr);

        // The list needs room for all four rows: it has components only for rows in view, and the
        // double-click step asks for a cell's component.
        if (table != nullptr)
            table->getListBox().setBounds (0, 0, 400, 250);
    }

    // Gives the newest event and forgets the others, so each step sees only what it caused itself.
    // If a trigger reports more than once, the last report is the one compared. The ids are kept
    // for the check after the steps.
    juce::String take()
    {
        const auto last = events.isEmpty() ? juce::String ("none") : events[events.size() - 1];
        events.clear();
        return last;
    }

    test::ActionDialog d;
    TableElement* table = nullptr;
    juce::StringArray events, ids;
    bool keepAll = false;
};

// The text is parsed and printed again so that its spacing matches the recorded events. They are
// compared as strings, so the order of the properties counts as well.
juce::String eventJson (const char* type, int row, int originalRow, int column)
{
    return juce::JSON::toString (juce::JSON::parse (juce::String (R"({"eventType": ")") + type + R"(", "row": )" +
                                                    juce::String (row) + R"(, "originalRow": )" +
                                                    juce::String (originalRow) + R"(, "column": )" +
                                                    juce::String (column) + "}"),
                                 true);
}

TEST (MultipageTableEvents, EachTriggerWithAndWithoutAFilter)
{
    enum Trigger
    {
        Click,
        DoubleClickCell,
        Select,
        ReturnKey,
        Deselect
    };

    // One action and what must follow. The row and column are what the trigger is given, while
    // reportedRow is the row as shown and originalRow its index among the unfiltered items. A null
    // type stands for no event at all.
    struct Step
    {
        Trigger trigger;
        int row;
        int column;
        const char* type;
        int reportedRow, originalRow, reportedColumn;
        const char* value; // JSON of the state's "t" afterwards
    };

    // The steps run in order on one table, so the value carries over. A click and a selection
    // report without writing; the double-click writes 2. The return key ignores the step's row 0
    // and takes the selected row 3. A click reports the column id it was given, a double-click the
    // index from 0, and triggers without a column report -1.
    const Step plain[] = {
        { Click, 1, 2, "click", 1, 1, 2, "null" }, { DoubleClickCell, 2, 1, "dblclick", 2, 2, 1, "2" },
        { Select, 3, 0, "select", 3, 3, -1, "2" }, { ReturnKey, 0, 0, "keydown", 3, 3, -1, "3" },
        { Deselect, 0, 0, nullptr, 0, 0, 0, "3" },
    };

    // Here shown and original rows differ: shown row 1 is item 3. The event carries both, but the
    // value written is the shown row, so the double-click leaves 1 and not 3.
    const Step filtered[] = {
        { Click, 0, 1, "click", 0, 1, 1, "null" }, { DoubleClickCell, 1, 0, "dblclick", 1, 3, 0, "1" },
        { Select, 0, 0, "select", 0, 1, -1, "1" }, { ReturnKey, 0, 0, "keydown", 0, 1, -1, "0" },
        { Deselect, 0, 0, nullptr, 0, 0, 0, "0" },
    };

    for (const auto withFilter : { false, true })
    {
        EventTable e ("", withFilter);
        ASSERT_NE (e.table, nullptr);
        auto& list = e.table->getListBox();
        EXPECT_EQ (e.table->getNumRows(), withFilter ? 2 : 4);

        const auto steps = withFilter ? std::vector<Step> (std::begin (filtered), std::end (filtered))
                                      : std::vector<Step> (std::begin (plain), std::end (plain));

        for (const auto& s : steps)
        {
            const auto what = juce::String (withFilter ? "filtered " : "plain ") +
                              (s.type != nullptr ? s.type : "background click") + " row " + juce::String (s.row);

            switch (s.trigger)
            {
            case Click:
                e.table->cellClicked (s.row, s.column, mouseEventFor (list));
                break;
            case DoubleClickCell:
            {
                // The header's column ids start at 1 while the step's column is the index from 0,
                // hence the added one. The event goes to the cell itself, so its own path to the
                // table is tested.
                auto* cell = dynamic_cast<TableElement::CellComponent*> (list.getCellComponent (s.column + 1, s.row));
                ASSERT_NE (cell, nullptr) << what;
                cell->mouseDoubleClick (mouseEventFor (*cell, 2));
                break;
            }
            case Select:
                list.selectRow (s.row);
                break;
            case ReturnKey:
                // The key acts on the row that the Select step before it left selected, so these
                // two steps cannot change places.
                list.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
                break;
            case Deselect:
                e.table->backgroundClicked (mouseEventFor (list));
                break;
            }

            // A click on the empty area deselects every row and reports nothing.
            if (s.type == nullptr)
            {
                EXPECT_EQ (e.take(), "none") << what;
            }
            else
            {
                EXPECT_EQ (e.take(), eventJson (s.type, s.reportedRow, s.originalRow, s.reportedColumn)) << what;
            }

            if (s.trigger == Deselect)
            {
                EXPECT_EQ (list.getNumSelectedRows(), 0) << what;
            }

            // Checked after every step, also those that must not write: an ID without a value
            // prints as "null".
            EXPECT_EQ (juce::JSON::toString (e.d.value ("t"), true), juce::String (s.value)) << what;
        }

        EXPECT_EQ (e.ids[0], "t") << "the element's id comes first";
    }
}

TEST (MultipageTableEvents, SelectOnClickWritesAndAnUnknownModeDoesNothing)
{
    {
        EventTable e (R"(, "SelectOnClick": true)", false);
        ASSERT_NE (e.table, nullptr);
        e.table->getListBox().selectRow (2);
        EXPECT_EQ ((int) e.d.value ("t"), 2);
        e.table->cellClicked (1, 1, mouseEventFor (e.table->getListBox()));
        EXPECT_EQ ((int) e.d.value ("t"), 1);
        // Moves the selection to the row the value already names, so the click on the empty area
        // has something to clear and any later change of the value could only come from
        // deselecting.
        e.table->getListBox().selectRow (1);
        e.table->backgroundClicked (mouseEventFor (e.table->getListBox()));
        EXPECT_EQ ((int) e.d.value ("t"), 1) << "deselecting writes no row";
    }

    {
        // With this mode a selection, a click, a double-click and the return key all stay silent:
        // no event is sent and no value is created for the ID.
        EventTable e (R"(, "ValueMode": "Cell")", false);
        ASSERT_NE (e.table, nullptr);
        auto& list = e.table->getListBox();
        list.selectRow (2);
        e.table->cellClicked (1, 1, mouseEventFor (list));
        e.table->cellDoubleClicked (1, 1, mouseEventFor (list));
        list.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_TRUE (e.events.isEmpty());
        EXPECT_FALSE (e.d.hasValue ("t"));
    }
}

TEST (MultipageTableFilter, TheRememberedRowIsSelectedAgainAfterARebuild)
{
    EventTable e ("", true);
    ASSERT_NE (e.table, nullptr);
    auto& list = e.table->getListBox();

    list.selectRow (1); // the item at 3
    EXPECT_EQ (e.table->getOriginalRow (1), 3);

    // The changed filter takes effect only with the rebuild. The selection follows the item and
    // not its position: item 3 was shown row 1 and is row 3 once all four show. Keeping the shown
    // index would select b.
    e.keepAll = true;
    e.table->rebuildRows();
    EXPECT_EQ (e.table->getNumRows(), 4);
    EXPECT_EQ (list.getSelectedRow(), 3);
    EXPECT_EQ (e.table->getCellText (3, 1), "d");

    // A filter the state does not know shows every row.
    e.table->getInfoObject().getDynamicObject()->setProperty ("FilterFunction", "{BIND::missing}");
    e.table->rebuildRows();
    EXPECT_EQ (e.table->getNumRows(), 4);
}

TEST (MultipageTagList, TheValueSwitchesTagsOnAndAClickWritesThemInOrder)
{
    // The state starts with b and c, so these two buttons must come up switched on without a
    // click.
    test::ActionDialog d ({ R"({ "Type": "TagList", "ID": "tags", "Items": "a\nb\nc", "Code": "{BIND::clicked}" })" },
                          R"({ "tags": ["b", "c"] })");
    juce::StringArray calls;
    d.state->setNativeFunction ("clicked",
                                [&calls] (const juce::var::NativeFunctionArgs& a)
                                {
                                    calls.add (a.arguments[0].toString() + "=" +
                                               juce::JSON::toString (a.arguments[1], true));
                                    return juce::var();
                                });

    auto* tags = d.find<TagList> ("tags");
    ASSERT_NE (tags, nullptr);
    ASSERT_EQ (tags->getButtons().size(), 3);

    juce::String shown;

    for (auto* b : tags->getButtons())
        shown << b->getButtonText() << (b->getToggleState() ? "+" : "-");

    EXPECT_EQ (shown, "a-b+c+");

    // triggerClick() only posts the click, so the loop has to run before the value is read. The
    // tag switched on last is written first, since the list follows the order of "Items".
    tags->getButtons()[0]->triggerClick();
    test::ActionDialog::pump();
    EXPECT_EQ (juce::JSON::toString (d.value ("tags"), true), R"(["a", "b", "c"])");
    EXPECT_EQ (calls, juce::StringArray ({ R"(tags=["a", "b", "c"])" }));

    // Set up again, it keeps one button per tag.
    tags->postInit();
    EXPECT_EQ (tags->getButtons().size(), 3);
    // Counting the children as well shows that no button of the first setup is left behind in the
    // component.
    EXPECT_EQ (tags->getNumChildComponents(), 3);
}

juce::Image paintedOnDark (juce::Component& c)
{
    return vezu::test::renderComponent (c, juce::Colour (0xFF1D1D1D), juce::Image::ARGB, false);
}

TEST (MultipageListPictures, AnEmptyTableShowsItsEmptyText)
{
    // The dialog lives only inside this function; the image outlasts it. A missing table gives an
    // invalid image, which the caller asserts on, because a function that returns a value cannot
    // use the ASSERT macros.
    const auto paintedTable = [] (const char* extra)
    {
        test::ActionDialog d (
            { juce::String (R"({ "Type": "Table", "ID": "t", "Columns": "name:Cabinet")") + extra + " }" });
        d.dialog->setSize (500, 500);
        d.dialog->resized();
        auto* t = d.find<TableElement> ("t");
        EXPECT_NE (t, nullptr);

        if (t == nullptr)
            return juce::Image();

        EXPECT_EQ (t->getNumRows(), 0);
        // Set after the dialog's layout, which would otherwise decide the size. Both pictures are
        // 400 by 160, so the loop below can walk them with one pair of bounds.
        t->setSize (400, 160);
        return paintedOnDark (*t);
    };

    const auto plain = paintedTable ("");
    const auto withText = paintedTable (R"(, "EmptyText": "No cabinets yet")");
    ASSERT_TRUE (plain.isValid() && withText.isValid());

    // The two tables differ in "EmptyText" alone, so pixels that differ come from drawing it.
    int differing = 0;

    for (int y = 0; y < plain.getHeight(); ++y)
        for (int x = 0; x < plain.getWidth(); ++x)
            differing += plain.getPixelAt (x, y) != withText.getPixelAt (x, y) ? 1 : 0;

    EXPECT_GT (differing, 50) << "the text is drawn";
}

TEST (MultipageListPictures, ATableWithASelectedRowAndATagList)
{
    test::ActionDialog d ({ R"({ "Type": "Table", "ID": "t", "Columns": "name:Cabinet;width:50%\nname:Speaker",
                                 "Items": "Open back|2x12\nClosed back|4x12\nCombo|1x10", "SelectOnClick": true },
                               { "Type": "TagList", "ID": "tags", "Items": "Clean\nCrunch\nLead\nBass" })" },
                          R"({ "tags": ["Crunch", "Bass"] })");
    d.dialog->setSize (500, 500);
    d.dialog->resized();

    auto* t = d.find<TableElement> ("t");
    auto* tags = d.find<TagList> ("tags");
    ASSERT_TRUE (t != nullptr && tags != nullptr);

    t->getListBox().selectRow (1);
    t->setSize (400, 160);
    // The tags wrap, so the height is asked for at the width used in the picture, and is at least
    // 40.
    tags->setSize (400, juce::jmax (40, juce::roundToInt (tags->getAutoHeightForWidth (400.0f))));

    const auto folder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("multipage");
    test::expectMatchesReference (paintedOnDark (*t), folder, "table", 0.01, 24, 1);
    test::expectMatchesReference (paintedOnDark (*tags), folder, "tag-list", 0.01, 24, 1);
}

} // namespace
} // namespace vezu
