/*
 * Shows the tags as clickable buttons and holds two lists of names beside them: those on the
 * loaded preset and those picked as a filter. The flags on the buttons mirror these lists for
 * painting. A click arrives at toggleTag, which either writes the preset file and refreshes the
 * shared database or changes the filter, and then tells the listeners. The preset handler reports
 * a newly loaded file, and a timer flips the blink state while tags are edited.
 */
#include "ui/presetbrowser/TagList.h"

#include "control/ModuleHost.h"
#include "ui/css/ComponentSelectors.h"
#include "engine/userpresets/UserPresetHelpers.h"

namespace vezu
{

TagList::Listener::~Listener() = default;

TagList::Tag::Tag (TagList& p, const juce::String& n) : name (n), parent (p) {}

void TagList::Tag::paint (juce::Graphics& g)
{
    if (parent.getPresetBrowser() == nullptr)
        return;

    parent.getPresetBrowserLookAndFeel().drawPresetBrowserTag (g, *this, isMouseOver(), parent.blink, active, selected,
                                                               name, getLocalBounds());
}

TagList::TagList (MainController* mc, juce::Component* browserComponent)
    : PresetBrowserChildComponentBase (browserComponent), ControlledObject (mc)
{
    editButton.addListener (this);
    addAndMakeVisible (editButton);

    getModuleHost()->getUserPresetHandler().addListener (this);
    // The buttons have to exist before presetChanged runs, because it only marks those already
    // there as active.
    rebuildTags();
    presetChanged (getModuleHost()->getUserPresetHandler().getCurrentlyLoadedFile());
}

TagList::~TagList()
{
    getModuleHost()->getUserPresetHandler().removeListener (this);
    editButton.removeListener (this);
    listeners.clear();
    tags.clear();
    stopTimer();
}

// Deletes the old buttons along with their components, so a Tag pointer kept from before this call
// is no longer valid.
void TagList::rebuildTags()
{
    tags.clear();

    for (const auto& name : tagDatabase->getTagNames())
    {
        auto* t = tags.add (new Tag (*this, name));
        simple_css::setSelectorsOfComponent (t, { ".tag-button" });
        addAndMakeVisible (t);
        t->active = currentTags.contains (name);
        t->repaint();
    }

    resized();
}

TagList::Tag* TagList::getTag (const juce::String& name) const
{
    for (auto* t : tags)
        if (t->name == name)
            return t;

    return nullptr;
}

void TagList::toggleTag (Tag* t)
{
    if (t == nullptr)
        return;

    if (editMode)
    {
        if (!currentFile.existsAsFile())
            return;

        // Taken before the list changes, since the new flag is the opposite of the old state.
        const bool has = currentTags.contains (t->name);

        if (has)
            currentTags.removeString (t->name);
        else
            currentTags.add (t->name);

        t->active = !has;
        t->repaint();
        UserPresetHelpers::writeTags (currentFile, currentTags);
        // The database is rebuilt by force after the file is written and before the listeners hear
        // of it, so they do not act on the earlier tags.
        tagDatabase->setRootDirectory (getModuleHost()->getUserPresetHandler().getUserPresetFolder());
        tagDatabase->buildDataBase (true);

        const auto copy = listeners;

        for (auto& l : copy)
            if (auto* listener = l.get())
                listener->tagCacheNeedsRebuilding();

        return;
    }

    // A cache out of date is rebuilt before the selection is reported.
    tagDatabase->buildDataBase (false);

    t->selected = !t->selected;
    t->repaint();

    if (selectedTags.contains (t->name))
        selectedTags.removeString (t->name);
    else
        selectedTags.add (t->name);

    // The loop runs over a copy, so a listener may add or remove listeners from its callback. The
    // weak references turn null for listeners deleted meanwhile, and t is not used again after the
    // calls.
    const auto copy = listeners;

    for (auto& l : copy)
        if (auto* listener = l.get())
            listener->tagSelectionChanged (selectedTags);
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

void TagList::presetChanged (const juce::File& newPreset)
{
    currentFile = newPreset;
    const bool isFile = newPreset.existsAsFile();
    editButton.setVisible (isFile);
    currentTags = isFile ? UserPresetHelpers::readTags (newPreset) : juce::StringArray();

    for (auto* t : tags)
    {
        t->active = currentTags.contains (t->name);
        t->repaint();
    }
}

void TagList::buttonClicked (juce::Button*)
{
    // The toggle state is flipped by hand: a button that is off starts edit mode and is then set
    // to on, without sending another click.
    editMode = !editButton.getToggleState();
    editButton.setToggleState (editMode, juce::dontSendNotification);

    if (editMode)
        startTimer (500);
    else
    {
        blink = false;
        stopTimer();
    }

    for (auto* t : tags)
        t->repaint();
}

void TagList::timerCallback()
{
    blink = !blink;

    for (auto* t : tags)
        t->repaint();
}

void TagList::resized()
{
    int w = getWidth();
    const int h = getHeight();

    if (editButton.isVisible())
    {
        const int bw = juce::jmin (80, w);
        w -= bw;
        editButton.setBounds (w + 3, 3, juce::jmax (0, bw - 6), juce::jmax (0, h - 6));
    }

    if (getPresetBrowser() == nullptr)
        return;

    auto& laf = getPresetBrowserLookAndFeel();
    int x = 0;

    for (auto* t : tags)
    {
        // With 320 pixels left and text 40 wide, the tag takes 60: its button is 50 wide and
        // starts 5 in, and 260 remain. Once the space is used up, the later tags get a width of
        // zero.
        const int tw = (int) laf.getTagFont (*t).getStringWidthFloat (t->name) + 20;
        const int c = juce::jmin (w, tw);
        t->setBounds (x + 5, 5, juce::jmax (0, c - 10), juce::jmax (0, h - 10));
        x += c;
        w -= c;
    }
}

} // namespace vezu
