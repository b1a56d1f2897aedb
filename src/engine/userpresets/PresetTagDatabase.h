// The tags the project declares and the tags of every preset file below the preset root, read
// once and kept, so filtering the preset list by tags does not open each file again. One
// instance per process (share it through juce::SharedResourcePointer); built lazily on the
// message thread, never written to disk.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

class PresetTagDatabase
{
public:
    struct Entry
    {
        juce::int64 hash = 0; // of the file's full path
        juce::Array<juce::Identifier> tags;
        bool matches = false;
    };

    /** The tags the project declares, in order; a script replaces them as a whole. Any thread. */
    void setTagNames (const juce::StringArray& names);
    juce::StringArray getTagNames() const;

    /** A different folder (compared ignoring case) marks the cache out of date. */
    void setRootDirectory (const juce::File& folder);
    const juce::File& getRootDirectory() const noexcept { return root; }

    /** Files were added, renamed, removed or retagged. */
    void markDirty() noexcept { dirty = true; }
    bool isDirty() const noexcept { return dirty; }

    /** Reads every ".preset" file below the root when forced or out of date. */
    void buildDataBase (bool force);

    /** Sets each entry's match flag: it carries every tag of the filter. */
    void setTagFilter (const juce::Array<juce::Identifier>& filter);

    /** The entry of the file, or null when the cache has none. */
    const Entry* getEntry (const juce::File& f) const;

    /** Whether the file's entry matched the last tag filter (no entry: false). */
    bool matchesTagFilter (const juce::File& f) const;

    int getNumEntries() const noexcept { return entries.size(); }
    int getNumBuilds() const noexcept { return numBuilds; }

    static juce::int64 hashOf (const juce::File& f) { return f.getFullPathName().hashCode64(); }

private:
    juce::CriticalSection tagNameLock;
    juce::StringArray tagNames;

    juce::File root;
    juce::Array<Entry> entries;
    bool dirty = true;
    int numBuilds = 0;
};

} // namespace vezu
