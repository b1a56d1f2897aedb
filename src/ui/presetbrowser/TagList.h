// The tag bar of the preset browser: one button per tag the project declares and an "Edit
// Tags" button. Clicked tags filter the preset column (a preset must carry all of them); in
// edit mode a click adds the tag to, or removes it from, the current preset's "Tags".
#pragma once

#include "control/ControlledObject.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "ui/presetbrowser/PresetBrowserChildComponents.h"
#include "engine/userpresets/PresetTagDatabase.h"

namespace vezu
{

class TagList : public juce::Component,
                public PresetBrowserChildComponentBase,
                public ControlledObject,
                public UserPresetHandler::Listener,
                public juce::Button::Listener,
                public juce::Timer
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

    class Tag : public juce::Component
    {
    public:
        Tag (TagList& parent, const juce::String& name);

        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent&) override { parent.toggleTag (this); }

        const juce::String name;
        bool active = false;
        bool selected = false;

    private:
        TagList& parent;
    };

    TagList (MainController* mc, juce::Component* browserComponent);
    ~TagList() override;

    void update() override {}

    /** One button per tag name the project declares (the handler's tag list). */
    void rebuildTags();

    /** A click on a tag: edit the current preset's tags in edit mode, else the selection. */
    void toggleTag (Tag* t);

    int getNumTags() const noexcept { return tags.size(); }
    Tag* getTag (int index) const { return tags[index]; }
    Tag* getTag (const juce::String& name) const;

    /** Weak; a listener is kept once. The browser parts' own description of the tag listener
        registry gives these names; the tiles' service summary calls them addListener and
        removeListener, and gives way to it. */
    void addTagListener (Listener* l);
    void removeTagListener (Listener* l);

    const juce::StringArray& getSelectedTags() const noexcept { return selectedTags; }
    const juce::StringArray& getCurrentTags() const noexcept { return currentTags; }
    bool isEditMode() const noexcept { return editMode; }
    bool isBlinking() const noexcept { return blink; }
    juce::TextButton& getEditButton() noexcept { return editButton; }

    void presetChanged (const juce::File& newPreset) override;
    void presetListUpdated() override { rebuildTags(); }
    void buttonClicked (juce::Button* b) override;
    void timerCallback() override;
    void resized() override;

private:
    juce::File currentFile;
    juce::StringArray currentTags;
    juce::StringArray selectedTags;
    bool blink = false;
    bool editMode = false;
    juce::TextButton editButton{ "Edit Tags" };
    juce::OwnedArray<Tag> tags;
    juce::Array<juce::WeakReference<Listener>> listeners;
    juce::SharedResourcePointer<PresetTagDatabase> tagDatabase;
};

} // namespace vezu
