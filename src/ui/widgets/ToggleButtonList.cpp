/*
 * Shows a column of toggle buttons, one per name, and reports clicks to an optional listener by
 * button index and new state. Timer ticks are passed on to the same listener.
 */
#include "ui/widgets/ToggleButtonList.h"

namespace vezu
{

ToggleButtonList::ToggleButtonList (const juce::StringArray& names, Listener* l) : listener (l)
{
    setLookAndFeel (&laf);
    setSize (250, 20);
    rebuildList (names);
}

// The buttons and the look-and-feel pointer go while laf still exists, as JUCE components must not
// outlive the look-and-feel they use.
ToggleButtonList::~ToggleButtonList()
{
    stopTimer();
    buttons.clear();
    setLookAndFeel (nullptr);
}

void ToggleButtonList::rebuildList (const juce::StringArray& names)
{
    buttons.clear();

    for (const auto& name : names)
    {
        auto* b = buttons.add (new juce::ToggleButton (name));
        b->setSize (getWidth(), 26);
        b->addListener (this);
        addAndMakeVisible (b);
    }

    // Each button takes 26 pixels plus the gap of 2 that resized leaves, so three names give a
    // height of 84.
    setSize (getWidth(), 28 * buttons.size());
}

// An index out of range is ignored, and the listener is not told of the change.
void ToggleButtonList::setValue (int index, bool value)
{
    if (auto* b = buttons[index])
        b->setToggleState (value, juce::dontSendNotification);
}

void ToggleButtonList::setColourAndFont (juce::Colour textColour, const juce::Font& font)
{
    laf.buttonTextColour = textColour;
    laf.buttonFont = font;

    for (auto* b : buttons)
    {
        b->setColour (juce::ToggleButton::textColourId, textColour);
        b->repaint();
    }
}

void ToggleButtonList::buttonClicked (juce::Button* b)
{
    if (listener != nullptr)
        listener->toggleButtonWasClicked (this, buttons.indexOf (dynamic_cast<juce::ToggleButton*> (b)),
                                          b->getToggleState());
}

void ToggleButtonList::resized()
{
    int y = 0;

    for (auto* b : buttons)
    {
        b->setBounds (0, y, getWidth(), b->getHeight());
        y += b->getHeight() + 2;
    }
}

void ToggleButtonList::timerCallback()
{
    if (listener != nullptr)
        listener->periodicCheckCallback (this);
}

} // namespace vezu
