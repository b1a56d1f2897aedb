/*
 * Connects the small parts of the preset browser to the browser through a weak pointer, from which
 * they look up the current drawing methods each time they update or paint. Text typed into the
 * search bar goes from the label's temporary editor into the label, which then calls its change
 * listeners. The bar itself places the label and leaves the background to the drawing methods.
 * Label colours and fonts that depend on the look-and-feel are set in update(), not in a
 * constructor.
 */
#include "ui/presetbrowser/PresetBrowserChildComponents.h"

#include "ui/css/ComponentSelectors.h"
#include "ui/presetbrowser/PresetBrowser.h"

namespace vezu
{

PresetBrowserChildComponentBase::PresetBrowserChildComponentBase (juce::Component* browserComponent)
    : browser (browserComponent)
{
}

PresetBrowserChildComponentBase::~PresetBrowserChildComponentBase() = default;

PresetBrowser* PresetBrowserChildComponentBase::getPresetBrowser() const
{
    // Null once the browser has been deleted, or when the component given to the constructor is of
    // another type.
    return dynamic_cast<PresetBrowser*> (browser.getComponent());
}

PresetBrowserLookAndFeelMethods& PresetBrowserChildComponentBase::getPresetBrowserLookAndFeel() const
{
    auto* pb = getPresetBrowser();
    // The assertion is gone in release builds, so code that can run without a browser has to test
    // getPresetBrowser() before calling this.
    jassert (pb != nullptr);
    return pb->getPresetBrowserLookAndFeel();
}

NiceLabel::NiceLabel() : juce::Label ({}, {}) {}

juce::TextEditor* NiceLabel::createEditorComponent()
{
    auto* ed = juce::Label::createEditorComponent();
    ed->setIndents (4, 7);
    return ed;
}

void NiceLabel::textWasEdited()
{
    if (editReportsChange)
        textWasChanged();
}

void NiceLabel::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    // The base class calls the listeners only when the text differs, so unchanged text takes the
    // path below. Discarding the editor's content there loses nothing, as both texts are equal.
    if (editor.getText() != getText())
    {
        juce::Label::textEditorReturnKeyPressed (editor);
        return;
    }

    // Hiding the editor and reporting the edit both run callbacks that may delete this label, so
    // it is checked again before each further step.
    const juce::Component::SafePointer<juce::Component> safe (this);
    hideEditor (true);

    if (safe != nullptr)
        textWasEdited();

    if (safe != nullptr)
        callChangeListeners();
}

BetterLabel::BetterLabel (juce::Component* browserComponent) : PresetBrowserChildComponentBase (browserComponent) {}

void BetterLabel::update()
{
    auto& laf = getPresetBrowserLookAndFeel();
    setColour (juce::Label::backgroundColourId, laf.highlightColour.withAlpha ((juce::uint8) 0x1a));
    setFont (laf.font);
}

PresetBrowserSearchBar::PresetBrowserSearchBar (juce::Component* browserComponent)
    : PresetBrowserChildComponentBase (browserComponent), inputLabel (browserComponent)
{
    addAndMakeVisible (inputLabel);
    // One click or a double click opens the editor, and losing the focus keeps the typed text
    // instead of discarding it.
    inputLabel.setEditable (true, true, false);
    inputLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    inputLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    inputLabel.setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    // Colour ids of the editor and caret are set on the label because it hands its explicit
    // colours to the editor it creates.
    inputLabel.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    inputLabel.setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    inputLabel.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    simple_css::setSelectorsOfComponent (&inputLabel, { ".search" });
}

void PresetBrowserSearchBar::paint (juce::Graphics& g)
{
    // The label carries the ".search" class a style sheet styles the bar by.
    getPresetBrowserLookAndFeel().drawPresetBrowserSearchBar (g, inputLabel, getLocalBounds());
}

void PresetBrowserSearchBar::resized()
{
    // The first 24 pixels stay free of the label. A bar narrower than that gives the label width
    // 0, not a negative one.
    inputLabel.setBounds (24, 0, juce::jmax (0, getWidth() - 24), getHeight());
}

} // namespace vezu
