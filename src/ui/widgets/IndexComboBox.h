// The index selector of the module-connection panels: a long list opens with the callbacks
// ("on..." entries) in a "Callbacks" submenu and "/"-separated entries in submenus.
//
// Threads: message thread only.
#pragma once

#include "ui/widgets/SubmenuComboBox.h"

namespace vezu
{

class IndexComboBox final : public SubmenuComboBox
{
public:
    explicit IndexComboBox (const juce::String& name = {});

    /** Seven entries and "Disconnect" or fewer keep the plain menu. Otherwise "Disconnect", the
        "on..." entries under "Callbacks" in their order, then the rest sorted ignoring case,
        "/" opening a submenu. The reordered entries are numbered by the menu; the owner gives
        them their ids back. */
    void createPopupMenu (juce::PopupMenu& menu, const juce::StringArray& items,
                          const juce::Array<int>& activePositions) override;
};

} // namespace vezu
