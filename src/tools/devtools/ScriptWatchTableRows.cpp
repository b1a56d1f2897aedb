// The watch table's row model: rows built from the entries, the view settings and their JSON
// document, and the passes that rebuild, filter and refresh the rows.

#include "tools/devtools/ScriptWatchTable.h"

namespace vezu
{

namespace
{

// Roots are level 0 and a row at level 10 gets no children, so entries that contain themselves
// cannot recurse without end.
constexpr int watchMaxLevel = 10;

/** Holds the holder's debug lock for reading unless a compile has it; then nothing is read. */
struct WatchReadLock
{
    explicit WatchReadLock (ApiProviderBase::Holder* h)
    {
        if (h != nullptr)
        {
            lock = &h->getDebugLock();
            // Trying instead of waiting keeps the caller from stalling behind a compile.
            locked = lock->tryEnterRead();
        }
    }

    ~WatchReadLock()
    {
        if (locked)
            lock->exitRead();
    }

    // Null means that there was no holder and so nothing to lock; set while locked is false means
    // that a compile has the lock. Callers tell the two cases apart by this pointer.
    juce::ReadWriteLock* lock = nullptr;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE (WatchReadLock)
};

} // namespace

using Info = ScriptWatchTable::Info;
using ViewSettings = ScriptWatchTable::ViewSettings;

// Info ----------------------------------------------------------------------------------------

Info::Info (DebugInformationBase::Ptr entry, Info* parentInfo, int levelToUse)
    : source (std::move (entry)), level (levelToUse), parent (parentInfo)
{
    if (source == nullptr)
        return;

    type = source->getType();
    dataType = source->getTextForDataType();

    auto rawName = source->getTextForName();

    if (parentInfo != nullptr)
        rawName = replaceParentWildcard (rawName, parentInfo->name);

    // The indentation is part of the name and so of the key that the view settings compare and
    // save: a "gain" at level 2 is stored with two leading spaces. The children's constructors
    // read this name, so it has to be set before the loop below.
    name = juce::String::repeatedString (" ", level) + rawName.trim();

    if (level >= watchMaxLevel)
        return;

    const auto numChildren = source->getNumChildElements();

    for (int i = 0; i < numChildren; ++i)
        if (auto child = source->getChildElement (i))
            if (child->isWatchable())
                children.add (new Info (child, this, level + 1));
}

bool Info::updateValue()
{
    if (source == nullptr)
        return false;

    // Caching first compares a new row with its own text and not with an empty one, so it is not
    // reported as changed just for being new.
    if (!valueCached)
        getValueText();

    auto current = source->getTextForValue();

    if (current == value)
        return false;

    value = current;
    return true;
}

juce::String Info::getValueText()
{
    // The flag and not an empty text marks a value as read, since an entry's value may be empty.
    if (!valueCached)
    {
        value = source != nullptr ? source->getTextForValue() : juce::String();
        valueCached = true;
    }

    return value;
}

bool Info::forEach (const std::function<bool (Info&)>& f, bool all)
{
    if (f (*this))
        return true;

    // Children of a collapsed row are skipped unless all is set.
    if (expanded || all)
        for (auto* c : children)
            if (c->forEach (f, all))
                return true;

    return false;
}

// View settings -------------------------------------------------------------------------------

ViewSettings::ViewSettings (ScriptWatchTable& t) : owner (&t), lists{ &debugEntries, &pinnedEntries, &expandedEntries }
{
}

void ViewSettings::toggleInList (const Info& info, int listIndex)
{
    auto& l = list (listIndex);

    // removeString drops each copy, so a name that an imported file lists twice is gone after one
    // toggle. Nothing is filtered here: a new pin shows up at the next applyFilter.
    if (l.contains (info.name))
        l.removeString (info.name);
    else
        l.add (info.name);
}

bool ViewSettings::isInList (const Info& info, int listIndex) const
{
    return list (listIndex).contains (info.name);
}

bool ViewSettings::isListNotEmpty (int listIndex) const
{
    return !list (listIndex).isEmpty();
}

void ViewSettings::clearList (int listIndex)
{
    list (listIndex).clear();
    // The expanded flags live in the rows and are set from the list during a rebuild, so a filter
    // pass alone would leave rows open after their list was cleared.
    owner->rebuildRows();
}

void ViewSettings::setRoot (const Info& info)
{
    // Choosing the current root again removes it.
    root = info.name == root ? juce::String() : info.name;
    owner->applyFilter();
}

bool ViewSettings::isUnderRoot (const Info* info) const
{
    if (root.isEmpty())
        return true;

    // The walk starts at the row itself, so the root stays visible along with its branch.
    for (auto* i = info; i != nullptr; i = i->parent.get())
        if (i->name == root)
            return true;

    return false;
}

bool ViewSettings::isTypeShown (const Info& info) const
{
    for (const auto& t : dataTypes)
        if (t.typeId == info.type)
            return t.shown;

    // A type without a record stays visible, as no menu item could bring it back.
    return true;
}

void ViewSettings::toggleExpandAll()
{
    expandAll = !expandAll;
    owner->applyFilter();
}

void ViewSettings::setOnlyPinned (bool shouldBeOnlyPinned)
{
    onlyPinned = shouldBeOnlyPinned;
    owner->applyFilter();
}

void ViewSettings::addDataTypeMenuItems (juce::PopupMenu& m) const
{
    bool anyShown = false;

    for (const auto& t : dataTypes)
    {
        // Type 3 gets the id 70003, which handleDataTypeMenuResult maps back. Type ids have to
        // stay below 10000, or they would run into the id of the last item.
        m.addItem (70000 + t.typeId, t.name, true, t.shown);
        anyShown |= t.shown;
    }

    m.addItem (80000, "Toggle all", true, anyShown);
}

bool ViewSettings::handleDataTypeMenuResult (int result)
{
    if (result < 70000)
        return false;

    if (result == 80000)
    {
        // Each flag is flipped on its own, so a mixed choice is inverted: shown, shown, hidden
        // becomes hidden, hidden, shown.
        for (auto& t : dataTypes)
            t.shown = !t.shown;
    }
    else
    {
        for (auto& t : dataTypes)
        {
            if (70000 + t.typeId == result)
            {
                t.shown = !t.shown;
                break;
            }
        }
    }

    owner->applyFilter();
    return true;
}

juce::var ViewSettings::toJSON() const
{
    auto toArray = [] (const juce::StringArray& s)
    {
        juce::Array<juce::var> a;

        for (const auto& x : s)
            a.add (x);

        return juce::var (a);
    };

    juce::StringArray shownTypes;

    // Types are saved by name, and a name absent from the array means hidden on loading. The
    // expandAll and onlyPinned flags are not saved.
    for (const auto& t : dataTypes)
        if (t.shown)
            shownTypes.add (t.name);

    auto* obj = new juce::DynamicObject();
    obj->setProperty ("Root", root);
    obj->setProperty ("DebugEntries", toArray (debugEntries));
    obj->setProperty ("PinnedEntries", toArray (pinnedEntries));
    obj->setProperty ("ExpandedEntries", toArray (expandedEntries));
    obj->setProperty ("DataTypes", toArray (shownTypes));
    return juce::var (obj);
}

void ViewSettings::fromJSON (const juce::var& v)
{
    // The defaults are set before the object test, so reset() and a value that is no object end up
    // in the same state.
    for (auto* l : lists)
        l->clear();

    root = {};
    expandAll = false;
    onlyPinned = false;

    for (auto& t : dataTypes)
        t.shown = true;

    if (v.isObject())
    {
        auto append = [&v] (const char* id, juce::StringArray& target)
        {
            if (auto* a = v[id].getArray())
                for (const auto& x : *a)
                    target.add (x.toString());
        };

        append ("DebugEntries", debugEntries);
        append ("PinnedEntries", pinnedEntries);
        append ("ExpandedEntries", expandedEntries);

        if (v.hasProperty ("DataTypes"))
        {
            const auto shown = v["DataTypes"];

            // A property that is present but not an array hides each listed type, while a missing
            // property leaves them shown.
            for (auto& t : dataTypes)
                t.shown = shown.isArray() && shown.getArray()->contains (juce::var (t.name));
        }

        root = v["Root"].toString();
    }

    owner->rebuildRows();
}

// Row passes ----------------------------------------------------------------------------------

void ScriptWatchTable::rebuildRows()
{
    WatchReadLock lock (getHolder());

    if (lock.lock != nullptr && !lock.locked)
    {
        // A compile replaces the entries right now: the next tick rebuilds.
        rebuildPending = true;
        // Leaving before the lists are cleared keeps the old rows on screen meanwhile.
        return;
    }

    rebuildPending = false;

    const bool rootWasEmpty = viewSettings.root.isEmpty();
    bool rootFound = false;

    allRoots.clear();
    rows.clear();

    auto* provider = getProvider();

    if (provider == nullptr)
    {
        // Without entries no row can tell whether the root still exists, so a root set by an
        // import or kept over a cleared list stays for the next provider. The list box is still
        // told, or it would go on drawing and selecting the rows just dropped.
        if (listBox != nullptr)
            listBox->updateContent();

        repaint();
        return;
    }

    const auto numEntries = provider->getNumEntries();

    for (int i = 0; i < numEntries; ++i)
    {
        auto entry = provider->getEntry (i);

        if (entry == nullptr || !entry->isWatchable())
            continue;

        Info::Ptr r (new Info (entry, nullptr, 0));
        allRoots.add (r);

        // The false result keeps forEach walking, so the whole branch is restored, collapsed rows
        // included.
        auto restore = [this, &rootFound] (Info& x)
        {
            if (viewSettings.expandedEntries.contains (x.name))
                x.expanded = true;

            rootFound |= viewSettings.isRoot (x);
            return false;
        };

        restore (*r);

        for (auto* c : r->children)
            c->forEach (restore, true);
    }

    // A root that matches no row would filter everything away, so it is dropped once all entries
    // have been searched.
    if (!rootWasEmpty && !rootFound)
        viewSettings.root = {};

    applyFilter();
}

void ScriptWatchTable::applyFilter()
{
    rows.clear();

    auto& vs = viewSettings;

    if (vs.isListNotEmpty (ViewSettings::PinnedRows))
    {
        // The walk visits collapsed branches too, so a pin inside a closed parent is found. The
        // pin's own children follow when it is expanded.
        auto pinnedStep = [this, &vs] (Info& x)
        {
            if (vs.isInList (x, ViewSettings::PinnedRows))
            {
                auto addIfUnderRoot = [this, &vs] (Info& y)
                {
                    // A pinned child of a pinned, expanded row is met twice, and the check keeps
                    // it to one line. The type filter and the search text do not apply to pins.
                    if (vs.isUnderRoot (&y))
                        rows.addIfNotAlreadyThere (&y);

                    return false;
                };

                addIfUnderRoot (x);

                if (x.expanded)
                    for (auto* c : x.children)
                        c->forEach (addIfUnderRoot, false);
            }

            return false;
        };

        for (auto* r : allRoots)
            if (!pinnedStep (*r))
                for (auto* c : r->children)
                    c->forEach (pinnedStep, true);
    }

    if (!vs.onlyPinned)
    {
        const auto t = searchBox != nullptr ? searchBox->getText() : juce::String();
        // A search text opens the walk to collapsed rows, whose matches would otherwise be missed.
        // The rows' expanded flags stay as they are.
        const bool all = t.isNotEmpty() || vs.expandAll;

        auto searchStep = [this, &vs, &t] (Info& x)
        {
            // A pinned row can be added again here, so it appears both at the top and in its place
            // in the tree.
            if (vs.isTypeShown (x) && vs.isUnderRoot (&x) &&
                (t.isEmpty() || x.name.containsIgnoreCase (t) || x.dataType.containsIgnoreCase (t)))
                rows.add (&x);

            return false;
        };

        for (auto* r : allRoots)
        {
            searchStep (*r);

            if (r->expanded || all)
                for (auto* c : r->children)
                    c->forEach (searchStep, all);
        }
    }

    if (listBox != nullptr)
    {
        // Comes after both passes, since the list box takes its row count from getNumRows().
        listBox->updateContent();

        if (fitHeightToContent)
            setSize (getWidth(), rows.size() * listBox->getRowHeight() + listBox->getHeader().getHeight() + 24);
    }

    repaint();
}

void ScriptWatchTable::updateValues()
{
    if (getProvider() == nullptr)
        return;

    WatchReadLock lock (getHolder());

    if (!lock.locked)
        return;

    juce::BigInteger changed;

    // Values are read for the visible rows alone, so a logged row that is filtered out or
    // collapsed is not reported.
    for (int i = 0; i < rows.size(); ++i)
    {
        auto* r = rows.getObjectPointerUnchecked (i);

        if (r->updateValue())
        {
            changed.setBit (i);

            if (valueChangeLogger && viewSettings.isInList (*r, ViewSettings::LoggedRows))
                valueChangeLogger (r->name + ": " + r->value);
        }
    }

    // The repaint after the last change removes the marks. If row 3 changes at one tick and
    // nothing does at the next, changedRows still holds bit 3, so that tick repaints once more and
    // later ones rest.
    const bool needsRepaint = !(changed.isZero() && changedRows.isZero());
    changedRows = changed;

    if (needsRepaint)
        repaint();
}

juce::String ScriptWatchTable::getCellText (int columnId, Info& info, bool plain)
{
    if (columnId == DataType)
        return info.dataType;

    if (columnId == Name)
    {
        // A pinned row stands apart from its parents, so it shows its full name without
        // indentation.
        if (plain || viewSettings.isInList (info, ViewSettings::PinnedRows))
            return info.name.trimStart();

        // A nested row shows the last part of its name: " Synth.gain" at level 1 becomes " gain".
        if (info.name.contains ("."))
            return juce::String::repeatedString (" ", info.level) + info.name.fromLastOccurrenceOf (".", false, false);

        return info.name;
    }

    juce::String text;

    if (info.valueCached)
    {
        text = info.value;
    }
    else
    {
        // The first read of a value needs the entries to hold still.
        WatchReadLock lock (getHolder());

        // While a compile holds the lock the text stays empty and uncached, so a later call tries
        // again.
        if (lock.lock == nullptr || lock.locked)
            text = info.getValueText();
    }

    if (columnId == Value && !plain && viewSettings.isInList (info, ViewSettings::LoggedRows))
        text << "*";

    return text;
}

juce::Array<Info*> ScriptWatchTable::getSelectedInfos() const
{
    juce::Array<Info*> infos;

    if (listBox == nullptr)
        return infos;

    const auto selection = listBox->getSelectedRows();

    for (int i = 0; i < selection.size(); ++i)
        infos.add (rows[selection[i]].get());

    return infos;
}

DebugInformationBase::Ptr ScriptWatchTable::getEntryForRow (int index) const
{
    // JUCE arrays answer an index out of range with null, so a row number from a longer, earlier
    // list gives no entry.
    if (auto* r = rows[index].get())
        return r->source;

    return nullptr;
}

} // namespace vezu
