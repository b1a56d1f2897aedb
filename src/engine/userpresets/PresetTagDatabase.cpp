/*
 * Indexes the preset files below a root folder by a hash of the file and the tags read from it,
 * and answers whether a file carries all tags of a filter. Setting another root only marks the
 * index as outdated; buildDataBase does the scan. setTagFilter then stores its result in the
 * entries, where matchesTagFilter reads it, so a filter has to be set again after each rebuild.
 * The list of tag names is separate from the index and is the only part guarded by the lock.
 */
#include "engine/userpresets/PresetTagDatabase.h"

#include "engine/userpresets/UserPresetHelpers.h"

namespace vezu
{

void PresetTagDatabase::setTagNames (const juce::StringArray& names)
{
    const juce::ScopedLock sl (tagNameLock);
    tagNames = names;
}

juce::StringArray PresetTagDatabase::getTagNames() const
{
    const juce::ScopedLock sl (tagNameLock);
    // The copy is made while the lock is still held, so the caller gets a list that a later
    // setTagNames cannot change.
    return tagNames;
}

// The same folder again keeps the index as it is. For a new one the old entries stay in place
// until the next buildDataBase.
void PresetTagDatabase::setRootDirectory (const juce::File& folder)
{
    if (folder.getFullPathName().equalsIgnoreCase (root.getFullPathName()))
        return;

    root = folder;
    dirty = true;
}

// Without force this returns at once while the root is unchanged. Files added or retagged below
// the same root therefore need force to be seen.
void PresetTagDatabase::buildDataBase (bool force)
{
    if (!force && !dirty)
        return;

    // Pointers handed out by getEntry are invalid from here on. If the root is no folder, the
    // index stays empty and still counts as built.
    entries.clearQuick();

    if (root.isDirectory())
    {
        auto files = root.findChildFiles (juce::File::findFiles, true, "*.preset");
        UserPresetHelpers::removeInvalidPresetFiles (nullptr, files);

        for (const auto& f : files)
        {
            Entry e;
            e.hash = hashOf (f);

            // Empty tags are left out because a juce::Identifier must not be made from an empty
            // string.
            for (const auto& t : UserPresetHelpers::readTags (f))
                if (t.isNotEmpty())
                    e.tags.add (juce::Identifier (t));

            entries.add (std::move (e));
        }
    }

    dirty = false;
    ++numBuilds;
}

// An entry must hold every tag of the filter: one tagged A and B passes the filter A, but fails A
// and C. An empty filter lets all entries pass.
void PresetTagDatabase::setTagFilter (const juce::Array<juce::Identifier>& filter)
{
    for (auto& e : entries)
    {
        e.matches = true;

        for (const auto& id : filter)
            if (!e.tags.contains (id))
            {
                e.matches = false;
                break;
            }
    }
}

// Searches the entries one by one and returns a pointer into the array, valid only until the next
// rebuild, or null for a file that was not indexed.
const PresetTagDatabase::Entry* PresetTagDatabase::getEntry (const juce::File& f) const
{
    const auto h = hashOf (f);

    for (const auto& e : entries)
        if (e.hash == h)
            return &e;

    return nullptr;
}

bool PresetTagDatabase::matchesTagFilter (const juce::File& f) const
{
    // A file without an entry never matches, not even with an empty filter.
    const auto* e = getEntry (f);
    return e != nullptr && e->matches;
}

} // namespace vezu
