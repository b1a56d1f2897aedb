// The small parts of the preset browser: the base its children share (a weak link to the
// browser and its look-and-feel), the labels and the search bar.
#pragma once

#include "ui/presetbrowser/PresetBrowserLookAndFeelMethods.h"

namespace vezu
{

class PresetBrowser;

class PresetBrowserChildComponentBase
{
public:
    explicit PresetBrowserChildComponentBase (juce::Component* browserComponent);
    virtual ~PresetBrowserChildComponentBase();

    /** The browser changed options or its look-and-feel: re-read what depends on them. */
    virtual void update() = 0;

    PresetBrowser* getPresetBrowser() const;

    /** The drawing methods in effect for the browser (its own default ones when the
        look-and-feel above it has none). Only while this part belongs to a browser. */
    PresetBrowserLookAndFeelMethods& getPresetBrowserLookAndFeel() const;

protected:
    juce::Component::SafePointer<juce::Component> browser;
};

/** A label whose Return always reports the text, changed or not, so a search or a rename can
    run again with the same text. */
class NiceLabel : public juce::Label
{
public:
    NiceLabel();

    bool editReportsChange = true;

protected:
    juce::TextEditor* createEditorComponent() override;
    void textWasEdited() override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
};

/** A label that takes its background and font from the browser's drawing methods. */
class BetterLabel : public NiceLabel, public PresetBrowserChildComponentBase
{
public:
    explicit BetterLabel (juce::Component* browserComponent);
    void update() override;
};

class PresetBrowserSearchBar : public juce::Component, public PresetBrowserChildComponentBase
{
public:
    explicit PresetBrowserSearchBar (juce::Component* browserComponent);

    void update() override {}
    void paint (juce::Graphics& g) override;
    void resized() override;

    BetterLabel inputLabel;
};

} // namespace vezu
