#include "ui/presetbrowser/TagList.h"

namespace vezu
{

TagList::Listener::~Listener() = default;

TagList::TagList (juce::Component* browserComponent) : PresetBrowserChildComponentBase (browserComponent) {}

TagList::~TagList()
{
    listeners.clear();
}

void TagList::addTagListener (Listener* l)
{
    for (auto& existing : listeners)
        if (existing.get() == l)
            return;

    listeners.add (l);
}

void TagList::removeTagListener (Listener* l)
{
    listeners.removeIf ([l] (const juce::WeakReference<Listener>& r) { return r.get() == l; });
}

void TagList::setSelectedTags (const juce::StringArray& tags)
{
    selectedTags = tags;
    const auto copy = listeners;

    for (auto& l : copy)
        if (auto* listener = l.get())
            listener->tagSelectionChanged (selectedTags);
}

} // namespace vezu
