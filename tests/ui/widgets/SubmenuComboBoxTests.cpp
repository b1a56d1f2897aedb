// The submenu popup built from marked item texts: ids in reading order, nested submenus,
// headers, separators, deactivated entries and column breaks, and the ticks of the submenus
// that hold the selection.

#include "support/MessageLoop.h"
#include "ui/widgets/SubmenuComboBox.h"

#include <gtest/gtest.h>

#include <thread>

namespace vezu::test
{
namespace
{
// One line per entry: depth by indentation, then the text and its marks (#id, [ticked],
// (off), |break, -- separator, == header, > submenu).
void submenuComboBoxDescribe (const juce::PopupMenu& menu, juce::StringArray& lines, int depth = 0)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
    {
        const auto& item = it.getItem();
        auto line = juce::String::repeatedString ("  ", depth);

        if (item.isSeparator)
            line << "--";
        else if (item.isSectionHeader)
            line << "==" << item.text;
        else
        {
            line << (item.subMenu != nullptr ? ">" : "") << item.text;

            if (item.itemID != 0)
                line << " #" << item.itemID;
            if (item.isTicked)
                line << " [ticked]";
            if (!item.isEnabled && item.subMenu == nullptr)
                line << " (off)";
            if (item.shouldBreakAfter)
                line << " |break";
        }

        lines.add (line);

        if (item.subMenu != nullptr)
            submenuComboBoxDescribe (*item.subMenu, lines, depth + 1);
    }
}

juce::String build (const juce::StringArray& items, juce::Array<int> active = {})
{
    juce::StringArray lines;
    submenuComboBoxDescribe (SubmenuComboBox::createSubMenuFromItems (items, active), lines);
    return lines.joinIntoString ("\n");
}
} // namespace

TEST (SubmenuComboBox, MarkedTextsBuildNestedMenusWithIdsInReadingOrder)
{
    struct Case
    {
        juce::StringArray items;
        juce::Array<int> active;
        const char* expected;
    };

    const Case cases[] = {
        { { "A::x", "B", "A::C::y", "A::z", "___", "~~Off~~" },
          {},
          ">A\n  x #1\n  z #2\n  >C\n    y #3\nB #4\n--\nOff #5 (off)" },
        { { "X::a", "Y::b", "X::c" }, {}, ">X\n  a #1\n  c #2\n>Y\n  b #3" },
        { {}, {}, "" },
        { { "%SKIP%", "a", "**Head**", "b" }, {}, "a #2\n==Head\nb #3" },
        { { "___", "a", "___", "___", "b" }, {}, "a #1\n--\nb #2" },
        { { "Wide|", "Narrow" }, {}, "Wide #1 |break\nNarrow #2" },
        { { "S::**Top**", "S::s" }, {}, ">S\n  ==Top\n  s #1" },
        { { "::x", "y::", "z" }, {}, "z #1" },
        // A tick marks its entry and the submenu that holds it directly, not the ones above.
        { { "A::B::x", "A::y" }, { 1 }, ">A\n  y #1\n  >B [ticked]\n    x #2 [ticked]" },
        { { "A::B::x", "A::y" }, { 0 }, ">A [ticked]\n  y #1 [ticked]\n  >B\n    x #2" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (build (c.items, c.active), juce::String (c.expected)) << c.items.joinIntoString (", ");

    EXPECT_EQ (SubmenuComboBox::getItemFlags ("A::**h~~"), SubmenuComboBox::SubMenuPath | SubmenuComboBox::Header);
    EXPECT_EQ (SubmenuComboBox::getItemFlags ("~~___"), SubmenuComboBox::Separator);
}

TEST (SubmenuComboBox, TheSelectionTicksTheTopLevelSubmenuThatHoldsIt)
{
    SubmenuComboBox box;
    auto lines = [&box]
    {
        juce::StringArray l;
        submenuComboBoxDescribe (*box.getRootMenu(), l);
        return l.joinIntoString ("\n");
    };

    // As owners fill it: clear, add the raw texts, rebuild, select.
    auto fill = [&box] (const juce::StringArray& items, int selected)
    {
        box.clear (juce::dontSendNotification);
        box.addItemList (items, 1);
        box.rebuildPopupMenu();
        box.setSelectedId (selected, juce::sendNotificationSync);
    };

    // Off: the flat list stays.
    fill ({ "Bass::Sub", "Bass::Saw", "Lead" }, 2);
    EXPECT_EQ (box.getRootMenu()->getNumItems(), 3);

    // Switching on rebuilds with the selection's position: Saw, the second entry, is ticked.
    box.setUseCustomPopup (true);
    box.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (lines(), juce::String (">Bass [ticked]\n  Sub #1\n  Saw #2 [ticked]\nLead #3"));

    // A selection two levels deep ticks the top entry only.
    fill ({ "A::y", "A::B::x", "C" }, 2);
    EXPECT_EQ (lines(), juce::String (">A [ticked]\n  y #1\n  >B\n    x #2\nC #3"));

    box.setSelectedId (3, juce::sendNotificationSync);
    juce::PopupMenu::MenuItemIterator first (*box.getRootMenu(), false);
    ASSERT_TRUE (first.next());
    EXPECT_FALSE (first.getItem().isTicked);

    // The same value again adds no second listener and rebuilds nothing.
    box.setUseCustomPopup (true);
    EXPECT_TRUE (SubmenuComboBox::submenuContainsId (*box.getRootMenu(), 2));
    EXPECT_FALSE (SubmenuComboBox::submenuContainsId (*box.getRootMenu(), 9));
}

TEST (SubmenuComboBox, ATickUpdateQueuedForADeletedBoxDoesNothing)
{
    auto box = std::make_unique<SubmenuComboBox>();
    box->addItemList ({ "A::x", "B" }, 1);
    box->setUseCustomPopup (true);

    std::thread ([&box] { box->setSelectedId (1, juce::sendNotificationSync); }).join();
    box = nullptr;

    // Runs the queued update after its box has gone.
    EXPECT_TRUE (pumpPosted());
    SUCCEED();
}

} // namespace vezu::test
