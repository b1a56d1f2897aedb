/*
 * Regroups a long list of entries into submenus and hands the new texts to the base class's menu
 * builder.
 */
#include "ui/widgets/IndexComboBox.h"

namespace vezu
{

IndexComboBox::IndexComboBox (const juce::String& name) : SubmenuComboBox (name)
{
    setUseCustomPopup (true);
}

void IndexComboBox::createPopupMenu (juce::PopupMenu& menu, const juce::StringArray& items,
                                     const juce::Array<int>& activePositions)
{
    if (items.size() < 8)
        return;

    juce::StringArray texts{ "Disconnect" }, others;

    for (const auto& item : items)
    {
        if (item.startsWith ("on"))
            texts.add ("Callbacks::" + item);
        else if (item != "Disconnect")
            others.add (item.replace ("/", "::"));
    }

    // Sorted after "/" became "::", so entries of one group, such as "fx::Delay" and "fx::Gain",
    // stand next to each other.
    others.sort (true);
    texts.addArray (others);
    SubmenuComboBox::createPopupMenu (menu, texts, activePositions);
}

} // namespace vezu
