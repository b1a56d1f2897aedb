// Favourite ids, the favourites file as outside input, and the selectors parts declare.

#include "ui/css/ComponentSelectors.h"
#include "ui/presetbrowser/PresetBrowserDatabase.h"

#include <gtest/gtest.h>

namespace vezu
{

namespace
{
// Holds a scratch directory for one test: construction creates it, and destruction removes it with
// everything inside, even when an ASSERT ends the test early. The database tests write files below
// it and read them back through PresetBrowserDatabase. The id test only builds paths and the
// selector test works on a bare component, so neither needs it.
struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }

    // getNonexistentChildFile only picks a free name, so a folder left by an interrupted run leads
    // to another one. The constructor body, which runs after this initialiser, makes the
    // directory.
    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("orvallis-db", {}, false);
};
} // namespace

// None of these files is created, so the id has to follow from the path text alone.
TEST (PresetBrowserDatabase, FavoriteIdsComeFromThePathBelowThePresetRoot)
{
    const juce::File root ("/tmp/Root");

    struct Case
    {
        const char* path;
        const char* id;
    };

    // In the second case the slashes and the apostrophe become underscores, while the spaces, the
    // ampersand and the tab vanish: "Bank_Cat_It_sTab". An empty id stands for a refused path.
    const Case cases[] = {
        { "My Bank/Lead Sounds/Big+Fat!.preset", "MyBank_LeadSounds_BigFat" },
        { "Bank/Cat/It's & Tab\t.preset", "Bank_Cat_It_sTab" },
        { "Bank/Cat/Pad.old.preset", "" }, // the "." stays and is not allowed
        { "Bank/Cat/Upper.PRESET", "" },   // the extension is exact
        { "Bank/Cat/Pad.xml", "" },        // no preset
        { "Bank/Cat/Pad-2:#@$%.preset", "Bank_Cat_Pad-2:#@$%" },
        { "Bank/Cat/Ünïcode.preset", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetBrowserDatabase::getFavoriteId (root.getChildFile (c.path)).toString(), c.id) << c.path;
}

TEST (PresetBrowserDatabase, HostileFilesGiveAnEmptyDatabaseAndSavingReplacesTheFileWhole)
{
    TempFolder t;
    const auto db = t.folder.getChildFile ("db.json");

    juce::String deep;

    // The brackets are never closed; a parser that recurses once per bracket would go 100000
    // levels deep.
    for (int i = 0; i < 100000; ++i)
        deep << "[";

    // This is well-formed JSON, so only its size of a little over 5 MiB can be the reason for an
    // empty result.
    const juce::String huge = "{\"a\": \"" + juce::String::repeatedString ("x", 5 * 1024 * 1024) + "\"}";

    struct Case
    {
        const char* what;
        juce::String text;
    };

    const Case cases[] = {
        { "deeply nested", deep },         { "an array", "[1, 2, 3]" },
        { "not JSON", "{\"Favorite\": " }, { "a number", "42" },
        { "larger than the cap", huge },   { "nested below the cap but inside a string", "{\"a\": \"" + deep + "\"}" },
    };

    for (const auto& c : cases)
    {
        db.replaceWithText (c.text);
        const auto v = PresetBrowserDatabase::load (t.folder);
        // Even refused input gives an object, which the lines below dereference and callers can
        // add favourites to.
        ASSERT_NE (v.getDynamicObject(), nullptr) << c.what;

        // Here the brackets are text inside a string value, so they don't count as nesting and the
        // one property "a" is read.
        if (juce::String (c.what).startsWith ("nested below"))
            EXPECT_EQ (v.getDynamicObject()->getProperties().size(), 1) << c.what;
        else
            EXPECT_EQ (v.getDynamicObject()->getProperties().size(), 0) << c.what;
    }

    // A missing folder is no database either, and a fresh one reads back what was saved.
    EXPECT_NE (PresetBrowserDatabase::load (t.folder.getChildFile ("missing")).getDynamicObject(), nullptr);

    const auto presetFile = t.folder.getChildFile ("Bank/Cat/Lead.preset");
    presetFile.getParentDirectory().createDirectory();
    presetFile.replaceWithText ("<Preset/>");

    // db.json still holds the last case's text, so starting from the missing folder gives an empty
    // database that then replaces it.
    auto fresh = PresetBrowserDatabase::load (t.folder.getChildFile ("missing"));
    PresetBrowserDatabase::setFavorite (fresh, presetFile, true);
    ASSERT_TRUE (PresetBrowserDatabase::save (fresh, t.folder).wasOk());

    EXPECT_TRUE (PresetBrowserDatabase::isFavorite (PresetBrowserDatabase::load (t.folder), presetFile));
    EXPECT_FALSE (db.loadFileAsString().contains ("\r"));
    // The search isn't recursive: Lead.preset lies deeper and isn't counted, which leaves db.json
    // as the one file.
    EXPECT_EQ (t.folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1); // no temporary left
}

// The preset asks for two expansions that the test doesn't provide, so a match means the
// requirement wasn't checked.
TEST (PresetBrowserDatabase, RequiredExpansionsAreCheckedOnlyWhileExpansionsAreOn)
{
    TempFolder t;
    const auto f = t.folder.getChildFile ("A.preset");
    f.replaceWithText ("<Preset RequiredExpansions=\"A;B;\"/>");

    // Without a main controller (or with expansions off) every preset matches.
    EXPECT_TRUE (PresetBrowserDatabase::matchesAvailableExpansions (nullptr, f));
}

TEST (ComponentSelectors, ClassesAndIdsAreTaggedFromSelectorTexts)
{
    juce::Component c;

    // The leading space is trimmed and the repeated class kept once. Of the two ids the later one
    // wins, and the empty text adds nothing.
    simple_css::setSelectorsOfComponent (&c, { " .a", ".a", "#x", "", "#y" });
    ASSERT_NE (c.getProperties()["class"].getArray(), nullptr);
    EXPECT_EQ (*c.getProperties()["class"].getArray(), juce::Array<juce::var> ({ "a" }));
    EXPECT_EQ (c.getProperties()["id"].toString(), "y");

    // With true the class is appended to the "a" already there; with false, below, the list is
    // replaced.
    simple_css::setClassesOfComponent (&c, { ".b" }, true);
    EXPECT_EQ (*c.getProperties()["class"].getArray(), juce::Array<juce::var> ({ "a", "b" }));

    simple_css::setClassesOfComponent (&c, { ".b" }, false);
    EXPECT_EQ (*c.getProperties()["class"].getArray(), juce::Array<juce::var> ({ "b" }));

    // Type selectors alone: no class, the id stays.
    simple_css::setSelectorsOfComponent (&c, { "button" });
    EXPECT_TRUE (c.getProperties()["class"].getArray()->isEmpty());
    EXPECT_EQ (c.getProperties()["id"].toString(), "y");
}

} // namespace vezu
