// The preset browser's "more" menu: the preset folder and the four collection items, scoped to
// the selected category, in three groups.

#include "PresetBrowserTestFixture.h"

namespace vezu::test
{
namespace
{

// Flattens a menu into one string per entry: the item id, a space and the text, or "-" for a
// separator. Joined with "|", the result lets a single comparison check ids, wording, order and
// grouping, so item 1 becomes "1 Show Preset Folder".
juce::StringArray menuTexts (const juce::PopupMenu& m)
{
    juce::StringArray s;

    for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
        s.add (it.getItem().isSeparator ? juce::String ("-")
                                        : juce::String (it.getItem().itemID) + " " + it.getItem().text);

    return s;
}

using PresetBrowserMoreMenu = PresetTreeTest;

TEST_F (PresetBrowserMoreMenu, ListsTheCollectionItemsForAllPresetsOrTheSelectedCategory)
{
    preset ("Bank/Drive/A.preset");
    auto& pb = makeBrowser();

    EXPECT_EQ (menuTexts (pb.createMoreMenu()).joinIntoString ("|"),
               "1 Show Preset Folder|-|2 Import all presets from Clipboard|4 Export all presets to Clipboard|-|"
               "3 Import all presets from Collection|5 Export all presets as Collection");

    // A bank is picked first and then a category below it, as a user would. After that the four
    // collection items name the folder Drive instead of "all presets", while ids, order and
    // separators stay as they were.
    pb.selectionChanged (0, 0, root.getChildFile ("Bank"), false);
    pb.selectionChanged (1, 0, root.getChildFile ("Bank/Drive"), false);

    EXPECT_EQ (menuTexts (pb.createMoreMenu()).joinIntoString ("|"),
               "1 Show Preset Folder|-|2 Import presets in Drive from Clipboard|4 Export presets in Drive to Clipboard|"
               "-|3 Import presets in Drive from Collection|5 Export presets in Drive as Collection");
}

} // namespace
} // namespace vezu::test
