// The tag cache behind the tag filter: the files are read once, not at every list update, and a
// tag edit or a changed preset tree is seen at the next filtering.

#include "engine/userpresets/UserPresetHelpers.h"
#include "ui/presetbrowser/PresetBrowserTestFixture.h"
#include "engine/userpresets/PresetTagDatabase.h"
#include "ui/presetbrowser/TagList.h"

namespace vezu
{

namespace
{
class TagCache : public test::PresetTreeTest
{
protected:
    TagCache()
    {
        preset ("Bank/Cat/A.preset", " Tags=\"x;y\"");
        preset ("Bank/Cat/B.preset");
        preset ("Bank/Cat/.hidden.preset", " Tags=\"x\"");
        mc.getUserPresetHandler().setTagList ({ "x", "y" });
    }

    juce::StringArray filtered (PresetBrowser& pb)
    {
        auto& presets = *pb.getColumn (2);
        presets.getListBox().updateContent();
        return namesOf (presets.getModel().getEntries());
    }

    juce::SharedResourcePointer<PresetTagDatabase> db;
};
} // namespace

TEST_F (TagCache, FilteringReadsTheFilesOnceAndSeesTagEditsAndNewFiles)
{
    auto& pb = makeBrowser();
    pb.selectionChanged (0, 0, root.getChildFile ("Bank"), false);
    pb.selectionChanged (1, 0, root.getChildFile ("Bank/Cat"), false);
    auto& tags = pb.getTagList();

    tags.toggleTag (tags.getTag ("x"));
    EXPECT_EQ (filtered (pb), juce::StringArray ({ "A" }));
    const auto builds = db->getNumBuilds();
    EXPECT_EQ (filtered (pb), juce::StringArray ({ "A" }));
    EXPECT_EQ (db->getNumBuilds(), builds) << "a list update reads no file";
    EXPECT_EQ (db->getNumEntries(), 2) << "hidden files are not presets";

    // Tagging B in edit mode rebuilds the cache at once.
    mc.getUserPresetHandler().loadUserPreset (root.getChildFile ("Bank/Cat/B.preset"));
    settle();
    tags.buttonClicked (&tags.getEditButton());
    tags.toggleTag (tags.getTag ("x"));
    tags.buttonClicked (&tags.getEditButton());
    EXPECT_EQ (filtered (pb), juce::StringArray ({ "A", "B" }));

    // A file written outside the browser counts once the tree is listed again.
    preset ("Bank/Cat/C.preset", " Tags=\"x\"");
    pb.rebuildAllPresets();
    EXPECT_EQ (filtered (pb), juce::StringArray ({ "A", "B", "C" }));
}

TEST_F (TagCache, TheRootComparesIgnoringCaseAndEntriesMatchEveryFilterTag)
{
    db->setRootDirectory (root);
    db->buildDataBase (true);
    EXPECT_FALSE (db->isDirty());

    db->setRootDirectory (juce::File (root.getFullPathName().toUpperCase()));
    EXPECT_FALSE (db->isDirty());

    const auto a = root.getChildFile ("Bank/Cat/A.preset");
    const auto b = root.getChildFile ("Bank/Cat/B.preset");

    const struct
    {
        juce::Array<juce::Identifier> filter;
        bool a, b;
    } cases[] = {
        { {}, true, true },
        { { "x" }, true, false },
        { { "x", "y" }, true, false },
        { { "x", "z" }, false, false },
    };

    for (const auto& c : cases)
    {
        db->setTagFilter (c.filter);
        EXPECT_EQ (db->matchesTagFilter (a), c.a);
        EXPECT_EQ (db->matchesTagFilter (b), c.b);
    }

    EXPECT_FALSE (db->matchesTagFilter (root.getChildFile ("Bank/Cat/Missing.preset")));
    EXPECT_EQ (PresetTagDatabase::hashOf (a), a.getFullPathName().hashCode64());
}

TEST_F (TagCache, SelectingATagRebuildsACacheThatIsOutOfDateFirst)
{
    // A bar of its own: no browser listens to it, so nothing else builds the cache.
    auto& pb = makeBrowser();
    TagList tags (mc.controller(), &pb);
    tags.rebuildTags();
    ASSERT_NE (tags.getTag ("x"), nullptr);
    db->setRootDirectory (root);
    db->markDirty();
    const auto builds = db->getNumBuilds();

    tags.toggleTag (tags.getTag ("x"));
    EXPECT_FALSE (db->isDirty());
    EXPECT_EQ (db->getNumBuilds(), builds + 1);

    // A clean cache is not built again.
    tags.toggleTag (tags.getTag ("x"));
    EXPECT_EQ (db->getNumBuilds(), builds + 1);
}

} // namespace vezu
