/*
 * Builds the label's editor from the stored settings, draws the masked text of password mode and
 * reports the end of an edit by key. The settings are read when an editor is created, so a change
 * of line or password mode reaches the next editor, not one already open.
 */
#include "ui/widgets/MultilineLabel.h"

#include "ui/css/CSSRootComponent.h"

namespace vezu
{

void MultilineLabel::setUsePasswordCharacter (bool b)
{
    if (password != b)
    {
        password = b;
        repaint();
    }
}

juce::TextEditor* MultilineLabel::createEditorComponent()
{
    auto* ed = juce::Label::createEditorComponent();
    ed->setMultiLine (multiline, true);
    ed->setReturnKeyStartsNewLine (multiline);

    ed->setJustification (justification);

    // Under a style-sheet root the editor takes the sheet's fonts and colours as the label does.
    if (auto* root = simple_css::CSSRootComponent::findRootComponent (this))
        root->stateTracker.registerComponentToUpdate (ed);

    if (auto* laf = &getLookAndFeel(); laf != &ed->getLookAndFeel())
        ed->setLookAndFeel (laf);

    if (password)
        ed->setPasswordCharacter ('*');

    return ed;
}

void MultilineLabel::textEditorReturnKeyPressed (juce::TextEditor& ed)
{
    // The base call ends the edit and can run callbacks that delete this label, so members are
    // read after it only if the label still exists. A multi-line editor takes Return as a new line
    // and does not get here.
    const juce::Component::SafePointer<MultilineLabel> safeThis (this);
    juce::Label::textEditorReturnKeyPressed (ed);

    if (safeThis != nullptr && onEditorEnd != nullptr)
        onEditorEnd();
}

void MultilineLabel::textEditorEscapeKeyPressed (juce::TextEditor& ed)
{
    const juce::Component::SafePointer<MultilineLabel> safeThis (this);
    juce::Label::textEditorEscapeKeyPressed (ed);

    if (safeThis != nullptr && onEditorEnd != nullptr)
        onEditorEnd();
}

void MultilineLabel::setOwnJustification (juce::Justification j)
{
    justification = j;

    if (auto* ed = getCurrentTextEditor())
        ed->setJustification (j);
}

void MultilineLabel::paint (juce::Graphics& g)
{
    if (!password)
    {
        juce::Label::paint (g);
        return;
    }

    // The base paint would draw the plain text, so background, stars and outline are drawn here
    // instead.
    g.fillAll (findColour (juce::Label::backgroundColourId));

    if (!isBeingEdited())
    {
        const auto masked = juce::String::repeatedString ("*", getText().length());
        g.setColour (findColour (juce::Label::textColourId));
        g.setFont (getFont());
        g.drawFittedText (masked, getBorderSize().subtractedFrom (getLocalBounds()), getJustificationType(), 1);
    }

    g.setColour (findColour (juce::Label::outlineColourId));
    g.drawRect (getLocalBounds().toFloat(), 2.0f);
}

} // namespace vezu
