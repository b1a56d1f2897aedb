/*
 * Rebuilds a combo box's flat item list as a tree of submenus and keeps the submenu ticks in step
 * with the selection. rebuildPopupMenu reads the texts out of the root menu, notes the selected
 * position and has createPopupMenu replace the menu. The builder first sorts the path entries into
 * SubMenuNode trees, then walks the list again and emits each submenu where its name first
 * appears. One counter runs through the whole build and hands out the ids. Later selection changes
 * reach updateSubmenuTicks through the Updater listener.
 */
#include "ui/widgets/SubmenuComboBox.h"

namespace vezu
{

namespace
{
const juce::String skipMarker ("%SKIP%");

// One submenu while a menu is built: its own entries, then its child submenus.
struct SubMenuNode
{
    explicit SubMenuNode (const juce::String& n) : name (n) {}

    // Walks the path one part at a time and adds the nodes that are missing: "A::B" finds or adds
    // A, then looks for B among A's children. A path without "::" leaves an empty rest, which ends
    // the recursion.
    static SubMenuNode& getOrCreate (juce::OwnedArray<SubMenuNode>& list, const juce::String& path)
    {
        const auto head = path.upToFirstOccurrenceOf ("::", false, false);
        const auto rest = path.fromFirstOccurrenceOf ("::", false, false);

        SubMenuNode* node = nullptr;

        for (auto* n : list)
            if (n->name == head)
            {
                node = n;
                break;
            }

        if (node == nullptr)
            node = list.add (new SubMenuNode (head));

        return rest.isNotEmpty() ? getOrCreate (node->children, rest) : *node;
    }

    bool isEmpty() const { return pendingItems.isEmpty() && children.isEmpty(); }

    void flushInto (juce::PopupMenu& parentMenu, int& counter, const juce::Array<int>& active);

    juce::PopupMenu menu;
    // Set by this node's own entries only; a tick inside a child submenu is not passed up here.
    bool hasTickedEntry = false;
    juce::String name;
    juce::StringArray pendingItems;
    juce::OwnedArray<SubMenuNode> children;
};

// Adds one entry and returns whether it is ticked. The counter holds the next free id: headers and
// separators leave it alone, while the skip marker uses one up without adding anything, so "a",
// "%SKIP%", "b" get the ids 1 and 3.
bool addItemFromText (juce::PopupMenu& menu, int& counter, const juce::String& text, const juce::Array<int>& active)
{
    if (text == skipMarker)
    {
        ++counter;
        return false;
    }

    const auto ticked = active.contains (counter - 1);
    const auto flags = SubmenuComboBox::getItemFlags (text);

    if ((flags & SubmenuComboBox::Header) != 0)
    {
        menu.addSectionHeader (text.removeCharacters ("*"));
        return false;
    }

    if ((flags & SubmenuComboBox::Separator) != 0)
    {
        menu.addSeparator();
        return false;
    }

    juce::PopupMenu::Item item (text.removeCharacters ("~|"));
    item.itemID = counter++;
    item.isEnabled = (flags & SubmenuComboBox::Deactivated) == 0;
    item.isTicked = ticked;
    // Tested on the original text, because the item's own text has already lost its bars.
    item.shouldBreakAfter = text.endsWithChar ('|');
    menu.addItem (std::move (item));
    return ticked;
}

// Own entries come before child submenus, whatever their order in the list, and take their ids in
// that order.
void SubMenuNode::flushInto (juce::PopupMenu& parentMenu, int& counter, const juce::Array<int>& active)
{
    if (isEmpty())
        return;

    // The |= still calls the function once a tick is found; a short-circuiting || would leave out
    // the remaining entries.
    for (const auto& item : pendingItems)
        hasTickedEntry |= addItemFromText (menu, counter, item, active);

    for (auto* child : children)
        child->flushInto (menu, counter, active);

    parentMenu.addSubMenu (name, menu, true, nullptr, hasTickedEntry);
    // Emptying the node makes isEmpty true, so later texts with the same first path part do not
    // add the submenu again.
    pendingItems.clear();
    children.clear();
}
} // namespace

SubmenuComboBox::SubmenuComboBox (const juce::String& name) : juce::ComboBox (name) {}

SubmenuComboBox::~SubmenuComboBox()
{
    // A tick update queued from another thread finds nothing then.
    updater.masterReference.clear();

    // The updater is destroyed before the ComboBox base, which must not be left holding a pointer
    // to it.
    if (updater.registered)
        removeListener (&updater);
}

// Header wins over separator, and both return before the deactivated test. "A::~~x" gives
// SubMenuPath + Deactivated = 5.
int SubmenuComboBox::getItemFlags (const juce::String& text)
{
    int flags = text.contains ("::") ? SubMenuPath : 0;

    if (text.contains ("**"))
        return flags | Header;

    if (text.contains ("___"))
        return flags | Separator;

    if (text.contains ("~~"))
        flags |= Deactivated;

    return flags;
}

void SubmenuComboBox::setUseCustomPopup (bool shouldUse)
{
    if (shouldUse == useCustomPopup)
        return;

    useCustomPopup = shouldUse;

    // Follows the virtual isUsingCustomPopup rather than the flag, since a subclass may answer
    // differently; registered keeps the listener from being added twice.
    if (const auto on = isUsingCustomPopup(); on != updater.registered)
    {
        updater.registered = on;

        if (on)
            addListener (&updater);
        else
            removeListener (&updater);
    }

    rebuildPopupMenu();
}

// Expects freshly filled, flat texts: entries of a menu that is already nested no longer carry
// their path.
void SubmenuComboBox::rebuildPopupMenu()
{
    if (!isUsingCustomPopup())
        return;

    auto* root = getRootMenu();
    const auto selected = getSelectedId();
    juce::StringArray texts;
    juce::Array<int> active;
    int counter = 1;

    for (juce::PopupMenu::MenuItemIterator it (*root, true); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSectionHeader)
            continue;

        texts.add (item.text);

        // The builder ticks by position among the entries that take ids, not by the old id.
        const auto takesId = item.text == skipMarker || (getItemFlags (item.text) & (Header | Separator)) == 0;

        // Stores the zero-based position the builder compares with id - 1. For "**Osc**", "Saw",
        // "Sine" filled with ids 1 to 3 and Sine selected, the header does not count, so the
        // position is 1.
        if (selected != 0 && item.itemID == selected)
            active.add (counter - 1);

        if (takesId && item.subMenu == nullptr)
            ++counter;
    }

    createPopupMenu (*root, texts, active);
    updateSubmenuTicks();
}

void SubmenuComboBox::createPopupMenu (juce::PopupMenu& menu, const juce::StringArray& items,
                                       const juce::Array<int>& activePositions)
{
    // The box's own look, else the nearest ancestor's, else the default one.
    menu = createSubMenuFromItems (items, activePositions, &getLookAndFeel());
}

void SubmenuComboBox::updateSubmenuTicks()
{
    const auto selected = getSelectedId();

    for (juce::PopupMenu::MenuItemIterator it (*getRootMenu(), false); it.next();)
    {
        auto& item = it.getItem();

        if (item.subMenu == nullptr)
            continue;

        bool found = false;

        for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu, false); sub.next() && !found;)
        {
            const auto& s = sub.getItem();
            // Separators, headers and nested submenus have id 0: without the guard every
            // submenu holding one would be ticked while nothing is selected.
            found = (selected != 0 && s.itemID == selected) ||
                    (s.subMenu != nullptr && submenuContainsId (*s.subMenu, selected));
        }

        // Assigned in both cases, so the tick of the previous selection is cleared as well.
        item.isTicked = found;
    }
}

bool SubmenuComboBox::submenuContainsId (const juce::PopupMenu& menu, int id)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
    {
        const auto& item = it.getItem();

        // Id 0 is no item (separators, headers, submenus) and never counts as found.
        if (item.itemID == id && id != 0)
            return true;

        if (item.subMenu != nullptr && submenuContainsId (*item.subMenu, id))
            return true;
    }

    return false;
}

// Ids follow the order of the finished menu, not of the list: "A::x", "B", "A::y" gives x 1, y 2
// and B 3, because all of A is emitted at its first entry.
juce::PopupMenu SubmenuComboBox::createSubMenuFromItems (const juce::StringArray& items, juce::Array<int> active,
                                                         juce::LookAndFeel* lookAndFeel)
{
    juce::PopupMenu result;

    if (lookAndFeel != nullptr)
        result.setLookAndFeel (lookAndFeel);

    juce::OwnedArray<SubMenuNode> root;

    for (const auto& text : items)
    {
        if (!text.contains ("::"))
            continue;

        const auto path = text.upToLastOccurrenceOf ("::", false, false);
        const auto name = text.fromLastOccurrenceOf ("::", false, false);

        // Entries with an empty path or name, such as "A::", are left out and take no id.
        if (path.isNotEmpty() && name.isNotEmpty())
            SubMenuNode::getOrCreate (root, path).pendingItems.add (name);
    }

    int counter = 1;

    for (const auto& text : items)
    {
        if (!text.contains ("::"))
        {
            addItemFromText (result, counter, text, active);
            continue;
        }

        SubMenuNode::getOrCreate (root, text.upToFirstOccurrenceOf ("::", false, false))
            .flushInto (result, counter, active);
    }

    return result;
}

void SubmenuComboBox::Updater::comboBoxChanged (juce::ComboBox*)
{
    // Held weakly because the box may be gone by the time a posted update runs.
    juce::WeakReference<Updater> self (this);

    auto update = [self]
    {
        if (auto* u = self.get())
            u->owner.updateSubmenuTicks();
    };

    if (juce::MessageManager::existsAndIsCurrentThread())
        update();
    else
        juce::MessageManager::callAsync (update);
}

} // namespace vezu
