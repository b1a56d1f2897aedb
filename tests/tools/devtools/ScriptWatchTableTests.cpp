// The watch table over a holder with a fixed tree of entries: the rows that view settings and
// search texts list, the cell texts, the view settings document, value refreshes and their log,
// the menus, the mouse, and a compile that holds the debug lock while the table refreshes.

#include "DevToolsTestSupport.h"
#include "support/MessageLoop.h"
#include "support/ReferenceImages.h"
#include "support/TestPaths.h"
#include "tools/devtools/ScriptWatchTable.h"
#include "control/ModuleHost.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "engine/scripting/ScriptComponentEditBroadcaster.h"
#include "scripting/completion/DebugInformationBase.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ModuleHostFixtures.h"
#include "support/ScriptedInterface.h"
#include "ui/floatingtiles/AudioAnalyserPanel.h"
#include "ui/floatingtiles/FloatingTile.h"

#include <thread>

namespace vezu::test
{
namespace
{

/** An entry with children; its value is read through a shared text a "compile" may replace. */
struct WatchTreeEntry : SettableDebugInfo
{
    // `n` may begin with `%PARENT%`, which the table replaces with the parent's full name:
    // "%PARENT%.bar" below "%PARENT%.Foo" below "Engine" becomes the row "Engine.Foo.bar". `t` is
    // the number that the type filter works on, while `d` is the type text shown in the cell.
    WatchTreeEntry (const juce::String& n, int t, const juce::String& d, const juce::String& v = "0")
    {
        name = n;
        type = t;
        dataType = d;
        value = v;
    }

    int getNumChildElements() const override { return kids.size(); }
    // An index out of range gives a null pointer, because the JUCE array checks its bounds in
    // `operator[]`.
    Ptr getChildElement (int index) override { return kids[index]; }

    // Takes a freshly created child into the reference counted array, which then keeps it alive.
    // Handing the child back lets the caller hang the next level on it in the same expression.
    WatchTreeEntry* add (WatchTreeEntry* child)
    {
        kids.add (child);
        return child;
    }

    juce::ReferenceCountedArray<DebugInformationBase> kids;
};

/** Engine { Foo { bar, baz } }, volume, Hidden (not watchable), Deep (a chain of 12 levels),
    counter (a register). */
struct WatchFixture
{
    // Declared before `table` on purpose: members are destroyed in reverse order, so the table
    // goes first and the holder it was given by address is still there while it does.
    DevToolsHolder holder;
    std::unique_ptr<ScriptWatchTable> table;
    // `bar` and `counter` are plain pointers into the tree, for tests that change a value later.
    // The entries own the objects, so a test that removes a root from the provider must not touch
    // its pointer afterwards.
    WatchTreeEntry* bar = nullptr;
    WatchTreeEntry* counter = nullptr;

    // Fills the provider first and creates the table last, so the table already lists the entries
    // when a test starts. Five roots go in and four become rows, since "Hidden" is not watchable.
    WatchFixture()
    {
        auto& e = holder.provider.entries;
        auto* engine = new WatchTreeEntry ("Engine", 4, "Object", "Engine");
        auto* foo = engine->add (new WatchTreeEntry ("%PARENT%.Foo", 4, "Object"));
        bar = foo->add (new WatchTreeEntry ("%PARENT%.bar", 1, "double", "1.5"));
        foo->add (new WatchTreeEntry ("%PARENT%.baz", 1, "String", "text"));
        e.add (engine);
        e.add (new WatchTreeEntry ("volume", 1, "double", "0.5"));
        auto* hidden = new WatchTreeEntry ("Hidden", 1, "int");
        hidden->watchable = false;
        e.add (hidden);

        auto* deep = new WatchTreeEntry ("Deep", 8, "Namespace");
        auto* level = deep;

        // Each new entry becomes the parent of the next, so d12 ends up twelve levels below
        // "Deep". That is two more than "expand all" opens, which makes its limit visible in a
        // test.
        for (int i = 1; i <= 12; ++i)
            level = level->add (new WatchTreeEntry ("%PARENT%.d" + juce::String (i), 8, "Namespace"));

        e.add (deep);
        counter = new WatchTreeEntry ("counter", 0, "int", "1");
        e.add (counter);

        table = std::make_unique<ScriptWatchTable> (&holder);
        // Some expectations rest on this size, such as the popup position in the row menu test,
        // whose x of 300 is half the width of 600.
        table->setSize (600, 400);
    }

    ScriptWatchTable::ViewSettings& vs() { return table->getViewSettings(); }

    // Finds a row by its full name without the indentation, also inside collapsed branches, and
    // gives null when there is none. The tests dereference the result directly, so a misspelt name
    // crashes instead of failing neatly. After a rebuild, look the row up again instead of keeping
    // the pointer.
    ScriptWatchTable::Info* row (const juce::String& name)
    {
        ScriptWatchTable::Info* found = nullptr;

        for (auto* r : table->getRootRows())
            r->forEach (
                [&] (ScriptWatchTable::Info& x)
                {
                    // Stored names carry one leading space per level, so "  Engine.Foo.bar" has to
                    // be trimmed before it can equal the name a test writes.
                    if (x.name.trim() == name)
                        found = &x;
                    return found != nullptr;
                },
                true);

        return found;
    }

    /** The visible rows' stored names (leading spaces as dots), joined by " | ". */
    std::string names() const
    {
        juce::StringArray s;

        for (int i = 0; i < table->getNumVisibleRows(); ++i)
        {
            const auto& n = table->getVisibleRow (i)->name;
            const auto trimmed = n.trimStart();
            // The number of dots is the number of characters that trimming took off: "
            // Engine.Foo.bar" has 16, the trimmed text 14, so the result is "..Engine.Foo.bar".
            // This makes the level readable in a failure message.
            s.add (juce::String::repeatedString (".", n.length() - trimmed.length()) + trimmed);
        }

        return s.joinIntoString (" | ").toStdString();
    }

    // Opens branches the way saved settings would: the stored name, indentation included, goes
    // into the list, and the rebuild then turns it into the rows' expanded state. The names are
    // all looked up before the rebuild, which works for nested ones because `row` also finds rows
    // in collapsed branches.
    void expand (std::initializer_list<const char*> rowNames)
    {
        for (auto* n : rowNames)
            vs().expandedEntries.add (row (n)->name);

        table->rebuildRows();
    }
};

// `p` is relative to `c`, which serves as both the event's component and its originator. The table
// and its list box have different origins, so a test must pass the component whose coordinates it
// computed. The click count stays 1, and double clicks are tested by calling their handler
// directly.
juce::MouseEvent watchMouseAt (juce::Component& c, juce::Point<int> p, juce::ModifierKeys mods = {})
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), mods, 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), p.toFloat(),
                             juce::Time::getCurrentTime(), 1, false);
}

/** The item of a menu (submenus included) with that text under a submenu of that name. */
const juce::PopupMenu::Item* watchMenuItem (const juce::PopupMenu& m, const juce::String& submenu,
                                            const juce::String& text)
{
    // The outer iterator descends into submenus, so with an empty `submenu` an item matches at
    // whatever depth it sits. Naming the submenu matters for texts that occur twice, like "100
    // ms", which both refresh rate menus offer. The result points into `m` and is valid only as
    // long as that menu is.
    for (juce::PopupMenu::MenuItemIterator it (m, true); it.next();)
    {
        const auto& item = it.getItem();

        if (item.subMenu != nullptr && item.text == submenu)
            for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
                if (sub.getItem().text == text)
                    return &sub.getItem();

        if (submenu.isEmpty() && item.text == text)
            return &item;
    }

    return nullptr;
}

// Runs the cases as a table, each on a new fixture so that no setting leaks into the next. Menu
// result 70001 hides type 1, which takes "volume" out of the list, and 80000 flips the types
// together, which hides everything here because they all start as shown.
TEST (ScriptWatchTable, ViewSettingsAndSearchTextsListTheseRows)
{
    struct Case
    {
        const char* what;
        // Runs before the search text is set, so it may change settings, rebuild rows or even hold
        // expectations of its own.
        std::function<void (WatchFixture&)> setup;
        const char* search;
        // Expected result in the format of `names()`: dots for the level, and an empty string for
        // a list without rows.
        const char* rows;
    };

    const Case cases[] = {
        { "roots only; no hidden entry", [] (WatchFixture&) {}, "", "Engine | volume | Deep | counter" },
        { "an expanded branch", [] (WatchFixture& f) { f.expand ({ "Engine" }); }, "",
          "Engine | .Engine.Foo | volume | Deep | counter" },
        { "a search finds matches in collapsed branches, any case", [] (WatchFixture&) {}, "BAR", "..Engine.Foo.bar" },
        { "a search matches the data type too", [] (WatchFixture&) {}, "strin", "..Engine.Foo.baz" },
        { "a root that is expanded lists only its branch",
          [] (WatchFixture& f)
          {
              // Both names are needed: with "Engine.Foo" alone in the list, Engine itself would
              // stay collapsed. `expand` rebuilds the rows, which is why the next line looks the
              // row up again for `setRoot`.
              f.expand ({ "Engine", "Engine.Foo" });
              f.vs().setRoot (*f.row ("Engine.Foo"));
          },
          "", ".Engine.Foo | ..Engine.Foo.bar | ..Engine.Foo.baz" },
        { "a pinned row of a collapsed parent comes first",
          [] (WatchFixture& f) { f.vs().toggleInList (*f.row ("Engine.Foo.bar"), 1); }, "",
          "..Engine.Foo.bar | Engine | volume | Deep | counter" },
        { "a pinned row in an expanded branch is listed twice",
          [] (WatchFixture& f)
          {
              // "volume" is a root and so visible anyway. Pinning adds a copy at the top and
              // leaves the row in its usual place, hence two entries in the expected list.
              f.vs().toggleInList (*f.row ("volume"), 1);
              f.table->applyFilter();
          },
          "", "volume | Engine | volume | Deep | counter" },
        { "a pinned expanded row brings its expanded children",
          [] (WatchFixture& f)
          {
              // Engine stays collapsed here, so bar and baz can appear only through the pinned
              // Foo, which brings its children because it is expanded itself.
              f.expand ({ "Engine.Foo" });
              f.vs().toggleInList (*f.row ("Engine.Foo"), 1);
              f.vs().setOnlyPinned (true);
          },
          "", ".Engine.Foo | ..Engine.Foo.bar | ..Engine.Foo.baz" },
        { "only pinned without pins", [] (WatchFixture& f) { f.vs().setOnlyPinned (true); }, "", "" },
        { "a hidden data type", [] (WatchFixture& f) { EXPECT_TRUE (f.vs().handleDataTypeMenuResult (70001)); }, "",
          "Engine | Deep | counter" },
        { "a hidden type also hides search matches", [] (WatchFixture& f) { f.vs().handleDataTypeMenuResult (70001); },
          "engine.foo.b", "" },
        { "toggle all hides every type", [] (WatchFixture& f) { f.vs().handleDataTypeMenuResult (80000); }, "", "" },
        { "expand all stops at level ten",
          [] (WatchFixture& f)
          {
              // Making "Deep" the root afterwards cuts the other branches away. What remains is
              // level 0 to level 10, eleven rows ending in d10, while d11 and d12 exist but are
              // not listed.
              f.vs().toggleExpandAll();
              f.vs().setRoot (*f.row ("Deep"));
          },
          "",
          "Deep | .Deep.d1 | ..Deep.d1.d2 | ...Deep.d1.d2.d3 | ....Deep.d1.d2.d3.d4 | .....Deep.d1.d2.d3.d4.d5 | "
          "......Deep.d1.d2.d3.d4.d5.d6 | .......Deep.d1.d2.d3.d4.d5.d6.d7 | ........Deep.d1.d2.d3.d4.d5.d6.d7.d8 | "
          ".........Deep.d1.d2.d3.d4.d5.d6.d7.d8.d9 | ..........Deep.d1.d2.d3.d4.d5.d6.d7.d8.d9.d10" },
    };

    for (const auto& c : cases)
    {
        WatchFixture f;
        c.setup (f);
        // `false` suppresses the editor's change message, so the next line calls the handler
        // itself. The filter then runs at once and needs no message loop.
        f.table->getSearchBox().setText (c.search, false);
        f.table->textEditorTextChanged (f.table->getSearchBox());
        EXPECT_EQ (f.names(), c.rows) << c.what;
    }
}

TEST (ScriptWatchTable, ARebuildKeepsTheRootWhileARowOfThatNameExists)
{
    WatchFixture f;
    // `setRoot` stores the row's name with its indentation, so a level 1 row gives " Engine.Foo"
    // with one leading space.
    f.vs().setRoot (*f.row ("Engine.Foo"));
    f.table->rebuildRows();
    EXPECT_EQ (f.vs().root, " Engine.Foo");

    f.vs().setRoot (*f.row ("Engine.Foo")); // the same row again: no root
    EXPECT_TRUE (f.vs().root.isEmpty());

    // Writes the field directly, since `setRoot` needs an existing row. The rebuild finds no row
    // of that name and drops the root, as a list limited to a vanished row would stay empty.
    f.vs().root = "gone";
    f.table->rebuildRows();
    EXPECT_TRUE (f.vs().root.isEmpty());

    // The expanded state comes from the list of names alone: a child can be marked as expanded
    // while its parent is still collapsed, and the rebuild does not open the parent for it.
    f.vs().expandedEntries.add (" Engine.Foo");
    f.table->rebuildRows();
    EXPECT_TRUE (f.row ("Engine.Foo")->expanded);
    EXPECT_FALSE (f.row ("Engine")->expanded);
}

/** The fixture's holder, whose provider can be taken away (a processor between scripts). */
struct WatchHolderWithoutProvider : DevToolsHolder
{
    // Hides the provider without touching its entries, so a test can take it away and give it back
    // with the same tree.
    ApiProviderBase* getProvider() override { return providerGone ? nullptr : DevToolsHolder::getProvider(); }
    bool providerGone = false;
};

// The counterpart to a root that gets dropped because its row is gone: with no provider there are
// no rows to compare with, so a missing row proves nothing and the root has to survive. The first
// two cases never call `rebuildRows` themselves, so importing and clearing a list must lead to a
// rebuild too.
TEST (ScriptWatchTable, WithoutAProviderARebuildKeepsTheRootAndListsNothing)
{
    struct Case
    {
        const char* what;
        // Carried out while the provider is gone. It must leave the root as "Engine" and the table
        // without rows.
        std::function<void (ScriptWatchTable&)> act;
    };

    const std::vector<Case> cases = {
        { "an imported root",
          [] (ScriptWatchTable& t) { t.getViewSettings().fromJSON (juce::JSON::parse (R"({"Root": "Engine"})")); } },
        { "a root kept over a cleared list",
          [] (ScriptWatchTable& t)
          {
              t.getViewSettings().root = "Engine";
              t.getViewSettings().clearList (ScriptWatchTable::ViewSettings::PinnedRows);
          } },
        { "a rebuild",
          [] (ScriptWatchTable& t)
          {
              t.getViewSettings().root = "Engine";
              t.rebuildRows();
          } },
    };

    for (const auto& c : cases)
    {
        WatchHolderWithoutProvider holder;
        auto* engine = new WatchTreeEntry ("Engine", 4, "Object", "Engine");
        engine->add (new WatchTreeEntry ("%PARENT%.Foo", 1, "double"));
        holder.provider.entries.add (engine);
        holder.provider.entries.add (new WatchTreeEntry ("volume", 1, "double", "0.5"));

        ScriptWatchTable table (&holder);
        table.setSize (600, 400);
        // Engine and volume, with Foo hidden in the collapsed branch. Without this check the empty
        // list expected below could also come from a table that never had rows.
        ASSERT_EQ (table.getNumVisibleRows(), 2) << c.what;

        holder.providerGone = true;
        c.act (table);
        EXPECT_EQ (table.getViewSettings().root, "Engine") << c.what;
        EXPECT_TRUE (table.getRootRows().isEmpty()) << c.what;
        EXPECT_EQ (table.getNumVisibleRows(), 0) << c.what;

        // Once the entries are back the root finds its row and shows only what lies under it.
        holder.providerGone = false;
        table.rebuildRows();
        EXPECT_EQ (table.getViewSettings().root, "Engine") << c.what;
        // One row instead of two: the root limits the list to Engine, which is collapsed, and
        // volume lies outside it.
        EXPECT_EQ (table.getNumVisibleRows(), 1) << c.what;
    }

    // A table without a holder keeps an imported root as well.
    ScriptWatchTable orphan (nullptr);
    // With a null holder there is no provider to ask at all, so the import has to cope with that
    // as well and still keep the name.
    orphan.getViewSettings().fromJSON (juce::JSON::parse (R"({"Root": "Engine"})"));
    EXPECT_EQ (orphan.getViewSettings().root, "Engine");
}

// Covers the last argument of `getCellText`: with `false` it gives the text as shown in the cell,
// shortened, indented or marked, and with `true` the plain full text.
TEST (ScriptWatchTable, TheNameColumnShowsTheLastPartIndentedAndTheFullNameWhenPinned)
{
    WatchFixture f;
    auto& bar = *f.row ("Engine.Foo.bar");
    EXPECT_EQ (bar.level, 2);
    // Levels count from 0 at the roots, so level 2 means two leading spaces in the stored name,
    // and the same two in front of the short "bar" below.
    EXPECT_EQ (bar.name, "  Engine.Foo.bar");
    EXPECT_EQ (f.table->getCellText (ScriptWatchTable::Name, bar, false), "  bar");
    EXPECT_EQ (f.table->getCellText (ScriptWatchTable::Name, bar, true), "Engine.Foo.bar");
    EXPECT_EQ (f.table->getCellText (ScriptWatchTable::Name, *f.row ("volume"), false), "volume");
    EXPECT_EQ (f.table->getCellText (ScriptWatchTable::DataType, bar, false), "double");

    // The second argument picks the list: 0 is the logged entries, 1 the pinned ones, 2 the
    // expanded ones. A pinned row can stand apart from its parents, where "bar" alone would not
    // tell which one is meant.
    f.vs().toggleInList (bar, 1);
    EXPECT_EQ (f.table->getCellText (ScriptWatchTable::Name, bar, false), "Engine.Foo.bar");

    // Logging the row adds the star to the displayed value. The full text stays "1.5", so code
    // that needs the value itself must ask with `true`.
    f.vs().toggleInList (bar, 0);
    EXPECT_EQ (f.table->getCellText (ScriptWatchTable::Value, bar, false), "1.5*");
    EXPECT_EQ (f.table->getCellText (ScriptWatchTable::Value, bar, true), "1.5");
}

TEST (ScriptWatchTable, ExportingAndImportingRestoresTheListsTheRootAndTheHiddenTypes)
{
    const auto file = juce::File::createTempFile (".json");
    // Removes the temporary file on each way out, including the early return that a failing
    // `ASSERT_TRUE` causes.
    const juce::ScopeGuard removeFile{ [&] { file.deleteFile(); } };

    WatchFixture f;
    f.vs().toggleInList (*f.row ("volume"), 0);
    f.vs().toggleInList (*f.row ("Engine.Foo.bar"), 1);
    f.vs().toggleInList (*f.row ("Engine"), 2);
    f.vs().setRoot (*f.row ("Engine"));
    f.vs().handleDataTypeMenuResult (70000); // hide "Register"
    // Expand all and only pinned are switched on just to show that they do not travel: after the
    // import below both are off in the other table.
    f.vs().toggleExpandAll();
    f.vs().setOnlyPinned (true);
    ASSERT_TRUE (f.table->exportViewSettings (file));

    const auto text = file.loadFileAsString();
    // The text uses plain line feeds on each platform, and its keys have a fixed order, so the
    // same settings do not produce differing files.
    EXPECT_FALSE (text.contains ("\r"));
    EXPECT_LT (text.indexOf ("\"Root\""), text.indexOf ("\"DebugEntries\""));
    EXPECT_LT (text.indexOf ("\"ExpandedEntries\""), text.indexOf ("\"DataTypes\""));

    WatchFixture g;
    g.table->importViewSettings (file);
    EXPECT_EQ (g.vs().debugEntries, juce::StringArray ("volume"));
    // Entries are saved by stored name, so the two leading spaces have to survive the round trip
    // or the name would no longer match its row.
    EXPECT_EQ (g.vs().pinnedEntries, juce::StringArray ("  Engine.Foo.bar"));
    EXPECT_EQ (g.vs().expandedEntries, juce::StringArray ("Engine"));
    EXPECT_EQ (g.vs().root, "Engine");
    EXPECT_FALSE (g.vs().expandAll);
    EXPECT_FALSE (g.vs().onlyPinned);

    // Hiding went through menu result 70000, which belongs to type 0, so that one type must come
    // back hidden and the others shown.
    for (const auto& t : g.vs().dataTypes)
        EXPECT_EQ (t.shown, t.typeId != 0) << t.name;

    EXPECT_TRUE (g.row ("Engine")->expanded);
    // The imported settings work together here: bar is pinned and leads the list, Engine is the
    // root and expanded, so its child Foo follows, and the remaining roots lie outside it.
    EXPECT_EQ (g.names(), "..Engine.Foo.bar | Engine | .Engine.Foo");

    // A file that is no JSON object resets everything.
    file.replaceWithText ("[1, 2");
    g.table->importViewSettings (file);
    EXPECT_TRUE (g.vs().pinnedEntries.isEmpty() && g.vs().root.isEmpty());

    for (const auto& t : g.vs().dataTypes)
        EXPECT_TRUE (t.shown);

    // Without "DataTypes" the types stay shown.
    f.vs().fromJSON (juce::JSON::parse (R"({"Root": "", "PinnedEntries": ["volume"]})"));
    EXPECT_EQ (f.vs().pinnedEntries, juce::StringArray ("volume"));

    // This fixture still had type 0 hidden from the export above, so the loop also shows that an
    // import without the key makes such a type visible again.
    for (const auto& t : f.vs().dataTypes)
        EXPECT_TRUE (t.shown);
}

// Only rows in the logged list reach the logger, while change marks apply to visible rows whether
// logged or not. That is why counter changes along with bar below but leaves no line in the log.
TEST (ScriptWatchTable, ALoggedRowReportsItsStoredNameAndTheNewValue)
{
    WatchFixture f;
    f.expand ({ "Engine", "Engine.Foo" });
    juce::StringArray log;
    f.table->setValueChangeLogger ([&] (const juce::String& s) { log.add (s); });
    f.vs().toggleInList (*f.row ("Engine.Foo.bar"), 0);

    // The first refresh fills rows that had no value yet. It counts as a starting point and not as
    // a change, so nothing is marked, and the log check further down shows that nothing was
    // reported either.
    f.table->updateValues();
    EXPECT_TRUE (f.table->getChangedRows().isZero());

    f.bar->value = "2.5";
    f.counter->value = "7";
    f.table->updateValues();
    EXPECT_EQ (log, juce::StringArray ("  Engine.Foo.bar: 2.5"));

    juce::StringArray changed;

    // The marks are bits indexed by visible row. With Engine and Foo expanded, bar is row 2 and
    // counter row 6.
    for (int i = 0; i < f.table->getNumVisibleRows(); ++i)
        if (f.table->getChangedRows()[i])
            changed.add (f.table->getVisibleRow (i)->name.trim());

    EXPECT_EQ (changed, juce::StringArray ({ "Engine.Foo.bar", "counter" }));

    // Marks describe the latest refresh alone, so a second pass with the same values clears them.
    f.table->updateValues(); // nothing changed since: no row is marked
    EXPECT_TRUE (f.table->getChangedRows().isZero());
    EXPECT_EQ (log.size(), 1);
}

// The list is refreshed once per a number of value ticks, not by a time of its own. At an interval
// of 100 ms the entry "500 ms" means 5 ticks, "50 ms" cannot be reached and is disabled, and 0
// ticks stand for "Only on compilation".
TEST (ScriptWatchTable, TheRefreshMenusSetTheIntervalAndTheListTicks)
{
    WatchFixture f;
    f.table->handleSettingsMenuResult (100);
    EXPECT_EQ (f.table->getValueRefreshInterval(), 100);

    auto menu = f.table->createSettingsMenu();
    const auto* fiveHundred = watchMenuItem (menu, "List refresh rate", "500 ms");
    ASSERT_NE (fiveHundred, nullptr);
    EXPECT_FALSE (fiveHundred->isTicked);
    EXPECT_FALSE (watchMenuItem (menu, "List refresh rate", "50 ms")->isEnabled);
    EXPECT_TRUE (watchMenuItem (menu, "List refresh rate", "100 ms")->isEnabled);
    EXPECT_TRUE (watchMenuItem (menu, "List refresh rate", "Only on compilation")->isTicked);

    // `fiveHundred` points into `menu`, so its id has to be read before the menu is created anew
    // below.
    f.table->handleSettingsMenuResult (fiveHundred->itemID);
    EXPECT_EQ (f.table->getListRefreshTicks(), 5);

    menu = f.table->createSettingsMenu();
    EXPECT_TRUE (watchMenuItem (menu, "List refresh rate", "500 ms")->isTicked);
    EXPECT_FALSE (watchMenuItem (menu, "List refresh rate", "Only on compilation")->isTicked);
    EXPECT_TRUE (watchMenuItem (menu, "Value Refresh rate", "100 ms")->isTicked);

    // A new value interval keeps the ticks: the list period scales with it.
    f.table->handleSettingsMenuResult (watchMenuItem (menu, "Value Refresh rate", "1000 ms")->itemID);
    EXPECT_EQ (f.table->getValueRefreshInterval(), 1000);
    EXPECT_EQ (f.table->getListRefreshTicks(), 5);

    // This menu was created while the interval was 100 ms, yet the result is 10 ticks and not 100:
    // the handler converts 10 seconds with the interval in force when it runs, now 1000 ms.
    f.table->handleSettingsMenuResult (watchMenuItem (menu, "List refresh rate", "10 seconds")->itemID);
    EXPECT_EQ (f.table->getListRefreshTicks(), 10);

    // Result 49 is the way back to refreshing the list only on compilation.
    f.table->handleSettingsMenuResult (49);
    EXPECT_EQ (f.table->getListRefreshTicks(), 0);

    // The type items and reset.
    menu = f.table->createSettingsMenu();
    const auto* variables = watchMenuItem (menu, {}, "Variables");
    ASSERT_NE (variables, nullptr);
    EXPECT_TRUE (variables->isTicked);
    f.table->handleSettingsMenuResult (variables->itemID);
    EXPECT_FALSE (watchMenuItem (f.table->createSettingsMenu(), {}, "Variables")->isTicked);
    f.vs().toggleInList (*f.row ("volume"), 1);
    // Result 4 resets the view settings: the hidden type is ticked again and the pin made just
    // before is gone.
    f.table->handleSettingsMenuResult (4);
    EXPECT_TRUE (watchMenuItem (f.table->createSettingsMenu(), {}, "Variables")->isTicked);
    EXPECT_TRUE (f.vs().pinnedEntries.isEmpty());
}

TEST (ScriptWatchTable, TheRowMenuPinsLogsAndSetsTheRootOfTheSelectedRows)
{
    WatchFixture f;
    auto& list = f.table->getListBox();
    list.selectRow (1);               // volume
    // The last `false` keeps the existing selection, so the commands that follow act on both rows.
    list.selectRow (3, false, false); // counter

    auto menu = f.table->createRowMenu (false);
    EXPECT_FALSE (watchMenuItem (menu, {}, "View in popup")->isEnabled);
    EXPECT_FALSE (watchMenuItem (menu, {}, "Clear all pinned values")->isEnabled);

    f.table->handleRowMenuResult (1010, nullptr, 0);
    EXPECT_EQ (f.vs().pinnedEntries, juce::StringArray ({ "volume", "counter" }));
    // Pinning puts two rows on top and shifts the others down, so row numbers selected before
    // would now point at different entries. The selection is cleared for that reason.
    EXPECT_EQ (list.getNumSelectedRows(), 0);
    EXPECT_EQ (f.names(), "volume | counter | Engine | volume | Deep | counter");

    // Row 0 is now the pinned copy of volume, no longer Engine, as the list just above shows.
    list.selectRow (0);
    EXPECT_TRUE (watchMenuItem (f.table->createRowMenu (false), {}, "Pin value")->isTicked);
    f.table->handleRowMenuResult (1000, nullptr, 0);
    EXPECT_EQ (f.vs().debugEntries, juce::StringArray ("volume"));
    f.table->handleRowMenuResult (1011, nullptr, 0);
    EXPECT_TRUE (f.vs().pinnedEntries.isEmpty());
    f.table->handleRowMenuResult (1001, nullptr, 0);
    EXPECT_TRUE (f.vs().debugEntries.isEmpty());

    // With the pins cleared, row 0 is Engine again.
    list.selectRow (0);
    f.table->handleRowMenuResult (10001, nullptr, 0);
    EXPECT_EQ (f.vs().root, "Engine");
    EXPECT_TRUE (watchMenuItem (f.table->createRowMenu (false), {}, "Set as root")->isTicked);

    int popups = 0;
    juce::Point<int> where;
    f.table->setPopupCallback (
        [&] (juce::Component*, juce::Component*, juce::Point<int> p)
        {
            ++popups;
            where = p;
        });
    juce::Component popup;
    // The return value tells whether the popup component was passed on. Logging has no use for it
    // and gives false, while 10000 hands it to the callback and gives true.
    EXPECT_FALSE (f.table->handleRowMenuResult (1000, &popup, 40)); // kept by the caller
    EXPECT_TRUE (f.table->handleRowMenuResult (10000, &popup, 40));
    EXPECT_EQ (popups, 1);
    // The y of 40 passed in arrives 16 lower, at 56, and x is the middle of the table.
    EXPECT_EQ (where, juce::Point<int> (300, 56));
}

// The row height must stay between 24 and 60. Starting one pixel from a limit and turning the
// wheel three times goes past it, so the limit itself has to hold the value.
TEST (ScriptWatchTable, CtrlWheelKeepsTheRowHeightWithinItsRange)
{
    WatchFixture f;
    auto& list = f.table->getListBox();
    juce::MouseWheelDetails up{ 0.0f, 0.5f, false, false, false }, down{ 0.0f, -0.5f, false, false, false };
    const auto ctrl = watchMouseAt (*f.table, { 100, 100 }, juce::ModifierKeys::ctrlModifier);

    list.setRowHeight (59);

    for (int i = 0; i < 3; ++i)
        f.table->mouseWheelMove (ctrl, up);

    EXPECT_EQ (list.getRowHeight(), 60);

    list.setRowHeight (25);

    for (int i = 0; i < 3; ++i)
        f.table->mouseWheelMove (ctrl, down);

    EXPECT_EQ (list.getRowHeight(), 24);

    // Without Ctrl the wheel must not change the height. Turning it up from 24 would show at once,
    // because there is room above.
    f.table->mouseWheelMove (watchMouseAt (*f.table, { 100, 100 }), up);
    EXPECT_EQ (list.getRowHeight(), 24);
}

TEST (ScriptWatchTable, AClickInTheExpandColumnTogglesTheBranch)
{
    WatchFixture f;
    auto& list = f.table->getListBox();
    // The vertical middle of the first row, below the header, in the list box's coordinates. The
    // mouse events are therefore created for `list` and not for the table.
    const int y = list.getHeader().getHeight() + list.getRowHeight() / 2; // row 0: Engine

    // The expand column covers x from 0 to 29, so 30 is the first position outside it and 29 the
    // last one inside.
    f.table->mouseDown (watchMouseAt (list, { 30, y }));
    EXPECT_FALSE (f.row ("Engine")->expanded);

    f.table->mouseDown (watchMouseAt (list, { 29, y }));
    EXPECT_TRUE (f.row ("Engine")->expanded);
    EXPECT_EQ (f.vs().expandedEntries, juce::StringArray ("Engine"));
    EXPECT_EQ (f.names(), "Engine | .Engine.Foo | volume | Deep | counter");

    // A second click closes the branch by taking the name out of the list again, which leaves the
    // four roots.
    f.table->mouseDown (watchMouseAt (list, { 5, y }));
    EXPECT_TRUE (f.vs().expandedEntries.isEmpty());
    EXPECT_EQ (f.table->getNumVisibleRows(), 4);
}

namespace
{
// A component that does nothing, put into the selection so that the test can tell an untouched
// selection from a replaced one. It returns itself as the component object and has neither a
// parent nor a processor.
struct SelectedStandIn final : juce::ReferenceCountedObject, EditableScriptComponent
{
    juce::ReferenceCountedObject* getComponentObject() override { return this; }
    EditableScriptComponent* getParentScriptComponent() override { return nullptr; }
    Processor* getOwningProcessor() override { return nullptr; }
    juce::var getPropertyValue (const juce::Identifier&) const override { return {}; }
    void setPropertyWithChangeMessage (const juce::Identifier&, const juce::var&, int) override {}
    void setComponentValue (const juce::var&) override {}
    void clearControlCallback() override {}
    void updatePropertiesFromValue (const juce::var&, juce::UndoManager*) override {}
};
} // namespace

// A double click on an interface component's row makes it the one component selected, except
// where the table sits in a module's panel.
TEST (ScriptWatchTable, ADoubleClickOnAComponentSelectsItForEditing)
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module (mc.controller(), "Script");
    compileScript (module, "const var knob = Content.addKnob(\"Knob\", 0, 0);\n");
    const auto component = module.getScriptEngine()->evaluate ("knob");
    ASSERT_TRUE (component.isObject());

    auto& edits = *mc.host()->getScriptCompileBroadcaster().getScriptComponentEditBroadcaster();
    juce::ReferenceCountedObjectPtr<SelectedStandIn> selected (new SelectedStandIn());
    DevToolsHolder holder;
    ScriptWatchTable table (&holder);

    // An entry whose value is a plain number, so there is no component behind it to select.
    juce::ReferenceCountedObjectPtr<LambdaValueInformation> plain (
        new LambdaValueInformation ([] { return juce::var (1); }, "none"));
    // Captures the `juce::var` by value, which holds a reference to the knob object for as long as
    // the entry lives.
    juce::ReferenceCountedObjectPtr<LambdaValueInformation> knob (
        new LambdaValueInformation ([component] { return component; }, "knob"));

    edits.setSelection (selected.get());
    table.doubleClickEntry (*plain);
    EXPECT_EQ (edits.getNumSelected(), 1) << "no component: the selection stays";

    table.doubleClickEntry (*knob);
    // Still one after the double click: the knob replaced the earlier selection and was not added
    // to it. The next line compares the objects themselves, as the selection holds the component
    // interface.
    ASSERT_EQ (edits.getNumSelected(), 1);
    EXPECT_EQ (edits.getSelected (0)->getComponentObject(), component.getObject());

    // Inside a module's panel a double click edits nothing.
    FloatingTile tile (mc.controller(), nullptr, juce::JSON::parse (R"({"Type": "AudioAnalyser"})"));
    auto* panel = dynamic_cast<juce::Component*> (tile.getCurrentFloatingPanel());
    // Makes sure the tile really built the panel type that counts as a module's panel, because
    // otherwise the check below would test an ordinary parent.
    ASSERT_NE (dynamic_cast<AudioAnalyserComponent::Panel*> (panel), nullptr);
    panel->addAndMakeVisible (table);
    edits.setSelection (selected.get());
    table.doubleClickEntry (*knob);
    ASSERT_EQ (edits.getNumSelected(), 1);
    EXPECT_EQ (edits.getSelected (0), selected.get());
    // The panel does not own the table, which is a local object, so it is taken out before the
    // tile is destroyed. The selection is cleared as well, because the host that keeps it outlives
    // the objects selected here.
    panel->removeChildComponent (&table);
    edits.clearSelection (false);
}

TEST (ScriptWatchTable, ADoubleClickTellsTheFirstSelectedRowsEntry)
{
    // Counts the double clicks that reach an entry and remembers the component passed along. It
    // inherits the constructors, so it is created like other tree entries.
    struct Counting : WatchTreeEntry
    {
        using WatchTreeEntry::WatchTreeEntry;
        void doubleClicked (const juce::MouseEvent&, juce::Component* c) override
        {
            ++clicks;
            from = c;
        }

        int clicks = 0;
        juce::Component* from = nullptr;
    };

    WatchFixture f;
    auto* first = new Counting ("aFile", 1, "File");
    auto* second = new Counting ("bFile", 1, "File");
    // The provider's array takes ownership, and the two pointers stay usable because nothing
    // removes these entries during the test.
    f.holder.provider.entries.insert (0, first);
    f.holder.provider.entries.insert (1, second);
    f.table->rebuildRows();

    auto& list = f.table->getListBox();
    list.selectRow (1);
    list.selectRow (0, false, false);
    f.table->mouseDoubleClick (watchMouseAt (*f.table, { 100, 40 }));
    // Two rows are selected but one entry is told, so the clicks are added up. The component it
    // receives must be the table itself.
    EXPECT_EQ (first->clicks + second->clicks, 1);
    EXPECT_EQ ((first->clicks == 1 ? first : second)->from, f.table.get());

    list.deselectAllRows();
    // Same mouse position as before but no selection, and the counts stay put: the selected rows
    // decide who is told, not the row under the mouse.
    f.table->mouseDoubleClick (watchMouseAt (*f.table, { 100, 40 }));
    EXPECT_EQ (first->clicks + second->clicks, 1) << "no row selected";
}

TEST (ScriptWatchTable, TheEmptyListSaysWhy)
{
    {
        // Declared outside the inner block so that the table outlives its holder. The rebuild and
        // the refresh that follow must notice that the holder is gone and not reach through the
        // old address.
        std::unique_ptr<ScriptWatchTable> orphan;
        {
            DevToolsHolder gone;
            orphan = std::make_unique<ScriptWatchTable> (&gone);
        }
        orphan->rebuildRows();
        orphan->updateValues();
        EXPECT_EQ (orphan->getEmptyText(), "No data values");
    }

    WatchFixture f;
    f.table->getSearchBox().setText ("nothing like it", false);
    f.table->applyFilter();
    EXPECT_EQ (f.table->getEmptyText(), "No matching search results");
    // The search text is still set and still matches nothing, so this also fixes the order of the
    // reasons: only pinned is named before the search.
    f.vs().setOnlyPinned (true);
    EXPECT_EQ (f.table->getEmptyText(), "No pinned values");
}

TEST (ScriptWatchTable, AnOverLongCellGetsATooltipThatShowsAfterADelay)
{
    WatchFixture f;
    // 330 characters, far more than the value column can show at this table width.
    f.bar->value = juce::String::repeatedString ("long value ", 30);
    f.expand ({ "Engine", "Engine.Foo" });
    f.table->setSize (600, 300);
    auto& list = f.table->getListBox();
    // Row 2 is bar once both branches are expanded. `true` asks for a position relative to the
    // list box, which matches the mouse events created for it.
    const auto cell = list.getCellPosition (ScriptWatchTable::Value, 2, true);

    f.table->mouseMove (watchMouseAt (list, cell.getCentre()));
    ASSERT_NE (f.table->getTooltipInfo(), nullptr);
    EXPECT_EQ (f.table->getTooltipInfo()->text, f.bar->value);
    // Moving the mouse merely prepares the tooltip. It becomes visible when its timer fires, and
    // no messages are processed here.
    EXPECT_FALSE (f.table->getTooltipInfo()->visible);

    // A short cell drops it.
    f.table->mouseMove (watchMouseAt (list, list.getCellPosition (ScriptWatchTable::Value, 0, true).getCentre()));
    EXPECT_EQ (f.table->getTooltipInfo(), nullptr);

    f.table->setUseNativeTooltips (true);
    // The native variant is asked per cell, and it too returns the full text and not the shortened
    // one.
    EXPECT_EQ (f.table->getCellTooltip (2, ScriptWatchTable::Value), f.bar->value);
}

// Traced for the first case: the box is 10 wider than the text (110) and 6 taller than the cell
// (31). The cell's middle is 520, so x is 520 - 55 = 465, and y is 130 + 25 + 3 = 158. For the
// cell at 200 it goes above: 200 - 3 - 31 = 166. A text of 300 would end at 675, so x moves back
// to 640 - 2 - 310 = 328.
TEST (ScriptWatchTable, TheLongValueBoxIsAsWideAsItsTextAndKeepsClearOfTheEdges)
{
    struct Case
    {
        juce::Rectangle<int> cell;
        int textWidth;
        juce::Rectangle<int> box;
    };

    // A 640 x 300 table: below a cell in the upper half, above one in the lower half, centred
    // on the cell, as wide as its text, pushed in from the right edge, and 2 from the left when
    // that would put it past the left edge (a value wider than the table runs out at the right).
    const Case cases[] = {
        { { 400, 130, 240, 25 }, 100, { 465, 158, 110, 31 } }, { { 400, 200, 240, 25 }, 100, { 465, 166, 110, 31 } },
        { { 400, 130, 240, 25 }, 300, { 328, 158, 310, 31 } }, { { 400, 130, 240, 25 }, 2000, { 2, 158, 2010, 31 } },
        { { 0, 10, 50, 25 }, 200, { 2, 38, 210, 31 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ScriptWatchTable::getTooltipBox (c.cell, c.textWidth, 640, 300), c.box)
            << c.cell.toString() << " text " << c.textWidth;
}

// Brings the different row styles into one picture. The rows are volume (pinned), Engine, Foo,
// bar, baz, volume, Deep and counter, so the selected row 2 is Foo and the tooltip belongs to bar
// in row 3.
TEST (ScriptWatchTable, PinnedLoggedChangedAndSelectedRowsMatchTheirReferenceImage)
{
    WatchFixture f;
    f.bar->value = juce::String::repeatedString ("long value ", 30);
    f.expand ({ "Engine", "Engine.Foo" });
    f.vs().toggleInList (*f.row ("volume"), 1);
    f.vs().toggleInList (*f.row ("Engine.Foo.baz"), 0);
    f.table->applyFilter();
    f.table->setSize (640, 300);
    // Two refreshes are needed: the first one reads the starting values, and the second sees
    // counter go from "1" to "42" and marks it as changed. A further refresh before rendering
    // would remove the mark.
    f.table->updateValues();
    f.counter->value = "42";
    f.table->updateValues();
    f.table->getListBox().selectRow (2);

    const auto cell = f.table->getListBox().getCellPosition (ScriptWatchTable::Value, 3, true);
    f.table->mouseMove (watchMouseAt (f.table->getListBox(), cell.getCentre()));
    ASSERT_NE (f.table->getTooltipInfo(), nullptr);
    // Fires the tooltip's timer by hand, so the box is visible in the picture without waiting for
    // the delay.
    const_cast<ScriptWatchTable::TooltipInfo*> (f.table->getTooltipInfo())->timerCallback();

    auto img = vezu::test::renderComponent (*f.table);

    expectMatchesReference (img, juce::File (VEZU_TEST_DATA_DIR).getChildFile ("devtools"), "watch-table", 0.002, 24,
                            1);
}

/** Entries whose values live in a state a compile replaces under the debug write lock. */
struct WatchCompiledState : juce::ReferenceCountedObject
{
    juce::String text;
};

// The entries share one slot that points to the current state, so replacing the pointer in it
// changes the text of them all. An entry takes no lock when it reads, so whoever asks for its
// value must keep a compile from swapping the state meanwhile.
struct WatchStateEntry : SettableDebugInfo
{
    WatchStateEntry (std::shared_ptr<juce::ReferenceCountedObjectPtr<WatchCompiledState>> s, int i)
        : state (std::move (s)), index (i)
    {
        name = "v" + juce::String (i);
    }

    // Joins the state's text and the entry's own number: "run299:" and 3 give "run299:3".
    juce::String getTextForValue() const override { return (*state)->text + juce::String (index); }

    std::shared_ptr<juce::ReferenceCountedObjectPtr<WatchCompiledState>> state;
    int index;
};

// The refresh must give up at once when the lock is taken, not wait for it. The other thread lets
// go only after the calls below have returned, so a refresh that waited would hang here for good.
TEST (ScriptWatchTable, ATickWhileACompileHoldsTheDebugLockIsSkipped)
{
    WatchFixture f;
    f.counter->value = "9";

    {
        std::atomic<bool> locked{ false }, release{ false };
        std::thread compile (
            [&]
            {
                const ApiProviderBase::Holder::ScopedDebugWriteLock dl (f.holder);
                locked = true;

                while (!release)
                    std::this_thread::yield();
            });

        // Waits until the other thread really owns the lock, as the refresh might otherwise run
        // before it and read the values.
        while (!locked)
            std::this_thread::yield();

        f.table->updateValues();
        // The checks in this block are `EXPECT` and not `ASSERT`: an early return would destroy a
        // thread that is still running, which ends the program.
        EXPECT_EQ (f.row ("counter")->value, ""); // not read at all
        // Leaves Engine alone, as the range is cut to the entries that exist. This also releases
        // the provider's hold on counter, so `f.counter` is not used any more from here on.
        f.holder.provider.entries.removeRange (1, 10);
        f.table->rebuildRows(); // waits for the next tick
        EXPECT_EQ (f.table->getRootRows().size(), 4);

        release = true;
        compile.join();
    }

    // Calls the timer directly in place of waiting for it. The rebuild put off during the lock is
    // made up for now, and the one remaining entry shows.
    f.table->timerCallback();
    EXPECT_EQ (f.table->getRootRows().size(), 1);
}

TEST (ScriptWatchTable, ACompilingThreadsNotificationsReachTheRowsOnTheMessageThread)
{
    WatchFixture f;
    // The entries change without a rebuild, so the table keeps its four old rows until a
    // notification arrives.
    f.holder.provider.entries.removeRange (1, 10);
    std::thread compile ([&] { f.holder.notifyComponentsRebuilt(); });
    compile.join();
    // The notifying thread has finished, yet the rows are unchanged: the update waits for the
    // message thread, which has processed nothing so far. Rows are thus not rebuilt on the
    // compiling thread.
    EXPECT_EQ (f.table->getRootRows().size(), 4);

    pumpUntil ([&] { return f.table->getRootRows().size() == 1; });
    EXPECT_EQ (f.table->getRootRows().size(), 1);

    std::thread clear ([&] { f.holder.notifyComponentsCleared(); });
    clear.join();
    EXPECT_EQ (f.table->getRootRows().size(), 1);
    // The rows disappear although Engine is still in the provider, so it is the notification that
    // empties the table and not a fresh look at the entries.
    pumpUntil ([&] { return f.table->getRootRows().isEmpty(); });
    EXPECT_TRUE (f.table->getRootRows().isEmpty());
}

// A stress test: one thread replaces the state 300 times while this one refreshes through the
// three ways that read entries. An entry read without the debug lock could meet a state that is
// just being freed.
TEST (ScriptWatchTable, RecompilesBesideRefreshesReadNoStateBeingReplaced)
{
    DevToolsHolder holder;
    auto state = std::make_shared<juce::ReferenceCountedObjectPtr<WatchCompiledState>> (new WatchCompiledState());

    for (int i = 0; i < 8; ++i)
        holder.provider.entries.add (new WatchStateEntry (state, i));

    ScriptWatchTable table (&holder);
    std::atomic<bool> done{ false };
    std::atomic<int> refreshes{ 0 };

    std::thread compiler (
        [&]
        {
            // Starts once the table refreshes, so the two overlap however the threads are scheduled.
            while (refreshes.load() == 0)
                std::this_thread::yield();

            for (int i = 0; i < 300; ++i)
            {
                // Held from before the new state is created until after the swap, then released at
                // the end of the round so that refreshes get a turn in between.
                const ApiProviderBase::Holder::ScopedDebugWriteLock dl (holder);
                auto fresh = juce::ReferenceCountedObjectPtr<WatchCompiledState> (new WatchCompiledState());
                fresh->text = "run" + juce::String (i) + ":";
                *state = fresh; // the old state dies here
            }

            done = true;
        });

    // The body runs before the condition is tested, and it has to: the compiling thread does not
    // begin until `refreshes` has left zero.
    do
    {
        table.updateValues();
        table.rebuildRows();
        table.timerCallback();
        ++refreshes;
    } while (!done);

    compiler.join();
    // Refreshes during the loop may have been skipped because of the lock, so the rows can hold an
    // older run. With the thread joined nobody competes for the lock, and this last pass must read
    // the final state.
    table.rebuildRows();
    table.updateValues();
    EXPECT_GT (refreshes.load(), 0);
    // The last round is i = 299 and visible row 3 is the entry with index 3, hence "run299:3".
    EXPECT_EQ (table.getCellText (ScriptWatchTable::Value, *table.getVisibleRow (3), true), "run299:3");
}

} // namespace
} // namespace vezu::test
