// The tag bar of the preset browser and the listener interface through which the browser and
// its preset column hear of the chosen tags. Until presets carry a tag cache the bar holds no
// tags of its own: it reports only what setSelectedTags() gives it.
#pragma once

#include "ui/presetbrowser/PresetBrowserChildComponents.h"

namespace vezu
{

class TagList : public juce::Component, public PresetBrowserChildComponentBase
{
public:
    class Listener
    {
    public:
        virtual ~Listener();
        virtual void tagSelectionChanged (const juce::StringArray& selectedTags) = 0;
        virtual void tagCacheNeedsRebuilding() = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    explicit TagList (juce::Component* browserComponent);
    ~TagList() override;

    void update() override {}

    int getNumTags() const noexcept { return 0; }

    void addTagListener (Listener* l);
    void removeTagListener (Listener* l);

    /** Makes these the chosen tags and tells the listeners. */
    void setSelectedTags (const juce::StringArray& tags);
    const juce::StringArray& getSelectedTags() const noexcept { return selectedTags; }

private:
    juce::StringArray selectedTags;
    juce::Array<juce::WeakReference<Listener>> listeners;
};

} // namespace vezu
