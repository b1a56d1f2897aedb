// A combo box whose flat item list opens as nested submenus: "Bass::Sub" shows Sub inside a
// submenu Bass, which is ticked while its selected item lies inside it. Markers in the texts
// add headers ("**"), separators ("___"), deactivated entries ("~~"), column breaks (a
// trailing "|") and skipped ids ("%SKIP%").
//
// Threads: message thread; a selection change reported elsewhere updates the ticks later.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class SubmenuComboBox : public juce::ComboBox
{
public:
    explicit SubmenuComboBox (const juce::String& name = {});
    ~SubmenuComboBox() override;

    /** Switches the submenu popup; the same value again changes nothing. */
    void setUseCustomPopup (bool shouldUse);
    virtual bool isUsingCustomPopup() const { return useCustomPopup; }

    /** Rebuilds the popup from the current item texts (nothing while the custom popup is off).
        Owners call it after they refilled the items. */
    void rebuildPopupMenu();

    /** Fills the menu from the texts; the entry with id n is ticked when n - 1 is active. */
    virtual void createPopupMenu (juce::PopupMenu& menu, const juce::StringArray& items,
                                  const juce::Array<int>& activePositions);

    /** Ticks each top-level submenu entry that holds the selected id at any depth. */
    void updateSubmenuTicks();

    static bool submenuContainsId (const juce::PopupMenu& menu, int id);

    /** The menu the texts describe; active positions are zero-based (id - 1). */
    static juce::PopupMenu createSubMenuFromItems (const juce::StringArray& items, juce::Array<int> activePositions,
                                                   juce::LookAndFeel* lookAndFeel = nullptr);

    enum ItemFlags
    {
        SubMenuPath = 1,
        Header = 2,
        Deactivated = 4,
        Separator = 8
    };

    static int getItemFlags (const juce::String& text);

private:
    struct Updater final : public juce::ComboBox::Listener
    {
        explicit Updater (SubmenuComboBox& c) : owner (c) {}
        void comboBoxChanged (juce::ComboBox*) override;

        SubmenuComboBox& owner;
        bool registered = false;
        JUCE_DECLARE_WEAK_REFERENCEABLE (Updater)
    };

    Updater updater{ *this };
    bool useCustomPopup = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubmenuComboBox)
};

} // namespace vezu
